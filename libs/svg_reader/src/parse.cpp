#include <optional>
#include <string>

#include <svg_reader/svg_reader.hpp>

#include "document/builder.hpp"
#include "document/element.hpp"
#include "document/source_document.hpp"
#include "document/xml_source.hpp"
#include "error_location.hpp"
#include "parse_with.hpp"

namespace svg_reader {
namespace {

// Nothing when a set-aside style sheet did not turn out to be the text of a style element, so
// that the result would not be what the whole source gives.
std::optional<std::variant<Tree, Error>> parse_source(std::string_view document,
                                                      const Options& options, Scan scan) {
  XmlSource xml;
  if (auto error = xml.load(document, scan)) {
    return *error;
  }
  const bool checked = xml.set_aside().empty();
  const pugi::xml_node root = xml.xml().document_element();
  if (element_kind(root) != ElementKind::Svg) {
    if (!checked) {
      return std::nullopt;
    }
    return error_at(document, offset_of(xml, root),
                    "the root element is <" + std::string(root.name()) + ">, not <svg>");
  }
  auto indexed = index_document(xml, root);
  const auto* index = std::get_if<SourceDocument>(&indexed);
  if (!checked && (index == nullptr || index->set_aside_found != xml.set_aside().size())) {
    return std::nullopt;
  }
  if (index == nullptr) {
    return std::get<Error>(indexed);
  }
  return build_tree(*index, options);
}

}  // namespace

std::variant<Tree, Error> parse_with(std::string_view document, const Options& options, Scan scan) {
  if (auto result = parse_source(document, options, scan)) {
    return std::move(*result);
  }
  return std::move(*parse_source(document, options, Scan::Whole));
}

std::variant<Tree, Error> parse(std::string_view document, const Options& options) {
  return parse_with(document, options, Scan::SetAsideStyleSheets);
}

}  // namespace svg_reader
