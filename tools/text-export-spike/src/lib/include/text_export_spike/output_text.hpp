#pragma once

// How every output of the tool writes what it shows: one number form, one form of the figures it
// measured, one escaper for markup (HTML and XML alike) and one way to shorten a long text. Pure
// functions; never fail.

#include <cstddef>
#include <string>
#include <string_view>

namespace text_export_spike {

/// The shortest decimal form that reads back to the same float ("0", "0.25", "1e-07"); "inf",
/// "-inf", "nan" when not finite.
[[nodiscard]] std::string number_text(float value);

/// How many decimal places every figure the run measured (a deviation, a position, in points) is
/// shown with to a reader of the summary, the JUnit messages and the HTML report; the JSON keeps
/// the exact value.
inline constexpr int FIGURE_DECIMALS = 4;

/// `value` rounded to the nearest FIGURE_DECIMALS places, always that many: "0.1153", "0.0625",
/// "12.0000"; a value that rounds to zero is "0.0000", never "-0.0000". "inf", "-inf", "nan"
/// when not finite.
[[nodiscard]] std::string figure_text(float value);

/// As figure_text, but rounded up: the smallest such figure not below `value`, so that a bound
/// shown this way and given back as a threshold passes what it was worked out from.
[[nodiscard]] std::string figure_text_at_least(float value);

/// "U+2300".
[[nodiscard]] std::string code_point_text(char32_t c);

/// The character's Unicode name ("NARROW NO-BREAK SPACE"); for one without a name, such as a
/// control or an unassigned code point, its label ("<control-0009>", "<unassigned-50005>").
[[nodiscard]] std::string character_name(char32_t c);

/// Appends `text` so that it is safe as element content and inside a quoted attribute value of
/// both HTML and XML 1.0: & < > " ' are escaped, and every character XML 1.0 cannot carry (a
/// control character but tab, line feed and carriage return, U+FFFE, U+FFFF) and every
/// ill-formed byte becomes U+FFFD.
void append_markup_text(std::string& out, std::string_view text);
[[nodiscard]] std::string markup_text(std::string_view text);

/// The longest text, in characters, that shortened() keeps whole.
inline constexpr std::size_t SHORTENED_LENGTH = 120;

/// `text` itself when it holds at most `limit` characters; otherwise its first `limit`
/// characters, then "… (N characters)" with its whole length, so that a huge label neither
/// floods a terminal nor bloats a page. Ill-formed bytes count as one character each.
[[nodiscard]] std::string shortened(std::string_view text, std::size_t limit = SHORTENED_LENGTH);

}  // namespace text_export_spike
