#pragma once

#include <string_view>
#include <unordered_map>
#include <variant>

#include <pugixml.hpp>

#include <svg_reader/error.hpp>

#include "css/stylesheet.hpp"

namespace svg_reader {

/// A loaded XML document with what one pass over it found: the elements by id (the first of
/// equal ids wins) and the rules of every style element.
struct SourceDocument {
  std::string_view source;
  pugi::xml_node root;
  std::unordered_map<std::string_view, pugi::xml_node> ids;
  css::StyleSheet sheet;
};

/// Makes that pass without recursion; an element nested deeper than MAX_NESTING is an error.
[[nodiscard]] std::variant<SourceDocument, Error> index_document(std::string_view source,
                                                                 const pugi::xml_node& root);

/// The byte offset in `source` at which `node` starts, for error messages.
[[nodiscard]] std::size_t offset_of(const pugi::xml_node& node);

}  // namespace svg_reader
