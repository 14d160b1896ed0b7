/*
 * Turns the text of a colour or paint value into a Color or Paint, or into nothing when the text
 * does not fit the grammar. parse_color tries the hexadecimal form, then the rgb functions, then
 * the colour names. parse_paint takes a url reference with an optional fallback, and hands
 * everything else to the plain paint parser, which in turn relies on parse_color. The consuming
 * helpers take a string view by reference and shorten it from the front, so the order of calls
 * follows the order of the text. No state outlives a call apart from the constant table of names.
 */
#include "values/color.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "values/keyword.hpp"
#include "values/number.hpp"

namespace svg_reader::values {

namespace {

// CSS Color 4 §6.1 named colours: the 147 of CSS Color 3 and SVG 1.1 plus rebeccapurple, sorted.
[[nodiscard]] std::optional<Color> named_color(std::string_view name) {
  // The binary search below needs these names in ascending byte order and in lower case; a
  // misplaced entry can make itself or its neighbours impossible to find. The array size has to
  // change along with the number of entries.
  static constexpr std::array<std::pair<std::string_view, Color>, 148> colors{{
      {"aliceblue", {240, 248, 255, 255}},
      {"antiquewhite", {250, 235, 215, 255}},
      {"aqua", {0, 255, 255, 255}},
      {"aquamarine", {127, 255, 212, 255}},
      {"azure", {240, 255, 255, 255}},
      {"beige", {245, 245, 220, 255}},
      {"bisque", {255, 228, 196, 255}},
      {"black", {0, 0, 0, 255}},
      {"blanchedalmond", {255, 235, 205, 255}},
      {"blue", {0, 0, 255, 255}},
      {"blueviolet", {138, 43, 226, 255}},
      {"brown", {165, 42, 42, 255}},
      {"burlywood", {222, 184, 135, 255}},
      {"cadetblue", {95, 158, 160, 255}},
      {"chartreuse", {127, 255, 0, 255}},
      {"chocolate", {210, 105, 30, 255}},
      {"coral", {255, 127, 80, 255}},
      {"cornflowerblue", {100, 149, 237, 255}},
      {"cornsilk", {255, 248, 220, 255}},
      {"crimson", {220, 20, 60, 255}},
      {"cyan", {0, 255, 255, 255}},
      {"darkblue", {0, 0, 139, 255}},
      {"darkcyan", {0, 139, 139, 255}},
      {"darkgoldenrod", {184, 134, 11, 255}},
      {"darkgray", {169, 169, 169, 255}},
      {"darkgreen", {0, 100, 0, 255}},
      {"darkgrey", {169, 169, 169, 255}},
      {"darkkhaki", {189, 183, 107, 255}},
      {"darkmagenta", {139, 0, 139, 255}},
      {"darkolivegreen", {85, 107, 47, 255}},
      {"darkorange", {255, 140, 0, 255}},
      {"darkorchid", {153, 50, 204, 255}},
      {"darkred", {139, 0, 0, 255}},
      {"darksalmon", {233, 150, 122, 255}},
      {"darkseagreen", {143, 188, 143, 255}},
      {"darkslateblue", {72, 61, 139, 255}},
      {"darkslategray", {47, 79, 79, 255}},
      {"darkslategrey", {47, 79, 79, 255}},
      {"darkturquoise", {0, 206, 209, 255}},
      {"darkviolet", {148, 0, 211, 255}},
      {"deeppink", {255, 20, 147, 255}},
      {"deepskyblue", {0, 191, 255, 255}},
      {"dimgray", {105, 105, 105, 255}},
      {"dimgrey", {105, 105, 105, 255}},
      {"dodgerblue", {30, 144, 255, 255}},
      {"firebrick", {178, 34, 34, 255}},
      {"floralwhite", {255, 250, 240, 255}},
      {"forestgreen", {34, 139, 34, 255}},
      {"fuchsia", {255, 0, 255, 255}},
      {"gainsboro", {220, 220, 220, 255}},
      {"ghostwhite", {248, 248, 255, 255}},
      {"gold", {255, 215, 0, 255}},
      {"goldenrod", {218, 165, 32, 255}},
      {"gray", {128, 128, 128, 255}},
      {"green", {0, 128, 0, 255}},
      {"greenyellow", {173, 255, 47, 255}},
      {"grey", {128, 128, 128, 255}},
      {"honeydew", {240, 255, 240, 255}},
      {"hotpink", {255, 105, 180, 255}},
      {"indianred", {205, 92, 92, 255}},
      {"indigo", {75, 0, 130, 255}},
      {"ivory", {255, 255, 240, 255}},
      {"khaki", {240, 230, 140, 255}},
      {"lavender", {230, 230, 250, 255}},
      {"lavenderblush", {255, 240, 245, 255}},
      {"lawngreen", {124, 252, 0, 255}},
      {"lemonchiffon", {255, 250, 205, 255}},
      {"lightblue", {173, 216, 230, 255}},
      {"lightcoral", {240, 128, 128, 255}},
      {"lightcyan", {224, 255, 255, 255}},
      {"lightgoldenrodyellow", {250, 250, 210, 255}},
      {"lightgray", {211, 211, 211, 255}},
      {"lightgreen", {144, 238, 144, 255}},
      {"lightgrey", {211, 211, 211, 255}},
      {"lightpink", {255, 182, 193, 255}},
      {"lightsalmon", {255, 160, 122, 255}},
      {"lightseagreen", {32, 178, 170, 255}},
      {"lightskyblue", {135, 206, 250, 255}},
      {"lightslategray", {119, 136, 153, 255}},
      {"lightslategrey", {119, 136, 153, 255}},
      {"lightsteelblue", {176, 196, 222, 255}},
      {"lightyellow", {255, 255, 224, 255}},
      {"lime", {0, 255, 0, 255}},
      {"limegreen", {50, 205, 50, 255}},
      {"linen", {250, 240, 230, 255}},
      {"magenta", {255, 0, 255, 255}},
      {"maroon", {128, 0, 0, 255}},
      {"mediumaquamarine", {102, 205, 170, 255}},
      {"mediumblue", {0, 0, 205, 255}},
      {"mediumorchid", {186, 85, 211, 255}},
      {"mediumpurple", {147, 112, 219, 255}},
      {"mediumseagreen", {60, 179, 113, 255}},
      {"mediumslateblue", {123, 104, 238, 255}},
      {"mediumspringgreen", {0, 250, 154, 255}},
      {"mediumturquoise", {72, 209, 204, 255}},
      {"mediumvioletred", {199, 21, 133, 255}},
      {"midnightblue", {25, 25, 112, 255}},
      {"mintcream", {245, 255, 250, 255}},
      {"mistyrose", {255, 228, 225, 255}},
      {"moccasin", {255, 228, 181, 255}},
      {"navajowhite", {255, 222, 173, 255}},
      {"navy", {0, 0, 128, 255}},
      {"oldlace", {253, 245, 230, 255}},
      {"olive", {128, 128, 0, 255}},
      {"olivedrab", {107, 142, 35, 255}},
      {"orange", {255, 165, 0, 255}},
      {"orangered", {255, 69, 0, 255}},
      {"orchid", {218, 112, 214, 255}},
      {"palegoldenrod", {238, 232, 170, 255}},
      {"palegreen", {152, 251, 152, 255}},
      {"paleturquoise", {175, 238, 238, 255}},
      {"palevioletred", {219, 112, 147, 255}},
      {"papayawhip", {255, 239, 213, 255}},
      {"peachpuff", {255, 218, 185, 255}},
      {"peru", {205, 133, 63, 255}},
      {"pink", {255, 192, 203, 255}},
      {"plum", {221, 160, 221, 255}},
      {"powderblue", {176, 224, 230, 255}},
      {"purple", {128, 0, 128, 255}},
      {"rebeccapurple", {102, 51, 153, 255}},
      {"red", {255, 0, 0, 255}},
      {"rosybrown", {188, 143, 143, 255}},
      {"royalblue", {65, 105, 225, 255}},
      {"saddlebrown", {139, 69, 19, 255}},
      {"salmon", {250, 128, 114, 255}},
      {"sandybrown", {244, 164, 96, 255}},
      {"seagreen", {46, 139, 87, 255}},
      {"seashell", {255, 245, 238, 255}},
      {"sienna", {160, 82, 45, 255}},
      {"silver", {192, 192, 192, 255}},
      {"skyblue", {135, 206, 235, 255}},
      {"slateblue", {106, 90, 205, 255}},
      {"slategray", {112, 128, 144, 255}},
      {"slategrey", {112, 128, 144, 255}},
      {"snow", {255, 250, 250, 255}},
      {"springgreen", {0, 255, 127, 255}},
      {"steelblue", {70, 130, 180, 255}},
      {"tan", {210, 180, 140, 255}},
      {"teal", {0, 128, 128, 255}},
      {"thistle", {216, 191, 216, 255}},
      {"tomato", {255, 99, 71, 255}},
      {"turquoise", {64, 224, 208, 255}},
      {"violet", {238, 130, 238, 255}},
      {"wheat", {245, 222, 179, 255}},
      {"white", {255, 255, 255, 255}},
      {"whitesmoke", {245, 245, 245, 255}},
      {"yellow", {255, 255, 0, 255}},
      {"yellowgreen", {154, 205, 50, 255}},
  }};
  // Doubles as the size of the buffer below, so the length check also keeps the copy within
  // bounds. A longer name added to the table needs a larger value here.
  constexpr std::size_t longest = 20;  // "lightgoldenrodyellow"
  if (name.size() > longest) {
    return std::nullopt;
  }
  std::array<char, longest> lower{};
  std::transform(name.begin(), name.end(), lower.begin(), ascii_lower);
  // The buffer has no terminator when all 20 characters are used, so the length comes from `name`.
  const std::string_view key(lower.data(), name.size());
  const auto found = std::lower_bound(
      colors.begin(), colors.end(), key,
      [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
  // lower_bound gives the first entry not less than the key, which need not be equal: "blu" lands
  // on "blue" and must be refused here. An empty name lands on the first entry and is refused in
  // the same way.
  if (found == colors.end() || found->first != key) {
    return std::nullopt;
  }
  return found->second;
}

// Gives 0 to 15 for a digit in either case, and nothing for any other character, so that a zero
// digit stays distinct from a failure.
[[nodiscard]] std::optional<int> hex_digit(char c) {
  if (is_digit(c)) {
    return c - '0';
  }
  const char lower = ascii_lower(c);
  if (lower >= 'a' && lower <= 'f') {
    return lower - 'a' + 10;
  }
  return std::nullopt;
}

// CSS Color 4 §5.2: 3, 4, 6 or 8 hexadecimal digits after the "#".
[[nodiscard]] std::optional<Color> hex_color(std::string_view digits) {
  const std::size_t n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) {
    return std::nullopt;
  }
  // Sized for the longest form; the length check above keeps the loop inside it.
  std::array<int, 8> values{};
  for (std::size_t i = 0; i < n; ++i) {
    const auto digit = hex_digit(digits[i]);
    if (!digit) {
      return std::nullopt;
    }
    values[i] = *digit;
  }
  const bool short_form = n <= 4;
  // A short form digit stands for itself doubled, which is a multiplication by 17: "f" gives 15 *
  // 17 = 255 and "8" gives 136, the same as "88". In the long form "80" gives 8 * 16 + 0 = 128.
  const auto channel = [&](std::size_t index) {
    const int value =
        short_form ? values[index] * 17 : values[2 * index] * 16 + values[2 * index + 1];
    return static_cast<std::uint8_t>(value);
  };
  // The fourth channel is read only when its digits were given; otherwise the colour is opaque.
  const bool has_alpha = n == 4 || n == 8;
  return Color{channel(0), channel(1), channel(2), has_alpha ? channel(3) : std::uint8_t{255}};
}

// Maps 0 to `full_scale` onto 0 to 255. Clamping comes first so that the result fits the byte: 300
// of 255 gives 255 and -5 gives 0. Halves round up, so 50 of 100 is 127.5 and becomes 128.
[[nodiscard]] std::uint8_t to_channel(double value, double full_scale) {
  return static_cast<std::uint8_t>(
      std::lround(std::clamp(value, 0.0, full_scale) * 255 / full_scale));
}

// A number as written, with a note of whether "%" followed it. The value is not scaled here: "50%"
// is held as 50 with `percent` set, and to_channel gets the matching full scale later.
struct Component {
  double value;
  bool percent;
};

[[nodiscard]] std::optional<Component> consume_component(std::string_view& text) {
  // Works on a copy, so `text` moves only on success.
  std::string_view rest = text;
  const auto value = consume_number(rest);
  if (!value) {
    return std::nullopt;
  }
  // The sign has to follow the number directly; after white space it is left in the text.
  const bool percent = !rest.empty() && rest.front() == '%';
  if (percent) {
    rest.remove_prefix(1);
  }
  text = rest;
  return Component{*value, percent};
}

// CSS Color 4 §4.1: rgb() and rgba() are one function. The legacy form separates three numbers or
// three percentages and an optional alpha by commas; the modern form separates the channels by
// white space and the alpha by "/", and may mix numbers and percentages. `text` is what stands
// between the parentheses.
[[nodiscard]] std::optional<Color> rgb_function(std::string_view text) {
  text = trim_whitespace(text);
  std::array<Component, 3> channels{};
  bool legacy = false;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (i > 0) {
      const bool comma = skip_comma_whitespace(text);
      // The first separator settles which form this is, and the second has to agree: "255, 0, 0"
      // and "255 0 0" pass, while "255, 0 0" fails at the third channel.
      if (i == 1) {
        legacy = comma;
      } else if (comma != legacy) {
        return std::nullopt;
      }
    }
    const auto channel = consume_component(text);
    if (!channel) {
      return std::nullopt;
    }
    channels[i] = *channel;
  }
  // Only the comma form insists on one unit throughout: "10%, 20, 30" is refused, while "10% 20
  // 30" goes through.
  if (legacy &&
      (channels[0].percent != channels[1].percent || channels[0].percent != channels[2].percent)) {
    return std::nullopt;
  }
  std::optional<Component> alpha;
  skip_whitespace(text);
  if (!text.empty()) {
    // The alpha separator depends on the form, so "1, 2, 3 / 0.5" and "1 2 3, 0.5" are both
    // refused.
    const char separator = legacy ? ',' : '/';
    if (text.front() != separator) {
      return std::nullopt;
    }
    text.remove_prefix(1);
    skip_whitespace(text);
    alpha = consume_component(text);
    // Once a separator is there an alpha must follow it, and only white space may come after that.
    if (!alpha || !trim_whitespace(text).empty()) {
      return std::nullopt;
    }
  }
  Color color;
  // Plain numbers run to 255 and percentages to 100, whereas a plain alpha runs to 1. For example
  // "100% 0% 50% / 0.5" gives 255, 0, 128 and an alpha of 128.
  color.r = to_channel(channels[0].value, channels[0].percent ? 100 : 255);
  color.g = to_channel(channels[1].value, channels[1].percent ? 100 : 255);
  color.b = to_channel(channels[2].value, channels[2].percent ? 100 : 255);
  // Without an alpha the member keeps the default that Color gives it.
  if (alpha) {
    color.a = to_channel(alpha->value, alpha->percent ? 100 : 1);
  }
  return color;
}

// The argument of a function named `name` when the text is exactly "name(...)"; the name is
// ASCII case-insensitive.
[[nodiscard]] std::optional<std::string_view> function_argument(std::string_view text,
                                                                std::string_view name) {
  // The size test has to come first: it makes sure that back() and the index after the name exist.
  // The parenthesis must follow the name with no space between.
  if (text.size() < name.size() + 2 || text.back() != ')' ||
      !equals_ignoring_ascii_case(text.substr(0, name.size()), name) || text[name.size()] != '(') {
    return std::nullopt;
  }
  // Leaves out the name and both parentheses: "rgb(1,2,3)" has 10 characters, so 10 - 3 - 2 = 5
  // remain, "1,2,3".
  return text.substr(name.size() + 1, text.size() - name.size() - 2);
}

// A paint without a url: none, currentColor or a colour. `text` is trimmed.
[[nodiscard]] std::optional<Paint> parse_plain_paint(std::string_view text) {
  if (equals_ignoring_ascii_case(text, "none")) {
    return Paint{};
  }
  if (equals_ignoring_ascii_case(text, "currentColor")) {
    return Paint{PaintKind::CurrentColor, {}, {}, {}};
  }
  // The two keywords are tested before this because parse_color knows neither of them.
  if (const auto color = parse_color(text)) {
    return Paint{PaintKind::Color, *color, {}, {}};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Color> parse_color(std::string_view text) {
  text = trim_whitespace(text);
  if (text.starts_with('#')) {
    return hex_color(text.substr(1));
  }
  // The order of the two names does not matter, since "rgba(" fails the test for "rgb" at the
  // character after the name. Once a name matches, the outcome of rgb_function is final, even when
  // it is nothing.
  for (const auto name : {std::string_view("rgb"), std::string_view("rgba")}) {
    if (const auto argument = function_argument(text, name)) {
      return rgb_function(*argument);
    }
  }
  // Handled apart from the table, whose entries are all opaque.
  if (equals_ignoring_ascii_case(text, "transparent")) {
    return Color{0, 0, 0, 0};
  }
  return named_color(text);
}

std::optional<Paint> parse_paint(std::string_view text) {
  text = trim_whitespace(text);
  // substr shortens the count when the text has fewer than four characters, so a short value such
  // as "red" simply does not match.
  if (!equals_ignoring_ascii_case(text.substr(0, 4), "url(")) {
    return parse_plain_paint(text);
  }
  const std::size_t close = text.find(')');
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  // Starts after the four characters of "url(": in "url(#a) red" the parenthesis is at 6, so two
  // characters are taken, "#a".
  std::string_view reference = trim_whitespace(text.substr(4, close - 4));
  // The minimum of two keeps a lone quote from counting as both the opening and the closing one.
  if (reference.size() >= 2 && (reference.front() == '"' || reference.front() == '\'') &&
      reference.back() == reference.front()) {
    reference = reference.substr(1, reference.size() - 2);
  }
  // Tested after the quotes are gone, so that url("") is refused as well as url().
  if (reference.empty()) {
    return std::nullopt;
  }
  // The reference is copied into a string of its own and keeps its "#" if it has one.
  Paint paint{PaintKind::Url, {}, std::string(reference), {}};
  const std::string_view fallback = trim_whitespace(text.substr(close + 1));
  if (fallback.empty()) {
    return paint;
  }
  // The plain parser does not accept a url, so a second reference cannot serve as the fallback. An
  // unreadable fallback discards the whole paint, reference included.
  const auto fallback_paint = parse_plain_paint(fallback);
  if (!fallback_paint) {
    return std::nullopt;
  }
  // The paint stays a Url and takes over only the kind and colour of the fallback: "url(#a) red"
  // has Color as its fallback and red as its colour.
  paint.fallback = fallback_paint->kind;
  paint.color = fallback_paint->color;
  return paint;
}

}  // namespace svg_reader::values
