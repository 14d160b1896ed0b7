/*
 * Decides what an XML element is and where its link points. A qualified name is split at its first
 * colon, the prefix is resolved through the xmlns attributes of the element and its ancestors, and
 * the remaining name is looked up in a fixed table.
 */
#include "document/element.hpp"

#include <pugixml.hpp>

#include <array>
#include <string>
#include <utility>

namespace svg_reader {
namespace {

// The size is written out and must change with the entries. Names are matched case-sensitively.
constexpr std::array<std::pair<std::string_view, ElementKind>, 17> kElements{{
    {"svg", ElementKind::Svg},
    {"g", ElementKind::G},
    {"a", ElementKind::A},
    {"defs", ElementKind::Defs},
    {"symbol", ElementKind::Symbol},
    {"use", ElementKind::Use},
    {"style", ElementKind::Style},
    {"rect", ElementKind::Rect},
    {"circle", ElementKind::Circle},
    {"ellipse", ElementKind::Ellipse},
    {"line", ElementKind::Line},
    {"polyline", ElementKind::Polyline},
    {"polygon", ElementKind::Polygon},
    {"path", ElementKind::Path},
    {"image", ElementKind::Image},
    {"text", ElementKind::Text},
    {"tspan", ElementKind::Tspan},
}};

// The nearest declaration decides, even when it binds the prefix to another namespace. A prefix
// that is not declared at all is not SVG.
bool prefix_is_svg(const pugi::xml_node& element, std::string_view prefix) {
  const std::string attribute = "xmlns:" + std::string(prefix);
  for (pugi::xml_node node = element; node.type() == pugi::node_element; node = node.parent()) {
    if (const auto binding = node.attribute(attribute.c_str())) {
      return binding.value() == SVG_NAMESPACE;
    }
  }
  return false;
}

}  // namespace

ElementKind element_kind(const pugi::xml_node& element) {
  std::string_view name = element.name();
  // For "svg:rect" the prefix is "svg" and the name looked up is "rect".
  if (const auto colon = name.find(':'); colon != std::string_view::npos) {
    if (!prefix_is_svg(element, name.substr(0, colon))) {
      return ElementKind::Other;
    }
    name.remove_prefix(colon + 1);
  }
  for (const auto& [element_name, kind] : kElements) {
    if (element_name == name) {
      return kind;
    }
  }
  return ElementKind::Other;
}

// An empty href still wins over xlink:href. The view points into the XML document and must not
// outlive it.
std::string_view href_of(const pugi::xml_node& element) {
  if (const auto plain = element.attribute("href")) {
    return plain.value();
  }
  return element.attribute("xlink:href").value();
}

}  // namespace svg_reader
