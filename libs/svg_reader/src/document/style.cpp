/*
 * Turns the winning declarations of one element into a ComputedStyle, and that style into the
 * fill, stroke and font query used for drawing. compute_style copies the parent's style, collects
 * one value per computed property and runs the kRules table over them in order. The order carries
 * meaning: font and color rules come first because later rules read the font size and colour they
 * leave in the shared StyleContext. Parsers answer nothing for text they reject, and the setters
 * then leave the target alone, so a bad value falls back to what the style already held.
 */
#include "document/style.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "css/properties.hpp"
#include "values/color.hpp"
#include "values/dash_array.hpp"
#include "values/font.hpp"
#include "values/keyword.hpp"
#include "values/length.hpp"
#include "values/number.hpp"

namespace svg_reader {
namespace {

using css::Property;
using values::equals_ignoring_ascii_case;
using values::lookup_keyword;

// Holds references only, so it lives no longer than the compute_style call that builds it.
struct StyleContext {
  // Both output and input: rules write here and also read the font size and colour that earlier
  // rules have settled.
  ComputedStyle& style;
  // The base for values relative to the inherited one, such as a font size in em; it stays
  // unchanged while style is being written.
  const ComputedStyle& parent;
  const Viewport& viewport;
  const Options& options;
};

/// A length in user units, or nothing when the text is no length or the result is not finite.
std::optional<double> user_length(std::string_view text, double font_size, double percent_base,
                                  const Options& options) {
  const auto length = values::parse_length(text);
  if (!length) {
    return std::nullopt;
  }
  const double value =
      values::to_user_units(*length, values::LengthContext{font_size, options.dpi, percent_base});
  // The check comes after conversion because a unit or percentage can push a finite number out of
  // range.
  return values::fits_float(value) ? std::optional(value) : std::nullopt;
}

/// A number or a percentage, clamped to [0, 1] (CSS Color 4 §3.2 alpha-value).
std::optional<double> alpha_value(std::string_view text) {
  const auto length = values::parse_length(text);
  // parse_length also accepts real units, so a value such as 0.5px has to be turned away here.
  if (!length ||
      (length->unit != values::LengthUnit::None && length->unit != values::LengthUnit::Percent)) {
    return std::nullopt;
  }
  // 50% becomes 0.5, while 150% becomes 1.5 and is then clamped to 1.
  const double value =
      length->unit == values::LengthUnit::Percent ? length->value / 100 : length->value;
  return std::clamp(value, 0.0, 1.0);
}

Rgba rgba(const values::Color& color) {
  return Rgba{color.r, color.g, color.b, color.a};
}

// The caller chooses what currentColor means: the color property passes the parent's colour, fill
// and stroke pass the element's own.
std::optional<Rgba> color_value(std::string_view text, const Rgba& current) {
  if (equals_ignoring_ascii_case(values::trim_whitespace(text), "currentColor")) {
    return current;
  }
  const auto color = values::parse_color(text);
  return color ? std::optional(rgba(*color)) : std::nullopt;
}

/// What a fill or stroke value paints with: a colour, or nothing when `none` is set.
struct PaintChoice {
  // True by default, so a plain PaintChoice{} means a valid value that paints nothing.
  bool none = true;
  Rgba color;
};

/// Paint servers are not supported, so a url() paints with its fallback, or not at all.
std::optional<PaintChoice> paint_value(std::string_view text, const Rgba& current) {
  // An empty result means invalid text and keeps the old paint, whereas PaintChoice{} is a valid
  // value that removes it.
  const auto paint = values::parse_paint(text);
  if (!paint) {
    return std::nullopt;
  }
  // A url() without a fallback becomes None here; one with a colour fallback becomes Color, and
  // that colour is then read from paint->color.
  const values::PaintKind kind = paint->kind == values::PaintKind::Url
                                     ? paint->fallback.value_or(values::PaintKind::None)
                                     : paint->kind;
  switch (kind) {
    case values::PaintKind::Color:
      return PaintChoice{false, rgba(paint->color)};
    case values::PaintKind::CurrentColor:
      return PaintChoice{false, current};
    case values::PaintKind::None:
    case values::PaintKind::Url:
      break;
  }
  return PaintChoice{};
}

// set_if would not do here, because target is itself optional: empty means no paint, which must
// stay distinct from an invalid value that changes nothing.
void set_paint(std::string_view text, const Rgba& current, std::optional<Rgba>& target) {
  if (const auto choice = paint_value(text, current)) {
    target = choice->none ? std::nullopt : std::optional(choice->color);
  }
}

// Both em and percentages refer to the parent's size: with a parent size of 12, 150% gives 18.
// Zero is kept, a negative size is rejected.
std::optional<double> font_size_value(std::string_view text, double parent_size,
                                      const Options& options) {
  if (const auto size = values::font_size_keyword(text, options.font_size, parent_size)) {
    return size;
  }
  const auto size = user_length(text, parent_size, parent_size, options);
  return size && *size >= 0 ? size : std::nullopt;
}

std::optional<double> spacing_value(std::string_view text, const StyleContext& context) {
  if (equals_ignoring_ascii_case(values::trim_whitespace(text), "normal")) {
    return 0.0;
  }
  // Parsed here only to look at the unit; user_length parses the text again. Since percentages are
  // refused, the percent base of 0 passed below has no effect.
  const auto length = values::parse_length(text);
  if (!length || length->unit == values::LengthUnit::Percent) {
    return std::nullopt;
  }
  // The element's own font size is final by now, because the font rules run before the spacing
  // rules.
  return user_length(text, context.style.font_size, 0, context.options);
}

// The target's type comes from the table's value type, so a table cannot be paired with a field of
// another type. An unknown keyword leaves the target as it was.
template <typename Table>
void set_keyword(const Table& table, std::string_view text,
                 typename Table::value_type::second_type& target) {
  if (const auto value = lookup_keyword(table, values::trim_whitespace(text))) {
    target = *value;
  }
}

template <typename T>
void set_if(const std::optional<T>& value, T& target) {
  if (value) {
    target = *value;
  }
}

constexpr std::array<std::pair<std::string_view, FillRule>, 2> kFillRules{{
    {"nonzero", FillRule::NonZero},
    {"evenodd", FillRule::EvenOdd},
}};
constexpr std::array<std::pair<std::string_view, LineCap>, 3> kLineCaps{{
    {"butt", LineCap::Butt},
    {"round", LineCap::Round},
    {"square", LineCap::Square},
}};
// miter-clip and arcs are drawn as a plain miter. Listing them makes them count as valid, so they
// replace an inherited round join instead of being ignored.
constexpr std::array<std::pair<std::string_view, LineJoin>, 5> kLineJoins{{
    {"miter", LineJoin::Miter},
    {"miter-clip", LineJoin::Miter},
    {"arcs", LineJoin::Miter},
    {"round", LineJoin::Round},
    {"bevel", LineJoin::Bevel},
}};
constexpr std::array<std::pair<std::string_view, TextAnchor>, 3> kAnchors{{
    {"start", TextAnchor::Start},
    {"middle", TextAnchor::Middle},
    {"end", TextAnchor::End},
}};
// collapse has the same effect as hidden.
constexpr std::array<std::pair<std::string_view, bool>, 3> kVisibilities{{
    {"visible", true},
    {"hidden", false},
    {"collapse", false},
}};
constexpr std::array<std::pair<std::string_view, bool>, 3> kKernings{{
    {"auto", true},
    {"normal", true},
    {"none", false},
}};

// The shorthand sets its parts together or not at all: an invalid size or family list leaves
// every part as it was.
void apply_font_shorthand(std::string_view text, StyleContext& context) {
  const auto font = values::parse_font_shorthand(text, context.parent.font_weight);
  if (!font) {
    return;
  }
  // Resolved before anything is assigned, since this is the last step that can fail.
  const auto size = font_size_value(font->size, context.parent.font_size, context.options);
  if (!size) {
    return;
  }
  context.style.font_style = font->style;
  context.style.font_weight = font->weight;
  context.style.font_stretch = font->stretch;
  context.style.font_size = *size;
  context.style.font_families = font->families;
}

// Plain function pointers suffice because the lambdas in the table capture nothing, which also
// lets the table be constexpr.
struct PropertyRule {
  Property property;
  // Receives trimmed text that is neither `inherit` nor `initial`; compute_style deals with those
  // first.
  void (*apply)(std::string_view value, StyleContext& context);
  // Takes the property's computed value from another style: the parent's for `inherit`, the
  // initial style's for `initial`.
  void (*copy_from)(ComputedStyle& style, const ComputedStyle& from);
};

// The member pointer is a template argument, so each instance has the exact signature of
// copy_from. Font needs its own lambda because it covers five fields.
template <auto Field>
void copy(ComputedStyle& style, const ComputedStyle& from) {
  style.*Field = from.*Field;
}

// One rule per computed property, in the order of css::Property, which is the order of applying.
constexpr std::array<PropertyRule, css::kComputedProperties> kRules{{
    {Property::Font, apply_font_shorthand,
     [](ComputedStyle& style, const ComputedStyle& from) {
       style.font_families = from.font_families;
       style.font_size = from.font_size;
       style.font_weight = from.font_weight;
       style.font_style = from.font_style;
       style.font_stretch = from.font_stretch;
     }},
    {Property::FontSize,
     [](std::string_view value, StyleContext& c) {
       // Relative to the parent, not to c.style, which the shorthand may just have changed: with a
       // parent size of 12, a shorthand size of 20px and a font-size of 2em give 24, not 40.
       set_if(font_size_value(value, c.parent.font_size, c.options), c.style.font_size);
     },
     copy<&ComputedStyle::font_size>},
    {Property::Color,
     [](std::string_view value, StyleContext& c) {
       // On color itself, currentColor means the inherited colour, hence the parent's and not the
       // one being computed.
       set_if(color_value(value, c.parent.color), c.style.color);
     },
     copy<&ComputedStyle::color>},
    {Property::Fill,
     [](std::string_view value, StyleContext& c) { set_paint(value, c.style.color, c.style.fill); },
     copy<&ComputedStyle::fill>},
    {Property::FillOpacity,
     [](std::string_view value, StyleContext& c) {
       set_if(alpha_value(value), c.style.fill_opacity);
     },
     copy<&ComputedStyle::fill_opacity>},
    {Property::FillRule,
     [](std::string_view value, StyleContext& c) {
       set_keyword(kFillRules, value, c.style.fill_rule);
     },
     copy<&ComputedStyle::fill_rule>},
    {Property::Stroke,
     [](std::string_view value, StyleContext& c) {
       // The Color rule has already run, so currentColor is the element's own final colour.
       set_paint(value, c.style.color, c.style.stroke);
     },
     copy<&ComputedStyle::stroke>},
    {Property::StrokeOpacity,
     [](std::string_view value, StyleContext& c) {
       set_if(alpha_value(value), c.style.stroke_opacity);
     },
     copy<&ComputedStyle::stroke_opacity>},
    {Property::StrokeWidth,
     [](std::string_view value, StyleContext& c) {
       const auto width = user_length(value, c.style.font_size, c.viewport.diagonal(), c.options);
       // Zero is stored, and stroke_of later turns it into no stroke; a negative width is ignored.
       if (width && *width >= 0) {
         c.style.stroke_width = *width;
       }
     },
     copy<&ComputedStyle::stroke_width>},
    {Property::StrokeLinecap,
     [](std::string_view value, StyleContext& c) {
       set_keyword(kLineCaps, value, c.style.line_cap);
     },
     copy<&ComputedStyle::line_cap>},
    {Property::StrokeLinejoin,
     [](std::string_view value, StyleContext& c) {
       set_keyword(kLineJoins, value, c.style.line_join);
     },
     copy<&ComputedStyle::line_join>},
    {Property::StrokeMiterlimit,
     [](std::string_view value, StyleContext& c) {
       const auto limit = values::parse_number(value);
       // A limit below 1 is ignored and the previous one stays.
       if (limit && *limit >= 1) {
         c.style.miter_limit = *limit;
       }
     },
     copy<&ComputedStyle::miter_limit>},
    {Property::StrokeDasharray,
     [](std::string_view value, StyleContext& c) {
       set_if(
           values::parse_dash_array(value, values::LengthContext{c.style.font_size, c.options.dpi,
                                                                 c.viewport.diagonal()}),
           c.style.dashes);
     },
     copy<&ComputedStyle::dashes>},
    {Property::StrokeDashoffset,
     [](std::string_view value, StyleContext& c) {
       // Unlike the width, a negative offset is accepted.
       set_if(user_length(value, c.style.font_size, c.viewport.diagonal(), c.options),
              c.style.dash_offset);
     },
     copy<&ComputedStyle::dash_offset>},
    {Property::FontFamily,
     [](std::string_view value, StyleContext& c) {
       set_if(values::parse_font_family(value), c.style.font_families);
     },
     copy<&ComputedStyle::font_families>},
    {Property::FontWeight,
     [](std::string_view value, StyleContext& c) {
       // The parent's weight is the base, even if the shorthand has already set another weight on
       // this element.
       set_if(values::parse_font_weight(value, c.parent.font_weight), c.style.font_weight);
     },
     copy<&ComputedStyle::font_weight>},
    {Property::FontStyle,
     [](std::string_view value, StyleContext& c) {
       set_if(values::parse_font_style(value), c.style.font_style);
     },
     copy<&ComputedStyle::font_style>},
    {Property::FontStretch,
     [](std::string_view value, StyleContext& c) {
       set_if(values::parse_font_stretch(value), c.style.font_stretch);
     },
     copy<&ComputedStyle::font_stretch>},
    {Property::LetterSpacing,
     [](std::string_view value, StyleContext& c) {
       set_if(spacing_value(value, c), c.style.letter_spacing);
     },
     copy<&ComputedStyle::letter_spacing>},
    {Property::WordSpacing,
     [](std::string_view value, StyleContext& c) {
       set_if(spacing_value(value, c), c.style.word_spacing);
     },
     copy<&ComputedStyle::word_spacing>},
    {Property::TextAnchor,
     [](std::string_view value, StyleContext& c) {
       set_keyword(kAnchors, value, c.style.text_anchor);
     },
     copy<&ComputedStyle::text_anchor>},
    {Property::FontKerning,
     [](std::string_view value, StyleContext& c) {
       set_keyword(kKernings, value, c.style.kerning);
     },
     copy<&ComputedStyle::kerning>},
    {Property::Visibility,
     [](std::string_view value, StyleContext& c) {
       set_keyword(kVisibilities, value, c.style.visible);
     },
     copy<&ComputedStyle::visible>},
    {Property::Display,
     [](std::string_view value, StyleContext& c) {
       // Only `none` hides the element; any other text, even an unknown keyword, leaves it
       // displayed.
       c.style.displayed = !equals_ignoring_ascii_case(values::trim_whitespace(value), "none");
     },
     copy<&ComputedStyle::displayed>},
    {Property::Opacity,
     [](std::string_view value, StyleContext& c) { set_if(alpha_value(value), c.style.opacity); },
     copy<&ComputedStyle::opacity>},
}};

// Also catches a forgotten rule: the array would end in a zeroed entry whose property is 0 rather
// than its index.
constexpr bool rules_in_property_order() {
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    if (static_cast<std::size_t>(kRules[i].property) != i) {
      return false;
    }
  }
  return true;
}
// Moving a rule can change results without any other error: lengths in em need the final
// font_size, and fill and stroke need the final color.
static_assert(rules_in_property_order(), "kRules is indexed by css::Property");

}  // namespace

