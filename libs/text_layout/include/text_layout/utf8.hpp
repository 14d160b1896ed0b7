#pragma once

// The engine's text as scalar values, decoded and encoded by the utf8 facility; the names below
// are its own for what callers of the engine meet most.

#include <string>
#include <string_view>
#include <vector>

#include <utf8/utf8.hpp>

namespace text_layout {

/// The Unicode scalar values of UTF-8 bytes. Every byte that does not belong to a well-formed
/// sequence (including encoded surrogates and overlong forms) becomes one U+FFFD, so the result
/// never holds a value that is not a scalar value.
[[nodiscard]] std::vector<char32_t> decode_utf8(std::string_view bytes);

/// Appends the UTF-8 form of `c`; a value that is not a Unicode scalar value appends U+FFFD.
inline void append_utf8(std::string& out, char32_t c) {
  utf8::append(out, c);
}

using utf8::is_scalar_value;

inline constexpr char32_t REPLACEMENT_CHARACTER = utf8::REPLACEMENT;

}  // namespace text_layout
