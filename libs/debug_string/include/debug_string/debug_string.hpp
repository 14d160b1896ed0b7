#pragma once

// The one quoted form of a string that every message and debug line of the tree shows, so that
// a refusal and the tool's output never write the same text two ways.

#include <string>
#include <string_view>

namespace debug_string {

/// The text in double quotes: NUL, tab, line feed and carriage return as \0 \t \n \r; a double
/// quote and a backslash after a backslash; characters that are not printable, and
/// Grapheme_Extend characters, as \u{hex}; everything else unchanged.
/// Not printable: the general categories Cc, Cf, Zl, Zp, Co, Cs, Cn, and Zs except U+0020.
/// Each ill-formed UTF-8 sequence (maximal subpart) is written as \u{fffd}.
void append_quoted(std::string& out, std::string_view text);
[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace debug_string
