#pragma once

// The debug forms in which debug_row shows strings and lists of floats: one way to write each,
// byte for byte, whatever the text holds. Pure functions; never fail.

#include <span>
#include <string>
#include <string_view>

namespace text_export_spike {

/// The debug form of a UTF-8 string: in double quotes; NUL, tab, line feed and carriage return as
/// \0 \t \n \r; a double quote and a backslash after a backslash; characters that are not
/// printable, and Grapheme_Extend characters, as \u{hex}; everything else unchanged.
/// Not printable: the general categories Cc, Cf, Zl, Zp, Co, Cs, Cn, and Zs except U+0020.
/// Bytes that are not well-formed UTF-8 never occur in row texts; should they occur, each
/// ill-formed sequence (maximal subpart) is written as \u{fffd}.
/// It is the same form in which the draw list's refusals quote a string (debug_string::quoted).
void append_debug_string(std::string& out, std::string_view text);
[[nodiscard]] std::string debug_string(std::string_view text);

/// The debug form of a list of floats: "[a, b, c]", each in the debug float form; "[]" when empty.
void append_debug_float_list(std::string& out, std::span<const float> values);
[[nodiscard]] std::string debug_float_list(std::span<const float> values);

}  // namespace text_export_spike
