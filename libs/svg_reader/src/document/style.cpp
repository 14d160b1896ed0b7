#include "document/style.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "values/color.hpp"
#include "values/keyword.hpp"
#include "values/length.hpp"
#include "values/number.hpp"

namespace svg_reader {
namespace {

using values::equals_ignoring_ascii_case;
using values::lookup_keyword;

struct StyleContext {
  ComputedStyle& style;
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
  return values::fits_float(value) ? std::optional(value) : std::nullopt;
}

/// A number or a percentage, clamped to [0, 1] (CSS Color 4 §3.2 alpha-value).
std::optional<double> alpha_value(std::string_view text) {
  const auto length = values::parse_length(text);
  if (!length ||
      (length->unit != values::LengthUnit::None && length->unit != values::LengthUnit::Percent)) {
    return std::nullopt;
  }
  const double value =
      length->unit == values::LengthUnit::Percent ? length->value / 100 : length->value;
  return std::clamp(value, 0.0, 1.0);
}

Rgba rgba(const values::Color& color) {
  return Rgba{color.r, color.g, color.b, color.a};
}

std::optional<Rgba> color_value(std::string_view text, const Rgba& current) {
  if (equals_ignoring_ascii_case(values::trim_whitespace(text), "currentColor")) {
    return current;
  }
  const auto color = values::parse_color(text);
  return color ? std::optional(rgba(*color)) : std::nullopt;
}

/// What a fill or stroke value paints with: a colour, or nothing when `none` is set.
struct PaintChoice {
  bool none = true;
  Rgba color;
};

/// Paint servers are not supported, so a url() paints with its fallback, or not at all.
std::optional<PaintChoice> paint_value(std::string_view text, const Rgba& current) {
  const auto paint = values::parse_paint(text);
  if (!paint) {
    return std::nullopt;
  }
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

void set_paint(std::string_view text, const Rgba& current, std::optional<Rgba>& target) {
  if (const auto choice = paint_value(text, current)) {
    target = choice->none ? std::nullopt : std::optional(choice->color);
  }
}

/// CSS Fonts 3 §3.1 font-family: comma-separated quoted strings or sequences of identifiers.
std::optional<std::vector<std::string>> family_list(std::string_view text) {
  std::vector<std::string> families;
  while (true) {
    values::skip_whitespace(text);
    std::string family;
    if (!text.empty() && (text.front() == '"' || text.front() == '\'')) {
      const char quote = text.front();
      const auto close = text.find(quote, 1);
      if (close == std::string_view::npos) {
        return std::nullopt;
      }
      family = std::string(text.substr(1, close - 1));
      text.remove_prefix(close + 1);
      values::skip_whitespace(text);
    } else {
      const auto comma = text.find(',');
      const auto item = values::trim_whitespace(text.substr(0, comma));
      // Identifiers separated by white space form one name, with single spaces between them.
      bool in_space = false;
      for (const char c : item) {
        if (values::is_whitespace(c)) {
          in_space = true;
          continue;
        }
        if (in_space) {
          family += ' ';
          in_space = false;
        }
        family += c;
      }
      text.remove_prefix(comma == std::string_view::npos ? text.size() : comma);
    }
    if (family.empty()) {
      return std::nullopt;
    }
    families.push_back(std::move(family));
    if (text.empty()) {
      return families;
    }
    if (text.front() != ',') {
      return std::nullopt;
    }
    text.remove_prefix(1);
  }
}

std::optional<double> font_size_value(std::string_view text, double parent_size,
                                      const Options& options) {
  if (const auto size = values::font_size_keyword(text, options.font_size, parent_size)) {
    return size;
  }
  const auto size = user_length(text, parent_size, parent_size, options);
  return size && *size >= 0 ? size : std::nullopt;
}

std::optional<int> font_weight_value(std::string_view text, int parent_weight) {
  text = values::trim_whitespace(text);
  if (equals_ignoring_ascii_case(text, "normal")) {
    return 400;
  }
  if (equals_ignoring_ascii_case(text, "bold")) {
    return 700;
  }
  // CSS Fonts 4 §2.2 relative weights.
  if (equals_ignoring_ascii_case(text, "bolder")) {
    return parent_weight < 350 ? 400 : parent_weight < 550 ? 700 : 900;
  }
  if (equals_ignoring_ascii_case(text, "lighter")) {
    return parent_weight < 100   ? parent_weight
           : parent_weight < 550 ? 100
           : parent_weight < 750 ? 400
                                 : 700;
  }
  const auto number = values::parse_number(text);
  if (!number || *number < 1 || *number > 1000) {
    return std::nullopt;
  }
  return static_cast<int>(std::lround(*number));
}

std::optional<FontStyle> font_style_value(std::string_view text) {
  text = values::trim_whitespace(text);
  if (equals_ignoring_ascii_case(text, "normal")) {
    return FontStyle::Normal;
  }
  if (equals_ignoring_ascii_case(text, "italic")) {
    return FontStyle::Italic;
  }
  // "oblique" may carry an angle, which face selection does not use.
  if (text.size() >= 7 && equals_ignoring_ascii_case(text.substr(0, 7), "oblique")) {
    return FontStyle::Oblique;
  }
  return std::nullopt;
}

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

std::optional<int> font_stretch_value(std::string_view text) {
  text = values::trim_whitespace(text);
  if (const auto stretch = lookup_keyword(kStretches, text)) {
    return stretch;
  }
  const auto length = values::parse_length(text);
  if (!length || length->unit != values::LengthUnit::Percent || length->value < 0) {
    return std::nullopt;
  }
  // CSS Fonts 4 §2.3 keyword percentages, nearest one.
  static constexpr std::array<double, 9> kPercents{50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
  const auto nearest =
      std::min_element(kPercents.begin(), kPercents.end(), [&](double l, double r) {
        return std::fabs(l - length->value) < std::fabs(r - length->value);
      });
  return static_cast<int>(nearest - kPercents.begin()) + 1;
}

std::optional<double> spacing_value(std::string_view text, const StyleContext& context) {
  if (equals_ignoring_ascii_case(values::trim_whitespace(text), "normal")) {
    return 0.0;
  }
  const auto length = values::parse_length(text);
  if (!length || length->unit == values::LengthUnit::Percent) {
    return std::nullopt;
  }
  return user_length(text, context.style.font_size, 0, context.options);
}

std::optional<std::vector<double>> dash_list(std::string_view text, const StyleContext& context) {
  if (equals_ignoring_ascii_case(values::trim_whitespace(text), "none")) {
    return std::vector<double>{};
  }
  const auto lengths = values::parse_length_list(text);
  if (!lengths || lengths->empty()) {
    return std::nullopt;
  }
  std::vector<double> dashes;
  double total = 0;
  for (const auto& length : *lengths) {
    const double value = values::to_user_units(
        length, values::LengthContext{context.style.font_size, context.options.dpi,
                                      context.viewport.diagonal()});
    if (!values::fits_float(value) || value < 0) {
      return std::nullopt;
    }
    dashes.push_back(value);
    total += value;
  }
  if (total <= 0) {
    return std::vector<double>{};
  }
  if (dashes.size() % 2 == 1) {
    // SVG 2 §13.5.5: an odd list is repeated to make it even.
    const auto once = dashes;
    dashes.insert(dashes.end(), once.begin(), once.end());
  }
  return dashes;
}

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

/// CSS Fonts 3 §3.7 font shorthand: [style || weight || stretch || variant]? size[/line-height]
/// family. The parts left out go back to their initial values.
void apply_font_shorthand(std::string_view text, StyleContext& context) {
  ComputedStyle result = context.style;
  result.font_style = FontStyle::Normal;
  result.font_weight = 400;
  result.font_stretch = 5;
  text = values::trim_whitespace(text);
  while (!text.empty()) {
    std::size_t end = 0;
    while (end < text.size() && !values::is_whitespace(text[end])) {
      ++end;
    }
    const std::string_view word = text.substr(0, end);
    if (equals_ignoring_ascii_case(word, "normal") ||
        equals_ignoring_ascii_case(word, "small-caps")) {
      // nothing to set
    } else if (const auto style = font_style_value(word)) {
      result.font_style = *style;
    } else if (const auto weight = font_weight_value(word, context.parent.font_weight)) {
      result.font_weight = *weight;
    } else if (const auto stretch = lookup_keyword(kStretches, word)) {
      result.font_stretch = *stretch;
    } else {
      break;
    }
    text = values::trim_whitespace(text.substr(end));
  }
  // size, then an optional line height, then the family list
  std::size_t size_end = 0;
  while (size_end < text.size() && !values::is_whitespace(text[size_end]) &&
         text[size_end] != '/') {
    ++size_end;
  }
  const auto size =
      font_size_value(text.substr(0, size_end), context.parent.font_size, context.options);
  if (!size) {
    return;
  }
  text = values::trim_whitespace(text.substr(size_end));
  if (!text.empty() && text.front() == '/') {
    text = values::trim_whitespace(text.substr(1));
    std::size_t height_end = 0;
    while (height_end < text.size() && !values::is_whitespace(text[height_end])) {
      ++height_end;
    }
    text = values::trim_whitespace(text.substr(height_end));
  }
  const auto families = family_list(text);
  if (!families) {
    return;
  }
  result.font_size = *size;
  result.font_families = *families;
  context.style = std::move(result);
}

struct PropertyRule {
  std::string_view name;
  void (*apply)(std::string_view value, StyleContext& context);
  void (*inherit)(ComputedStyle& style, const ComputedStyle& from);
};

template <auto Field>
void copy(ComputedStyle& style, const ComputedStyle& from) {
  style.*Field = from.*Field;
}

// Properties whose value others depend on (font-size for em lengths, color for currentColor) come
// first; the rest in any order.
const std::array<PropertyRule, 25> kProperties{{
    {"font", apply_font_shorthand,
     [](ComputedStyle& style, const ComputedStyle& from) {
       style.font_families = from.font_families;
       style.font_size = from.font_size;
       style.font_weight = from.font_weight;
       style.font_style = from.font_style;
       style.font_stretch = from.font_stretch;
     }},
    {"font-size",
     [](std::string_view value, StyleContext& c) {
       set_if(font_size_value(value, c.parent.font_size, c.options), c.style.font_size);
     },
     copy<&ComputedStyle::font_size>},
    {"color",
     [](std::string_view value, StyleContext& c) {
       set_if(color_value(value, c.parent.color), c.style.color);
     },
     copy<&ComputedStyle::color>},
    {"fill",
     [](std::string_view value, StyleContext& c) { set_paint(value, c.style.color, c.style.fill); },
     copy<&ComputedStyle::fill>},
    {"fill-opacity",
     [](std::string_view value, StyleContext& c) {
       set_if(alpha_value(value), c.style.fill_opacity);
     },
     copy<&ComputedStyle::fill_opacity>},
    {"fill-rule",
     [](std::string_view value, StyleContext& c) {
       set_keyword(kFillRules, value, c.style.fill_rule);
     },
     copy<&ComputedStyle::fill_rule>},
    {"stroke",
     [](std::string_view value, StyleContext& c) {
       set_paint(value, c.style.color, c.style.stroke);
     },
     copy<&ComputedStyle::stroke>},
    {"stroke-opacity",
     [](std::string_view value, StyleContext& c) {
       set_if(alpha_value(value), c.style.stroke_opacity);
     },
     copy<&ComputedStyle::stroke_opacity>},
    {"stroke-width",
     [](std::string_view value, StyleContext& c) {
       const auto width = user_length(value, c.style.font_size, c.viewport.diagonal(), c.options);
       if (width && *width >= 0) {
         c.style.stroke_width = *width;
       }
     },
     copy<&ComputedStyle::stroke_width>},
    {"stroke-linecap",
     [](std::string_view value, StyleContext& c) {
       set_keyword(kLineCaps, value, c.style.line_cap);
     },
     copy<&ComputedStyle::line_cap>},
    {"stroke-linejoin",
     [](std::string_view value, StyleContext& c) {
       set_keyword(kLineJoins, value, c.style.line_join);
     },
     copy<&ComputedStyle::line_join>},
    {"stroke-miterlimit",
     [](std::string_view value, StyleContext& c) {
       const auto limit = values::parse_number(value);
       if (limit && *limit >= 1) {
         c.style.miter_limit = *limit;
       }
     },
     copy<&ComputedStyle::miter_limit>},
    {"stroke-dasharray",
     [](std::string_view value, StyleContext& c) { set_if(dash_list(value, c), c.style.dashes); },
     copy<&ComputedStyle::dashes>},
    {"stroke-dashoffset",
     [](std::string_view value, StyleContext& c) {
       set_if(user_length(value, c.style.font_size, c.viewport.diagonal(), c.options),
              c.style.dash_offset);
     },
     copy<&ComputedStyle::dash_offset>},
    {"font-family",
     [](std::string_view value, StyleContext& c) {
       set_if(family_list(value), c.style.font_families);
     },
     copy<&ComputedStyle::font_families>},
    {"font-weight",
     [](std::string_view value, StyleContext& c) {
       set_if(font_weight_value(value, c.parent.font_weight), c.style.font_weight);
     },
     copy<&ComputedStyle::font_weight>},
    {"font-style",
     [](std::string_view value, StyleContext& c) {
       set_if(font_style_value(value), c.style.font_style);
     },
     copy<&ComputedStyle::font_style>},
    {"font-stretch",
     [](std::string_view value, StyleContext& c) {
       set_if(font_stretch_value(value), c.style.font_stretch);
     },
     copy<&ComputedStyle::font_stretch>},
    {"letter-spacing",
     [](std::string_view value, StyleContext& c) {
       set_if(spacing_value(value, c), c.style.letter_spacing);
     },
     copy<&ComputedStyle::letter_spacing>},
    {"word-spacing",
     [](std::string_view value, StyleContext& c) {
       set_if(spacing_value(value, c), c.style.word_spacing);
     },
     copy<&ComputedStyle::word_spacing>},
    {"text-anchor",
     [](std::string_view value, StyleContext& c) {
       set_keyword(kAnchors, value, c.style.text_anchor);
     },
     copy<&ComputedStyle::text_anchor>},
    {"font-kerning",
     [](std::string_view value, StyleContext& c) {
       set_keyword(kKernings, value, c.style.kerning);
     },
     copy<&ComputedStyle::kerning>},
    {"visibility",
     [](std::string_view value, StyleContext& c) {
       set_keyword(kVisibilities, value, c.style.visible);
     },
     copy<&ComputedStyle::visible>},
    {"display",
     [](std::string_view value, StyleContext& c) {
       c.style.displayed = !equals_ignoring_ascii_case(values::trim_whitespace(value), "none");
     },
     copy<&ComputedStyle::displayed>},
    {"opacity",
     [](std::string_view value, StyleContext& c) { set_if(alpha_value(value), c.style.opacity); },
     copy<&ComputedStyle::opacity>},
}};

}  // namespace

double Viewport::diagonal() const {
  return std::sqrt((width * width + height * height) / 2);
}

ComputedStyle initial_style(const Options& options) {
  ComputedStyle style;
  style.font_size = options.font_size;
  return style;
}

ComputedStyle compute_style(const ComputedStyle& parent,
                            const std::vector<std::pair<std::string, std::string>>& declared,
                            const pugi::xml_node& element, const Viewport& viewport,
                            const Options& options) {
  ComputedStyle style = parent;
  style.displayed = true;
  style.opacity = 1;
  if (const auto space = element.attribute("xml:space")) {
    style.preserve_space = std::string_view(space.value()) == "preserve";
  }
  if (const auto lang = element.attribute("xml:lang")) {
    style.language = lang.value();
  } else if (const auto plain_lang = element.attribute("lang")) {
    style.language = plain_lang.value();
  }
  StyleContext context{style, parent, viewport, options};
  for (const PropertyRule& rule : kProperties) {
    const auto found = std::find_if(declared.begin(), declared.end(), [&](const auto& declaration) {
      return declaration.first == rule.name;
    });
    if (found == declared.end()) {
      continue;
    }
    const std::string_view value = values::trim_whitespace(found->second);
    if (equals_ignoring_ascii_case(value, "inherit")) {
      rule.inherit(style, parent);
    } else if (equals_ignoring_ascii_case(value, "initial")) {
      rule.inherit(style, initial_style(options));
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
  color.alpha = static_cast<std::uint8_t>(std::lround(color.alpha * style.fill_opacity));
  return Fill{color, style.fill_rule};
}

std::optional<Stroke> stroke_of(const ComputedStyle& style) {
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
    query.families.push_back(generic ? options.font_family : family);
  }
  query.families.push_back(options.font_family);
  query.weight = style.font_weight;
  query.stretch = style.font_stretch;
  query.style = style.font_style;
  return query;
}

}  // namespace svg_reader
