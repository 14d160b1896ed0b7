#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <variant>

#include <pugixml.hpp>

#include <svg_reader/error.hpp>

#include "css/stylesheet.hpp"
#include "document/xml_source.hpp"

namespace svg_reader {

/// A loaded XML document with what one pass over it found: the elements by id (the first of
/// equal ids wins), the rules of every style element, and how many of the set-aside style sheets
/// turned up where they were expected (as the text of a style element).
struct SourceDocument {
  const XmlSource& xml;
  std::string_view source;
  pugi::xml_node root;
  std::unordered_map<std::string_view, pugi::xml_node> ids;
  css::StyleSheet sheet;
  std::size_t set_aside_found = 0;
};

/// Makes that pass without recursion; an element nested deeper than MAX_NESTING is an error.
[[nodiscard]] std::variant<SourceDocument, Error> index_document(const XmlSource& xml,
                                                                 const pugi::xml_node& root);

/// The byte offset in the source at which `node` starts, for error messages.
[[nodiscard]] std::size_t offset_of(const XmlSource& xml, const pugi::xml_node& node);
[[nodiscard]] std::size_t offset_of(const SourceDocument& document, const pugi::xml_node& node);

}  // namespace svg_reader
