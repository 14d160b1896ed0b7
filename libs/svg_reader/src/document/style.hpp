#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <svg_reader/font_database.hpp>
#include <svg_reader/options.hpp>
#include <svg_reader/tree.hpp>

namespace pugi {
class xml_node;
}

namespace svg_reader {

enum class TextAnchor { Start, Middle, End };

/// The size of the nearest viewport, against which percentages are taken.
struct Viewport {
  double width = 100;
  double height = 100;
  [[nodiscard]] double diagonal() const;
};

/// The properties of one element after the cascade and inheritance, with every length already in
/// user units and currentColor resolved.
struct ComputedStyle {
  // Inherited properties.
  std::optional<Rgba> fill = Rgba{};
  double fill_opacity = 1;
  FillRule fill_rule = FillRule::NonZero;
  std::optional<Rgba> stroke;
  double stroke_opacity = 1;
  double stroke_width = 1;
  LineCap line_cap = LineCap::Butt;
  LineJoin line_join = LineJoin::Miter;
  double miter_limit = 4;
  std::vector<double> dashes;
  double dash_offset = 0;
  Rgba color;
  std::vector<std::string> font_families;  // as written; empty: the default family
  double font_size = 12;
  int font_weight = 400;
  FontStyle font_style = FontStyle::Normal;
  int font_stretch = 5;
  double letter_spacing = 0;
  double word_spacing = 0;
  TextAnchor text_anchor = TextAnchor::Start;
  bool kerning = true;
  bool visible = true;
  bool preserve_space = false;  // xml:space="preserve"
  std::string language;         // xml:lang; empty: the options' first language

  // Properties that are not inherited.
  bool displayed = true;
  double opacity = 1;
};

/// The style of the root element's parent: initial values and the options' font size.
[[nodiscard]] ComputedStyle initial_style(const Options& options);

/// The style of `element`, from its cascaded declarations (property name and winning value) and
/// its parent's style. Invalid values are ignored, as CSS ignores an invalid declaration.
[[nodiscard]] ComputedStyle compute_style(
    const ComputedStyle& parent, const std::vector<std::pair<std::string, std::string>>& declared,
    const pugi::xml_node& element, const Viewport& viewport, const Options& options);

/// The fill and stroke that a shape or glyph run is painted with, opacities folded into alpha.
[[nodiscard]] std::optional<Fill> fill_of(const ComputedStyle& style);
[[nodiscard]] std::optional<Stroke> stroke_of(const ComputedStyle& style);

/// The font query for text set in `style`: generic families resolve to the default family,
/// which also ends the list.
[[nodiscard]] FontQuery font_query(const ComputedStyle& style, const Options& options);

}  // namespace svg_reader
