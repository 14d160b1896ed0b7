/*
 * Parses CSS font values by peeling pieces off the front of a string_view. The shorthand parser
 * drives the others: it tries each leading word as a style, a weight and a stretch keyword, takes
 * the first word that is none of them as the size, skips a line height and hands the remainder to
 * the family parser. A bad value is reported as nullopt, and keywords are matched without regard
 * to ASCII case.
 */
#include "values/font.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "values/keyword.hpp"
#include "values/length.hpp"
#include "values/number.hpp"

namespace svg_reader::values {
namespace {

// The numbers are also the one-based positions in kPercents below, so the two tables must keep the
// same order.
constexpr std::array<std::pair<std::string_view, int>, 9> kStretches{{
    {"ultra-condensed", 1},
    {"extra-condensed", 2},
    {"condensed", 3},
    {"semi-condensed", 4},
    {"normal", 5},
    {"semi-expanded", 6},
    {"expanded", 7},
    {"extra-expanded", 8},
    {"ultra-expanded", 9},
}};

// The text up to the first white space or `stop` (by default a space, which ends a word anyway),
// which it leaves in `text`.
std::string_view take_word(std::string_view& text, char stop = ' ') {
  std::size_t end = 0;
  while (end < text.size() && !is_whitespace(text[end]) && text[end] != stop) {
    ++end;
  }
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

}  // namespace

std::optional<std::vector<std::string>> parse_font_family(std::string_view text) {
  std::vector<std::string> families;
  while (true) {
    skip_whitespace(text);
    std::string family;
    if (!text.empty() && (text.front() == '"' || text.front() == '\'')) {
      const char quote = text.front();
      const auto close = text.find(quote, 1);
      if (close == std::string_view::npos) {
        return std::nullopt;
      }
      // Text between quotes is kept as written, commas and runs of spaces included.
      family = std::string(text.substr(1, close - 1));
      text.remove_prefix(close + 1);
      skip_whitespace(text);
    } else {
      const auto comma = text.find(',');
      const auto item = trim_whitespace(text.substr(0, comma));
      // Identifiers separated by white space form one name, with single spaces between them.
      bool in_space = false;
      for (const char c : item) {
        if (is_whitespace(c)) {
          in_space = true;
          continue;
        }
        // A pending space is written only when another character follows, so "Times   New" becomes
        // "Times New".
        if (in_space) {
          family += ' ';
          in_space = false;
        }
        family += c;
      }
      text.remove_prefix(comma == std::string_view::npos ? text.size() : comma);
    }
    // Catches empty text, a doubled comma and a trailing one, since after each comma the loop
    // demands another name.
    if (family.empty()) {
      return std::nullopt;
    }
    families.push_back(std::move(family));
    if (text.empty()) {
      return families;
    }
    // After a quoted name only a comma may follow, so "Foo" Bar is refused.
    if (text.front() != ',') {
      return std::nullopt;
    }
    text.remove_prefix(1);
  }
}

std::optional<int> parse_font_weight(std::string_view text, int parent_weight) {
  text = trim_whitespace(text);
  if (equals_ignoring_ascii_case(text, "normal")) {
    return 400;
  }
  if (equals_ignoring_ascii_case(text, "bold")) {
    return 700;
  }
  // CSS Fonts 4 §2.2.1 relative weights.
  if (equals_ignoring_ascii_case(text, "bolder")) {
    return parent_weight < 350 ? 400 : parent_weight < 550 ? 700 : 900;
  }
  if (equals_ignoring_ascii_case(text, "lighter")) {
    return parent_weight < 100   ? parent_weight
           : parent_weight < 550 ? 100
           : parent_weight < 750 ? 400
                                 : 700;
  }
  const auto number = parse_number(text);
  // The range is checked before rounding, so 0.9 is refused rather than rounded up to 1.
  if (!number || *number < 1 || *number > 1000) {
    return std::nullopt;
  }
  return static_cast<int>(std::lround(*number));
}

std::optional<FontStyle> parse_font_style(std::string_view text) {
  text = trim_whitespace(text);
  if (equals_ignoring_ascii_case(text, "normal")) {
    return FontStyle::Normal;
  }
  if (equals_ignoring_ascii_case(text, "italic")) {
    return FontStyle::Italic;
  }
  if (text.size() >= 7 && equals_ignoring_ascii_case(text.substr(0, 7), "oblique")) {
    return FontStyle::Oblique;
  }
  return std::nullopt;
}

std::optional<int> font_stretch_keyword(std::string_view text) {
  return lookup_keyword(kStretches, text);
}

std::optional<int> parse_font_stretch(std::string_view text) {
  text = trim_whitespace(text);
  if (const auto stretch = font_stretch_keyword(text)) {
    return stretch;
  }
  const auto length = parse_length(text);
  if (!length || length->unit != LengthUnit::Percent || length->value < 0) {
    return std::nullopt;
  }
  // CSS Fonts 4 §2.3 keyword percentages, nearest one.
  static constexpr std::array<double, 9> kPercents{50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
  // For 110% the distances to 100 and 112.5 are 10 and 2.5, so index 5 wins and the result is 6.
  // On a tie, such as 56.25%, min_element keeps the earlier, narrower keyword.
  const auto nearest =
      std::min_element(kPercents.begin(), kPercents.end(), [&](double l, double r) {
        return std::fabs(l - length->value) < std::fabs(r - length->value);
      });
  return static_cast<int>(nearest - kPercents.begin()) + 1;
}

std::optional<FontShorthand> parse_font_shorthand(std::string_view text, int parent_weight) {
  FontShorthand result;
  text = trim_whitespace(text);
  while (!text.empty()) {
    // Works on a copy, so that the word that ends the loop is still in text for the size step.
    std::string_view rest = text;
    const std::string_view word = take_word(rest);
    if (equals_ignoring_ascii_case(word, "normal") ||
        equals_ignoring_ascii_case(word, "small-caps")) {
      // nothing to set
    } else if (const auto style = parse_font_style(word)) {
      result.style = *style;
    } else if (const auto weight = parse_font_weight(word, parent_weight)) {
      // Only keywords count as a stretch here; a percentage such as 120% has to stay available as
      // the size.
      result.weight = *weight;
    } else if (const auto stretch = font_stretch_keyword(word)) {
      result.stretch = *stretch;
    } else {
      break;
    }
    text = trim_whitespace(rest);
  }
  // The size stays a view into the caller's text, so that buffer must outlive the result. Stopping
  // at the slash splits 12px/14px into 12px and /14px.
  result.size = take_word(text, '/');
  text = trim_whitespace(text);
  if (!text.empty() && text.front() == '/') {
    text = trim_whitespace(text.substr(1));
    take_word(text);  // the line height
    text = trim_whitespace(text);
  }
  auto families = parse_font_family(text);
  if (!families) {
    return std::nullopt;
  }
  result.families = std::move(*families);
  return result;
}

}  // namespace svg_reader::values