// The base for percentages that belong to neither axis. A 100 by 100 viewport gives 100, and 300
// by 100 gives the root of 50000, about 223.6.
double Viewport::diagonal() const {
  return std::sqrt((width * width + height * height) / 2);
}

// Everything but the font size comes from the member initialisers of ComputedStyle, so changing
// one of those also changes what `initial` means.
ComputedStyle initial_style(const Options& options) {
  ComputedStyle style;
  style.font_size = options.font_size;
  return style;
}

ComputedStyle compute_style(const ComputedStyle& parent,
                            const std::vector<std::pair<std::string, std::string>>& declared,
                            const pugi::xml_node& element, const Viewport& viewport,
                            const Options& options) {
  // Copying the parent is the whole of inheritance: whatever no rule touches keeps the parent's
  // value.
  ComputedStyle style = parent;
  // These two are not inherited, so they are reset. A child of an undisplayed element therefore
  // computes as displayed; the flag speaks for this element alone.
  style.displayed = true;
  style.opacity = 1;
  if (const auto space = element.attribute("xml:space")) {
    // Any value other than `preserve` switches an inherited setting off; without the attribute it
    // is kept.
    style.preserve_space = std::string_view(space.value()) == "preserve";
  }
  // Presence decides, not content: an empty xml:lang clears the inherited language and still hides
  // a plain lang attribute.
  if (const auto lang = element.attribute("xml:lang")) {
    style.language = lang.value();
  } else if (const auto plain_lang = element.attribute("lang")) {
    style.language = plain_lang.value();
  }
  // The value declared for each computed property; should a name repeat, its first value.
  std::array<std::optional<std::string_view>, css::kComputedProperties> values_of;
  // The slots hold views into the strings of `declared`, which the caller keeps alive for the
  // whole call.
  for (const auto& [name, value] : declared) {
    const css::PropertyInfo* property = css::find_property(name);
    // Unknown names, and known ones that have no computed property, are skipped.
    if (property != nullptr && property->computed) {
      auto& slot = values_of[static_cast<std::size_t>(*property->computed)];
      if (!slot) {
        slot = value;
      }
    }
  }
  // Refers to the same `style` that copy_from writes to, so later rules also see values set
  // through `inherit` or `initial`.
  StyleContext context{style, parent, viewport, options};
  for (const PropertyRule& rule : kRules) {
    const auto& declared_value = values_of[static_cast<std::size_t>(rule.property)];
    if (!declared_value) {
      continue;
    }
    const std::string_view value = values::trim_whitespace(*declared_value);
    if (equals_ignoring_ascii_case(value, "inherit")) {
      // This works for properties that are not inherited too: `opacity: inherit` brings back the
      // parent's value that was reset above.
      rule.copy_from(style, parent);
    } else if (equals_ignoring_ascii_case(value, "initial")) {
      // For the font size this gives the size from the options, not the default in ComputedStyle.
      rule.copy_from(style, initial_style(options));
    } else {
      rule.apply(value, context);
    }
  }
  return style;
}

