#pragma once

// The texts of every refusal: the reader's syntax messages, the templates that record readers
// fill in, and the descriptions of values found where another kind was due.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace json_reader {

struct Number;

namespace syntax {
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma_or_end = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma_or_end = "expected `,` or `}`";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_code_point = "invalid unicode code point";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view key_must_be_a_string = "key must be a string";
inline constexpr std::string_view lone_leading_surrogate = "lone leading surrogate in hex escape";
/// A leading surrogate that no "\\u" escape follows, so that nothing can complete it.
inline constexpr std::string_view lone_surrogate = "lone surrogate in hex escape";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
}  // namespace syntax

// Templates for values that are well-formed JSON but not what the reader of a record wants.
[[nodiscard]] std::string invalid_type(std::string_view found, std::string_view expected);
[[nodiscard]] std::string invalid_value(std::string_view found, std::string_view expected);
[[nodiscard]] std::string invalid_length(std::size_t length, std::string_view expected);
[[nodiscard]] std::string missing_field(std::string_view field);
[[nodiscard]] std::string duplicate_field(std::string_view field);
[[nodiscard]] std::string unknown_variant(std::string_view name,
                                          std::span<const std::string_view> variants);

/// The names in backquotes: "`A`", "`A` or `B`", "one of `A`, `B`, `C`".
[[nodiscard]] std::string variant_list(std::span<const std::string_view> variants);

// Descriptions of a found value.
inline constexpr std::string_view found_null = "null";
inline constexpr std::string_view found_sequence = "sequence";
inline constexpr std::string_view found_map = "map";
inline constexpr std::string_view found_unit_variant = "unit variant";
[[nodiscard]] std::string describe_bool(bool value);
/// "integer `{}`" or "floating point `{}`".
[[nodiscard]] std::string describe_number(const Number& number);
/// "string " and the text in the tree's one quoted form (debug_string::quoted), which the tool's
/// debug lines use too.
[[nodiscard]] std::string describe_string(std::string_view text);

/// The shortest decimal form that reads back as the same 64-bit float. Plain notation while the
/// decimal exponent lies in [-5, 16), a whole number keeping ".0" (255.0); scientific notation
/// with a bare exponent otherwise (1e39, 1.5e-7).
[[nodiscard]] std::string format_float(double value);

}  // namespace json_reader
