// The table sorted by name, checked when compiled: sorted, and every computed property in it once.

#include "css/properties.hpp"

#include <algorithm>
#include <array>

namespace svg_reader::css {
namespace {

// SVG 2 §6.6 table "Presentation attributes", and the font shorthand (CSS Fonts 3 §3.7), which a
// style sheet or a style attribute may set but an attribute may not.
constexpr std::array<PropertyInfo, 65> kProperties{{
    {"alignment-baseline", true, std::nullopt},
    {"baseline-shift", true, std::nullopt},
    {"clip", true, std::nullopt},
    {"clip-path", true, std::nullopt},
    {"clip-rule", true, std::nullopt},
    {"color", true, Property::Color},
    {"color-interpolation", true, std::nullopt},
    {"color-interpolation-filters", true, std::nullopt},
    {"color-rendering", true, std::nullopt},
    {"cursor", true, std::nullopt},
    {"direction", true, std::nullopt},
    {"display", true, Property::Display},
    {"dominant-baseline", true, std::nullopt},
    {"fill", true, Property::Fill},
    {"fill-opacity", true, Property::FillOpacity},
    {"fill-rule", true, Property::FillRule},
    {"filter", true, std::nullopt},
    {"flood-color", true, std::nullopt},
    {"flood-opacity", true, std::nullopt},
    {"font", false, Property::Font},
    {"font-family", true, Property::FontFamily},
    {"font-kerning", true, Property::FontKerning},
    {"font-size", true, Property::FontSize},
    {"font-size-adjust", true, std::nullopt},
    {"font-stretch", true, Property::FontStretch},
    {"font-style", true, Property::FontStyle},
    {"font-variant", true, std::nullopt},
    {"font-weight", true, Property::FontWeight},
    {"glyph-orientation-horizontal", true, std::nullopt},
    {"glyph-orientation-vertical", true, std::nullopt},
    {"image-rendering", true, std::nullopt},
    {"isolation", true, std::nullopt},
    {"letter-spacing", true, Property::LetterSpacing},
    {"lighting-color", true, std::nullopt},
    {"marker-end", true, std::nullopt},
    {"marker-mid", true, std::nullopt},
    {"marker-start", true, std::nullopt},
    {"mask", true, std::nullopt},
    {"mask-type", true, std::nullopt},
    {"mix-blend-mode", true, std::nullopt},
    {"opacity", true, Property::Opacity},
    {"overflow", true, std::nullopt},
    {"paint-order", true, std::nullopt},
    {"pointer-events", true, std::nullopt},
    {"shape-rendering", true, std::nullopt},
    {"stop-color", true, std::nullopt},
    {"stop-opacity", true, std::nullopt},
    {"stroke", true, Property::Stroke},
    {"stroke-dasharray", true, Property::StrokeDasharray},
    {"stroke-dashoffset", true, Property::StrokeDashoffset},
    {"stroke-linecap", true, Property::StrokeLinecap},
    {"stroke-linejoin", true, Property::StrokeLinejoin},
    {"stroke-miterlimit", true, Property::StrokeMiterlimit},
    {"stroke-opacity", true, Property::StrokeOpacity},
    {"stroke-width", true, Property::StrokeWidth},
    {"text-anchor", true, Property::TextAnchor},
    {"text-decoration", true, std::nullopt},
    {"text-overflow", true, std::nullopt},
    {"text-rendering", true, std::nullopt},
    {"unicode-bidi", true, std::nullopt},
    {"vector-effect", true, std::nullopt},
    {"visibility", true, Property::Visibility},
    {"white-space", true, std::nullopt},
    {"word-spacing", true, Property::WordSpacing},
    {"writing-mode", true, std::nullopt},
}};

// The binary search relies on this order: an entry out of place could hide itself or others from
// find_property. Equal neighbours count as sorted, and the search would then return the first of
// them.
static_assert(std::is_sorted(kProperties.begin(), kProperties.end(),
                             [](const PropertyInfo& left, const PropertyInfo& right) {
                               // This has to be the same comparison as in find_property. It goes
                               // by character code, so a name comes before its own extensions
                               // ("font" before "font-family"), and '-' comes before the letters.
                               return left.name < right.name;
                             }),
              "find_property searches the table by halves");

// Takes each enumerator's number, 0 to 24, and counts the table entries that compute it. The upper
// bound is derived from Property::Opacity, so an enumerator added after Opacity would not be
// covered until kComputedProperties is changed as well.
constexpr bool each_computed_property_once() {
  for (std::size_t property = 0; property < kComputedProperties; ++property) {
    const auto count =
        std::count_if(kProperties.begin(), kProperties.end(), [&](const PropertyInfo& info) {
          // The optional is tested before it is read, as reading an empty one is undefined and
          // would not compile in a constant expression. Entries that compute nothing count for no
          // property.
          return info.computed && static_cast<std::size_t>(*info.computed) == property;
        });
    // A count of 0 means that the property has no name in the table, 2 or more that several names
    // claim it.
    if (count != 1) {
      return false;
    }
  }
  return true;
}
// An enumerator added before Opacity without its table entry stops the build here.
static_assert(each_computed_property_once(), "a computed property needs its one name");

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// does not own it. A result alone does not mean that an attribute may set the property: "font" is
// found, with presentation_attribute false.
const PropertyInfo* find_property(std::string_view name) {
  // Gives the first entry whose name is not less than the wanted one, after about seven
  // comparisons for 65 entries.
  const auto found = std::lower_bound(
      kProperties.begin(), kProperties.end(), name,
      [](const PropertyInfo& info, std::string_view wanted) { return info.name < wanted; });
  // That entry may be another property or the end of the table, which must not be dereferenced, so
  // the end is tested first. "stroke-foo" lands on "stroke-linecap" and "zoom" on the end; both
  // give nullptr.
  return found != kProperties.end() && found->name == name ? &*found : nullptr;
}

}  // namespace svg_reader::css