std::optional<Fill> fill_of(const ComputedStyle& style) {
  if (!style.fill) {
    return std::nullopt;
  }
  Rgba color = *style.fill;
  // alpha_value keeps the opacity within 0 to 1, so the product still fits a byte: 255 at 0.5 is
  // 127.5, rounded to 128. The element's own `opacity` is not included.
  color.alpha = static_cast<std::uint8_t>(std::lround(color.alpha * style.fill_opacity));
  return Fill{color, style.fill_rule};
}

std::optional<Stroke> stroke_of(const ComputedStyle& style) {
  // A stroke needs both a paint and a positive width.
  if (!style.stroke || style.stroke_width <= 0) {
    return std::nullopt;
  }
  Rgba color = *style.stroke;
  color.alpha = static_cast<std::uint8_t>(std::lround(color.alpha * style.stroke_opacity));
  return Stroke{
      color,        style.stroke_width, style.line_cap, style.line_join, style.miter_limit,
      style.dashes, style.dash_offset};
}

FontQuery font_query(const ComputedStyle& style, const Options& options) {
  static constexpr std::array<std::string_view, 13> kGenericFamilies{
      "serif",         "sans-serif",   "monospace",  "cursive", "fantasy", "system-ui", "ui-serif",
      "ui-sans-serif", "ui-monospace", "ui-rounded", "math",    "emoji",   "fangsong"};
  FontQuery query;
  for (const std::string& family : style.font_families) {
    const bool generic = std::any_of(
        kGenericFamilies.begin(), kGenericFamilies.end(),
        [&](std::string_view name) { return equals_ignoring_ascii_case(name, family); });
    // A generic name is replaced in its place, so the order of preference is kept; families
    // written after it still follow.
    query.families.push_back(generic ? options.font_family : family);
  }
  // Added even when a generic family has already put it in the list, so the list is never empty
  // and may name the default twice.
  query.families.push_back(options.font_family);
  query.weight = style.font_weight;
  query.stretch = style.font_stretch;
  query.style = style.font_style;
  return query;
}

}  // namespace svg_reader
