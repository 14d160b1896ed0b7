#pragma once

// Where the pieces of a row's text begin that an export gives a place of their own: its words
// and its grapheme clusters. Indices count Unicode scalar values from the start of the text, as
// Row::xs does.

#include <cstddef>
#include <string_view>
#include <vector>

namespace text_export_spike {

/// Where each word of `text` begins: 0, then every character other than a space (U+0020) that
/// follows a space. A word keeps the spaces after it; spaces before the first word belong to it.
/// Empty for an empty text.
[[nodiscard]] std::vector<std::size_t> word_starts(std::string_view text);

/// Where each grapheme cluster of `characters` begins, by the root locale's break rules: 0 first,
/// ascending. Without the break rules every character begins one. Empty for no characters.
[[nodiscard]] std::vector<std::size_t> grapheme_starts(const std::vector<char32_t>& characters);

/// grapheme_starts of the UTF-8 text.
[[nodiscard]] std::vector<std::size_t> grapheme_starts(std::string_view text);

}  // namespace text_export_spike
