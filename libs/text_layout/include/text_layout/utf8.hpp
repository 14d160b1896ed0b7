#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text_layout {

/// The Unicode scalar values of UTF-8 bytes. Every byte that does not belong to a well-formed
/// sequence (including encoded surrogates and overlong forms) becomes one U+FFFD, so the result
/// never holds a value that is not a scalar value.
[[nodiscard]] std::vector<char32_t> decode_utf8(std::string_view bytes);

/// Appends the UTF-8 form of `c`; a value that is not a Unicode scalar value appends U+FFFD.
void append_utf8(std::string& out, char32_t c);

/// Whether `c` is a Unicode scalar value (at most U+10FFFF and not a surrogate).
[[nodiscard]] constexpr bool is_scalar_value(char32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

}  // namespace text_layout
