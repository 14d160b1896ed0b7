#include "document/raw_characters.hpp"

#include <array>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <svg_reader/xml_character.hpp>

namespace svg_reader {
namespace {

// U+FFFE and U+FFFF are EF BF BE and EF BF BF.
constexpr unsigned char NONCHARACTER_LEAD = 0xEF;
constexpr unsigned char NONCHARACTER_SECOND = 0xBF;
constexpr unsigned char NONCHARACTER_FFFE_LAST = 0xBE;
constexpr unsigned char NONCHARACTER_FFFF_LAST = 0xBF;

// The character outside XML that starts at candidate byte `i` (a byte below 0x20, or the lead
// byte of U+FFFE and U+FFFF), if one does.
std::optional<CharacterOutsideXml> outside_xml_at(std::string_view text, std::size_t i) {
  const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  if (byte(i) < 0x20) {
    if (is_xml_character(byte(i))) {
      return std::nullopt;
    }
    return CharacterOutsideXml{i, byte(i)};
  }
  if (byte(i) == NONCHARACTER_LEAD && i + 2 < text.size() && byte(i + 1) == NONCHARACTER_SECOND &&
      (byte(i + 2) == NONCHARACTER_FFFE_LAST || byte(i + 2) == NONCHARACTER_FFFF_LAST)) {
    // The last byte's six low bits are the scalar value's.
    return CharacterOutsideXml{i, 0xFFC0U | (byte(i + 2) & 0x3FU)};
  }
  return std::nullopt;
}

[[nodiscard]] bool is_candidate(unsigned char byte) {
  return byte < 0x20 || byte == NONCHARACTER_LEAD;
}

}  // namespace

std::optional<CharacterOutsideXml> first_character_outside_xml(std::string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, down to the candidates: in the documents read, a base64 font of
  // hundreds of kilobytes holds none, and a line of markup a few line feeds at most.
  const __m128i below_space = _mm_set1_epi8(0x1F);
  const __m128i lead = _mm_set1_epi8(static_cast<char>(NONCHARACTER_LEAD));
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i candidates = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, below_space), bytes),
                                            _mm_cmpeq_epi8(bytes, lead));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(candidates));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (const auto found = outside_xml_at(text, at)) {
        return found;
      }
      mask &= mask - 1;
    }
  }
#endif
  for (; i < text.size(); ++i) {
    if (is_candidate(static_cast<unsigned char>(text[i]))) {
      if (const auto found = outside_xml_at(text, i)) {
        return found;
      }
    }
  }
  return std::nullopt;
}

std::string describe_character_outside_xml(char32_t value) {
  if (value == 0) {
    return "malformed XML: NUL character";
  }
  std::array<char, 16> name{};
  (void)std::snprintf(name.data(), name.size(), "U+%04X", static_cast<unsigned>(value));
  return std::string(value < 0x20 ? "malformed XML: control character "
                                  : "malformed XML: noncharacter ") +
         name.data();
}

}  // namespace svg_reader
