#pragma once

#include <string_view>

namespace pugi {
class xml_node;
}

namespace svg_reader {

enum class ElementKind {
  Svg,
  G,
  A,
  Defs,
  Symbol,
  Use,
  Style,
  Rect,
  Circle,
  Ellipse,
  Line,
  Polyline,
  Polygon,
  Path,
  Image,
  Text,
  Tspan,
  Other,  // not an SVG element this reader draws: ignored with its content
};

inline constexpr std::string_view SVG_NAMESPACE = "http://www.w3.org/2000/svg";

/// What an element is. Unprefixed names are taken as SVG names (a document without xmlns is
/// read leniently); a prefixed name counts only when its prefix is bound to the SVG namespace.
[[nodiscard]] ElementKind element_kind(const pugi::xml_node& element);

/// The element's href: the plain attribute wins over xlink:href, as SVG 2 §16.1.4 says.
[[nodiscard]] std::string_view href_of(const pugi::xml_node& element);

}  // namespace svg_reader
