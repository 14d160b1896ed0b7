#pragma once
// The one table of the properties that the reader knows: which of them an attribute may carry,
// and which of them it computes. The cascade and the computed style both read it, so that a
// property is added in one place.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace svg_reader::css {

// The properties that the reader computes, in the order in which an element's declarations are
// applied: those whose value others depend on come first (the font shorthand before its parts,
// font-size before lengths in em, color before paints that say currentColor).
enum class Property : std::uint8_t {
  Font,
  FontSize,
  Color,
  Fill,
  FillOpacity,
  FillRule,
  Stroke,
  StrokeOpacity,
  StrokeWidth,
  StrokeLinecap,
  StrokeLinejoin,
  StrokeMiterlimit,
  StrokeDasharray,
  StrokeDashoffset,
  FontFamily,
  FontWeight,
  FontStyle,
  FontStretch,
  LetterSpacing,
  WordSpacing,
  TextAnchor,
  FontKerning,
  Visibility,
  Display,
  Opacity,
};
inline constexpr std::size_t kComputedProperties = static_cast<std::size_t>(Property::Opacity) + 1;

struct PropertyInfo {
  std::string_view name;
  // One of the SVG 2 presentation attributes (SVG 2 §6.6), which map to the property of the same
  // name. The geometry properties (x, y, r, d, ...) and "transform" are not: the reader takes
  // those from their attributes.
  bool presentation_attribute = true;
  // Nothing when the reader reads the property but does not compute it.
  std::optional<Property> computed;
};

// The property of that exact name (names are case-sensitive), or nothing when the reader does not
// know it.
[[nodiscard]] const PropertyInfo* find_property(std::string_view name);

}  // namespace svg_reader::css
