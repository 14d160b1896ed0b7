/*
 * Converts between UTF-8 bytes and code points, one character per call, with decode walking a
 * string through a position the caller keeps and append building one up.
 */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace svg_reader::utf8 {

inline constexpr char32_t REPLACEMENT = 0xFFFD;

/// Decodes the character at `position` and moves past it. A malformed or overlong sequence, a
/// surrogate or a value beyond U+10FFFF gives U+FFFD and moves past one byte.
[[nodiscard]] inline char32_t decode(std::string_view text, std::size_t& position) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The first byte is read before any bounds check, so `position` must be below the size of the
  // text.
  const unsigned char lead = byte(position);
  if (lead < 0x80) {
    ++position;
    return lead;
  }
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0U) == 0xC0U) {
    length = 2;
    code_point = lead & 0x1FU;
    // The smallest value that needs this many bytes; C0 80 yields 0, which is below 0x80 and so is
    // rejected as overlong.
    minimum = 0x80;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3;
    code_point = lead & 0x0FU;
    minimum = 0x800;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4;
    code_point = lead & 0x07U;
    minimum = 0x10000;
  } else {
    ++position;
    return REPLACEMENT;
  }
  if (position + length > text.size()) {
    ++position;
    return REPLACEMENT;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(position + i);
    if ((next & 0xC0U) != 0x80U) {
      ++position;
      return REPLACEMENT;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code_point = (code_point << 6U) | (next & 0x3FU);
  }
  if (code_point < minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    ++position;
    return REPLACEMENT;
  }
  position += length;
  return code_point;
}

// The value alone picks the length and nothing is validated, so callers pass a real character;
// U+00E9 becomes C3 A9.
inline void append(std::string& out, char32_t code_point) {
  const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0U | (code_point >> 6U));
    put(0x80U | (code_point & 0x3FU));
  } else if (code_point < 0x10000) {
    put(0xE0U | (code_point >> 12U));
    put(0x80U | ((code_point >> 6U) & 0x3FU));
    put(0x80U | (code_point & 0x3FU));
  } else {
    put(0xF0U | (code_point >> 18U));
    put(0x80U | ((code_point >> 12U) & 0x3FU));
    put(0x80U | ((code_point >> 6U) & 0x3FU));
    put(0x80U | (code_point & 0x3FU));
  }
}

}  // namespace svg_reader::utf8
