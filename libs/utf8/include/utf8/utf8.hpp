#pragma once

// UTF-8 (RFC 3629; the Unicode Standard §3.9, table 3-7), once for the whole tree: the readers
// check it, the layout engines decode it, the writers encode it and the error positions count
// its characters, all with the functions below.
//
// Contract
// - A well-formed sequence is one that table 3-7 lists: no overlong form, no encoded surrogate,
//   nothing above MAX_SCALAR, nothing truncated. Every other byte is ill-formed on its own: where
//   no well-formed sequence starts, a decoder gives REPLACEMENT for that one byte and goes on at
//   the next, so each ill-formed byte becomes one U+FFFD.
// - No function reads outside the bytes it is given, whatever they hold, and none allocates
//   except `append`, which grows its string.
// - The decoder is inline: the JSON reader's string scan runs it for every byte of 0x80 or more.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace utf8 {

/// The largest Unicode scalar value.
inline constexpr char32_t MAX_SCALAR = 0x10FFFF;
/// The surrogate code points, U+D800 to U+DFFF: code points, but no scalar values.
inline constexpr char32_t FIRST_SURROGATE = 0xD800;
inline constexpr char32_t LAST_SURROGATE = 0xDFFF;
/// U+FFFD, which stands for what cannot be decoded.
inline constexpr char32_t REPLACEMENT = 0xFFFD;
/// The most bytes one sequence takes.
inline constexpr std::size_t MAX_SEQUENCE_LENGTH = 4;

/// Whether `c` is a Unicode scalar value: at most MAX_SCALAR and not a surrogate.
[[nodiscard]] constexpr bool is_scalar_value(char32_t c) noexcept {
  return c <= MAX_SCALAR && (c < FIRST_SURROGATE || c > LAST_SURROGATE);
}

/// Whether `byte` continues a sequence (10xxxxxx) rather than starting one.
[[nodiscard]] constexpr bool is_continuation(unsigned char byte) noexcept {
  return (byte & 0xC0U) == 0x80U;
}

/// One decoded sequence: its scalar value and its length in bytes; length 0 when no well-formed
/// sequence starts there (the value is then 0).
struct Decoded {
  char32_t value = 0;
  std::size_t length = 0;
};

/// The well-formed sequence that starts at `p`, which lies before `end`.
[[nodiscard]] constexpr Decoded decode(const char* p, const char* end) noexcept {
  const auto byte = [p](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80U) {
    return {lead, 1};
  }
  // Table 3-7: the lead byte gives the length and the range of the second byte, which is where
  // overlong forms, surrogates and values above MAX_SCALAR are told apart; every later byte
  // is a plain continuation byte.
  std::size_t length = 0;
  unsigned char second_low = 0x80U;
  unsigned char second_high = 0xBFU;
  char32_t value = 0;
  if (lead >= 0xC2U && lead <= 0xDFU) {
    length = 2;
    value = lead & 0x1FU;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    length = 3;
    value = lead & 0x0FU;
    second_low = lead == 0xE0U ? 0xA0U : 0x80U;   // no overlong forms
    second_high = lead == 0xEDU ? 0x9FU : 0xBFU;  // no surrogates
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    length = 4;
    value = lead & 0x07U;
    second_low = lead == 0xF0U ? 0x90U : 0x80U;   // no overlong forms
    second_high = lead == 0xF4U ? 0x8FU : 0xBFU;  // nothing above MAX_SCALAR
  } else {
    return {};
  }
  if (static_cast<std::size_t>(end - p) < length || byte(1) < second_low || byte(1) > second_high) {
    return {};
  }
  value = (value << 6U) | (byte(1) & 0x3FU);
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(byte(i))) {
      return {};
    }
    value = (value << 6U) | (byte(i) & 0x3FU);
  }
  return {value, length};
}

/// The scalar value at byte `position` of `text`, which lies inside it, moving `position` past
/// it; REPLACEMENT, moving past one byte, where no well-formed sequence starts.
[[nodiscard]] constexpr char32_t next(std::string_view text, std::size_t& position) noexcept {
  const Decoded one = decode(text.data() + position, text.data() + text.size());
  position += one.length == 0 ? 1 : one.length;
  return one.length == 0 ? REPLACEMENT : one.value;
}

/// Writes the UTF-8 form of `c` at `out`, which has room for MAX_SEQUENCE_LENGTH bytes, and
/// returns its length; a value that is not a scalar value is written as REPLACEMENT.
constexpr std::size_t encode(char32_t c, char* out) noexcept {
  if (!is_scalar_value(c)) {
    c = REPLACEMENT;
  }
  const auto put = [out](std::size_t i, char32_t bits) { out[i] = static_cast<char>(bits); };
  if (c < 0x80U) {
    put(0, c);
    return 1;
  }
  if (c < 0x800U) {
    put(0, 0xC0U | (c >> 6U));
    put(1, 0x80U | (c & 0x3FU));
    return 2;
  }
  if (c < 0x10000U) {
    put(0, 0xE0U | (c >> 12U));
    put(1, 0x80U | ((c >> 6U) & 0x3FU));
    put(2, 0x80U | (c & 0x3FU));
    return 3;
  }
  put(0, 0xF0U | (c >> 18U));
  put(1, 0x80U | ((c >> 12U) & 0x3FU));
  put(2, 0x80U | ((c >> 6U) & 0x3FU));
  put(3, 0x80U | (c & 0x3FU));
  return 4;
}

/// Appends the UTF-8 form of `c` as `encode` writes it.
void append(std::string& out, char32_t c);

/// How many bytes of `bytes` are well-formed UTF-8 before the first byte at which no
/// well-formed sequence starts (a sequence cut off by the end counts as such a byte): the offset
/// of the first fault, or bytes.size() when there is none.
[[nodiscard]] std::size_t valid_prefix_length(std::string_view bytes) noexcept;

/// The Unicode scalar values of UTF-8 bytes, as `next` reads them: every byte that does not
/// belong to a well-formed sequence (encoded surrogates and overlong forms included) becomes one
/// REPLACEMENT, so the result never holds a value that is not a scalar value.
[[nodiscard]] std::vector<char32_t> decode_all(std::string_view bytes);

/// Whether all of `bytes` is well-formed UTF-8.
[[nodiscard]] bool is_valid(std::string_view bytes) noexcept;

/// The characters of well-formed `text`, counted by the bytes that start them: every byte that
/// is not a continuation byte. On ill-formed text this counts lead and ASCII bytes, never more
/// than the bytes there are.
[[nodiscard]] std::size_t count_characters(std::string_view text) noexcept;

}  // namespace utf8
