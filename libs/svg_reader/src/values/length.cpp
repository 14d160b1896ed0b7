/*
 * Reads numbers with units and converts them to user units. consume_length takes one number and
 * its unit off the front of a view; parse_length demands that nothing is left after it, and
 * parse_length_list repeats it until the text runs out. A Length keeps its unit until
 * to_user_units applies the font size, resolution or percentage base, so parsing needs no context.
 * Font-size keywords are handled apart from lengths.
 */
#include "values/length.hpp"

#include <array>
#include <utility>

#include "values/keyword.hpp"
#include "values/number.hpp"

namespace svg_reader::values {

namespace {

[[nodiscard]] bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The unit must end at a character that cannot continue an identifier, so "10pxx" is no length.
[[nodiscard]] std::optional<LengthUnit> consume_unit(std::string_view& text) {
  static constexpr std::array<std::pair<std::string_view, LengthUnit>, 8> units{{
      {"px", LengthUnit::Px},
      {"pt", LengthUnit::Pt},
      {"pc", LengthUnit::Pc},
      {"mm", LengthUnit::Mm},
      {"cm", LengthUnit::Cm},
      {"in", LengthUnit::In},
      {"em", LengthUnit::Em},
      {"ex", LengthUnit::Ex},
  }};
  if (!text.empty() && text.front() == '%') {
    text.remove_prefix(1);
    return LengthUnit::Percent;
  }
  std::size_t letters = 0;
  while (letters < text.size() && is_ascii_letter(text[letters])) {
    ++letters;
  }
  // No letters means a plain number, a valid result distinct from the nullopt of an unknown unit.
  if (letters == 0) {
    return LengthUnit::None;
  }
  const auto unit = lookup_keyword(units, text.substr(0, letters));
  if (unit) {
    text.remove_prefix(letters);
  }
  return unit;
}

}  // namespace

std::optional<Length> consume_length(std::string_view& text) {
  // The number and unit are read from a copy, so a good number with an unknown unit, as in 5foo,
  // does not advance the caller's view.
  std::string_view rest = text;
  // consume_number leaves the e of 2em and 2ex alone because no digit follows it.
  const auto value = consume_number(rest);
  if (!value) {
    return std::nullopt;
  }
  const auto unit = consume_unit(rest);
  if (!unit) {
    return std::nullopt;
  }
  text = rest;
  return Length{*value, *unit};
}

std::optional<Length> parse_length(std::string_view text) {
  text = trim_whitespace(text);
  const auto length = consume_length(text);
  if (!length || !text.empty()) {
    return std::nullopt;
  }
  return length;
}

std::optional<std::vector<Length>> parse_length_list(std::string_view text) {
  text = trim_whitespace(text);
  std::vector<Length> lengths;
  while (!text.empty()) {
    const auto length = consume_length(text);
    if (!length) {
      return std::nullopt;
    }
    lengths.push_back(*length);
    // Lengths need no separator, so 10px20px reads as two; a comma with nothing after it voids the
    // list.
    if (skip_comma_whitespace(text) && text.empty()) {
      return std::nullopt;
    }
  }
  return lengths;
}

double to_user_units(const Length& length, const LengthContext& context) {
  switch (length.unit) {
    case LengthUnit::None:
    case LengthUnit::Px:
      return length.value;
    case LengthUnit::Pt:
      // With dpi at 96, 72pt gives 72 * 96 / 72 = 96.
      return length.value * context.dpi / 72;
    case LengthUnit::Pc:
      return length.value * context.dpi / 6;
    case LengthUnit::Mm:
      return length.value * context.dpi / 25.4;
    case LengthUnit::Cm:
      return length.value * context.dpi / 2.54;
    case LengthUnit::In:
      return length.value * context.dpi;
    case LengthUnit::Em:
      return length.value * context.font_size;
    case LengthUnit::Ex:
      return length.value * context.font_size / 2;
    case LengthUnit::Percent:
      return length.value * context.percent_base / 100;
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return length.value;
}

std::optional<double> font_size_keyword(std::string_view keyword, double medium_size,
                                        double parent_size) {
  static constexpr std::array<std::pair<std::string_view, double>, 7> absolute_sizes{{
      {"xx-small", 3.0 / 5},
      {"x-small", 3.0 / 4},
      {"small", 8.0 / 9},
      {"medium", 1},
      {"large", 6.0 / 5},
      {"x-large", 3.0 / 2},
      {"xx-large", 2},
  }};
  constexpr double relative_step = 1.2;
  keyword = trim_whitespace(keyword);
  // A medium size of 15 makes x-large 22.5; smaller and larger use the parent's size instead.
  if (const auto factor = lookup_keyword(absolute_sizes, keyword)) {
    return medium_size * *factor;
  }
  if (equals_ignoring_ascii_case(keyword, "smaller")) {
    return parent_size / relative_step;
  }
  if (equals_ignoring_ascii_case(keyword, "larger")) {
    return parent_size * relative_step;
  }
  return std::nullopt;
}

}  // namespace svg_reader::values
