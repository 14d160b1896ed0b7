#pragma once
// Lengths with units (SVG 1.1 §4.2 length, CSS Values 3 §5 dimensions) and their conversion
// into user units.

#include <optional>
#include <string_view>
#include <vector>

namespace svg_reader::values {

enum class LengthUnit { None, Px, Pt, Pc, Mm, Cm, In, Em, Ex, Percent };

struct Length {
  double value = 0;
  LengthUnit unit = LengthUnit::None;

  friend bool operator==(const Length&, const Length&) = default;
};

// What relative units are taken against. An ex is half an em, as CSS allows when the font's
// x-height is not at hand.
struct LengthContext {
  double font_size = 12;
  double dpi = 96;
  double percent_base = 0;
};

// A number directly followed by an optional unit (ASCII case-insensitive, as CSS reads units).
// An unknown unit fails and leaves the view untouched.
[[nodiscard]] std::optional<Length> consume_length(std::string_view& text);

// The whole text, less surrounding white space, must be one length.
[[nodiscard]] std::optional<Length> parse_length(std::string_view text);

// Lengths separated by comma-wsp (SVG 1.1 §4.3 list-of-lengths). An empty text is an empty list.
[[nodiscard]] std::optional<std::vector<Length>> parse_length_list(std::string_view text);

// Absurd but finite lengths may overflow to infinity here; callers that store the result check it.
[[nodiscard]] double to_user_units(const Length& length, const LengthContext& context);

// CSS Fonts 3 §3.5 font-size keywords: the absolute sizes xx-small to xx-large as the scale
// factors 3/5, 3/4, 8/9, 1, 6/5, 3/2, 2 of `medium_size`, and the relative sizes smaller and larger
// as the parent's size divided or multiplied by 1.2. nullopt for any other text.
[[nodiscard]] std::optional<double> font_size_keyword(std::string_view keyword, double medium_size,
                                                      double parent_size);

}  // namespace svg_reader::values
