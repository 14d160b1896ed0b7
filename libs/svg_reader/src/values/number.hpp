#pragma once
// Numbers and number lists, the base of every attribute grammar of the reader.
//
// Contract: the consume_* helpers look at the front of the view and advance it only on success;
// on failure the view is left as it was. A number too large for a finite double is a failure, so
// callers ignore it as CSS ignores an invalid declaration; one too small for it reads as zero.

#include <optional>
#include <string_view>
#include <vector>

namespace svg_reader::values {

// SVG 1.1 §4.3 wsp, plus the form feed that CSS also counts as white space.
[[nodiscard]] constexpr bool is_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
[[nodiscard]] constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether a number can be handed on as a finite 32-bit float. Every number of the tree passes,
// so that callers may narrow it; a value or a result that does not is invalid.
[[nodiscard]] bool fits_float(double value);

void skip_whitespace(std::string_view& text);
[[nodiscard]] std::string_view trim_whitespace(std::string_view text);

// SVG 1.1 §4.3 comma-wsp, also accepting nothing at all: "wsp* ,? wsp*". Returns whether a
// comma was skipped, so that lists can reject a trailing or doubled comma.
bool skip_comma_whitespace(std::string_view& text);

// SVG 2 §9.3.9 number (which matches CSS Syntax 3 §4.3.12 except that "1." is a number too):
// sign? (digits ("." digits?)? | "." digits) (("e" | "E") sign? digits)?
// An "e" that no digit follows is not part of the number, so "1em" gives 1 and leaves "em".
[[nodiscard]] std::optional<double> consume_number(std::string_view& text);

// The whole text, less surrounding white space, must be one number.
[[nodiscard]] std::optional<double> parse_number(std::string_view text);

// Numbers separated by comma-wsp (SVG 1.1 §4.3 list-of-numbers). An empty text is an empty list.
[[nodiscard]] std::optional<std::vector<double>> parse_number_list(std::string_view text);

}  // namespace svg_reader::values
