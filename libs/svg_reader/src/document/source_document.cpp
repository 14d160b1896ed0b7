#include "document/source_document.hpp"

#include <string>

#include <svg_reader/svg_reader.hpp>

#include "document/element.hpp"
#include "error_location.hpp"

namespace svg_reader {
namespace {

// `text` must be the pointer pugixml returned, not a copy, because the lookup goes by address.
void add_character_data(const char* text, bool css, SourceDocument& document) {
  const SetAsideText* set_aside = document.xml.set_aside_at(text);
  document.set_aside_found += set_aside != nullptr ? 1 : 0;
  if (!css) {
    return;
  }
  if (set_aside == nullptr) {
    document.sheet.add(text);
  } else if (set_aside->sheet != nullptr) {
    document.sheet.add(*set_aside->sheet);
  } else {
    document.sheet.add(set_aside->text);
  }
}

void add_style_sheet(const pugi::xml_node& style, SourceDocument& document) {
  const std::string_view type = style.attribute("type").value();
  const bool css = type.empty() || type == "text/css";
  // The parse keeps the leading character data as the element's value; it comes before any
  // child node.
  if (*style.value() != '\0') {
    add_character_data(style.value(), css, document);
  }
  for (pugi::xml_node child = style.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata) {
      add_character_data(child.value(), css, document);
    } else if (child.type() == pugi::node_cdata && css) {
      // No lookup here: set-aside text directly follows a style tag and stops at the first '<', so
      // it cannot begin a CDATA section.
      document.sheet.add(child.value());
    }
  }
}

}  // namespace

std::size_t offset_of(const XmlSource& xml, const pugi::xml_node& node) {
  const std::ptrdiff_t offset = node.offset_debug();
  // pugixml points at the name; the tag starts one byte before it.
  return offset > 0 ? xml.source_offset(static_cast<std::size_t>(offset)) - 1 : 0;
}

std::size_t offset_of(const SourceDocument& document, const pugi::xml_node& node) {
  return offset_of(document.xml, node);
}

std::variant<SourceDocument, Error> index_document(const XmlSource& xml,
                                                   const pugi::xml_node& root) {
  SourceDocument document{xml, xml.source(), root, {}, {}};
  std::size_t depth = 1;
  pugi::xml_node node = root;
  while (true) {
    if (node.type() == pugi::node_element) {
      if (depth > MAX_NESTING) {
        return error_at(
            document.source, offset_of(document, node),
            "elements are nested more than " + std::to_string(MAX_NESTING) + " levels deep");
      }
      const std::string_view id = node.attribute("id").value();
      if (!id.empty()) {
        // emplace leaves an existing entry alone, which keeps the first of equal ids.
        document.ids.emplace(id, node);
      }
      if (element_kind(node) == ElementKind::Style) {
        add_style_sheet(node, document);
      }
    }
    if (node.first_child()) {
      node = node.first_child();
      ++depth;
      continue;
    }
    // Climbs to the nearest ancestor with a sibling left; testing for root first keeps the walk
    // out of root's own siblings.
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
