#pragma once
// Block-aware scanning of CSS text (CSS Syntax 3 §4, tokenization only as far as rule structure
// needs it): comments, strings, url() tokens and nested (), [] and {} blocks are stepped over as
// whole units, so that a ";" or "}" inside them never ends a declaration or a rule.
//
// Contract: every function runs in one pass over the bytes it steps over, without copying and
// without recursion, so a 600 kB data URL or a deeply nested block costs a linear scan.

#include <cstddef>
#include <string>
#include <string_view>

namespace svg_reader::css {

// CSS Syntax 3 §4.2 name-start and name code points, byte-wise: every byte of a non-ASCII UTF-8
// sequence counts as a name code point.
[[nodiscard]] constexpr bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
[[nodiscard]] constexpr bool is_name_character(char c) {
  return is_name_start(c) || (c >= '0' && c <= '9') || c == '-';
}

// The length of the identifier at the front of the text, 0 when none starts there (CSS Syntax 3
// §4.3.9 and §4.3.11, without escapes): "--" name, "-" name-start name, or name-start name.
[[nodiscard]] std::size_t identifier_length(std::string_view text);

// Position just after the comment that starts at `from` ("/*"), or the end of the text when the
// comment is not closed (CSS Syntax 3 §4.3.2).
[[nodiscard]] std::size_t skip_comment(std::string_view text, std::size_t from);

// Position of the first character of `stops` at nesting depth 0 at or after `from`, outside
// comments, strings and url() tokens; the size of the text when there is none. Closing
// characters that match no open block are ordinary characters there.
[[nodiscard]] std::size_t find_at_top_level(std::string_view text, std::size_t from,
                                            std::string_view stops);

struct BlockEnd {
  std::size_t end;  // just after the matching closer, or the size of the text
  bool closed;      // false when the text ended first (the end of a sheet closes every block)
};

// `from` is at an opening "{", "[" or "(".
[[nodiscard]] BlockEnd skip_block(std::string_view text, std::size_t from);

// The text with each comment replaced by a space and its ends trimmed of white space. Strings and
// url() tokens keep their content as written.
[[nodiscard]] std::string strip_comments(std::string_view text);

}  // namespace svg_reader::css
