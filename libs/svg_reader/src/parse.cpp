#include <pugixml.hpp>

#include <string>

#include <svg_reader/svg_reader.hpp>

#include "document/builder.hpp"
#include "document/element.hpp"
#include "document/source_document.hpp"
#include "error_location.hpp"

namespace svg_reader {

std::variant<Tree, Error> parse(std::string_view document, const Options& options) {
  pugi::xml_document xml;
  // pugixml copies the bytes once and parses the copy in place; white-space-only character data
  // is kept because it counts inside text elements.
  const pugi::xml_parse_result result =
      xml.load_buffer(document.data(), document.size(), pugi::parse_default | pugi::parse_ws_pcdata,
                      pugi::encoding_utf8);
  if (!result) {
    return error_at(document, static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)),
                    std::string("malformed XML: ") + result.description());
  }
  const pugi::xml_node root = xml.document_element();
  if (element_kind(root) != ElementKind::Svg) {
    return error_at(document, offset_of(root),
                    "the root element is <" + std::string(root.name()) + ">, not <svg>");
  }
  auto indexed = index_document(document, root);
  if (const Error* error = std::get_if<Error>(&indexed)) {
    return *error;
  }
  return build_tree(std::get<SourceDocument>(indexed), options);
}

}  // namespace svg_reader
