#include "document/source_document.hpp"

#include <string>

#include <svg_reader/svg_reader.hpp>

#include "document/element.hpp"
#include "error_location.hpp"

namespace svg_reader {
namespace {

void add_style_sheet(const pugi::xml_node& style, css::StyleSheet& sheet) {
  const std::string_view type = style.attribute("type").value();
  if (!type.empty() && type != "text/css") {
    return;
  }
  for (pugi::xml_node child = style.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      sheet.add(child.value());
    }
  }
}

}  // namespace

std::size_t offset_of(const pugi::xml_node& node) {
  const std::ptrdiff_t offset = node.offset_debug();
  // pugixml points at the name; the tag starts one byte before it.
  return offset > 0 ? static_cast<std::size_t>(offset - 1) : 0;
}

std::variant<SourceDocument, Error> index_document(std::string_view source,
                                                   const pugi::xml_node& root) {
  SourceDocument document{source, root, {}, {}};
  std::size_t depth = 1;
  pugi::xml_node node = root;
  while (true) {
    if (node.type() == pugi::node_element) {
      if (depth > MAX_NESTING) {
        return error_at(
            source, offset_of(node),
            "elements are nested more than " + std::to_string(MAX_NESTING) + " levels deep");
      }
      const std::string_view id = node.attribute("id").value();
      if (!id.empty()) {
        document.ids.emplace(id, node);
      }
      if (element_kind(node) == ElementKind::Style) {
        add_style_sheet(node, document.sheet);
      }
    }
    if (node.first_child()) {
      node = node.first_child();
      ++depth;
      continue;
    }
    while (node != root && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (node == root) {
      return document;
    }
    node = node.next_sibling();
  }
}

}  // namespace svg_reader
