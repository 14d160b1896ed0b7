#include <optional>
#include <string>

#include <svg_reader/svg_reader.hpp>

#include "document/builder.hpp"
#include "document/element.hpp"
#include "document/source_document.hpp"
#include "document/xml_source.hpp"
#include "document_head.hpp"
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

// Nothing unless the document after `head` reads cleanly: any error, and any doubt about a
// set-aside sheet, is left to the whole document's parse, which alone knows where it is.
std::optional<Tree> parse_after(const DocumentHead& head, std::string_view rest,
                                const Options& options) {
  XmlSource xml;
  if (!xml.load_after(head.read().scan, rest)) {
    return std::nullopt;
  }
  const pugi::xml_node root = xml.xml().document_element();
  if (element_kind(root) != ElementKind::Svg) {
    return std::nullopt;
  }
  auto indexed = index_document(xml, root);
  const auto* index = std::get_if<SourceDocument>(&indexed);
  if (index == nullptr || index->set_aside_found != xml.set_aside().size()) {
    return std::nullopt;
  }
  auto built = build_tree(*index, options);
  if (auto* tree = std::get_if<Tree>(&built)) {
    return std::move(*tree);
  }
  return std::nullopt;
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

std::variant<Tree, Error> parse(const DocumentHead& head, std::string_view rest,
                                const Options& options) {
  if (auto tree = parse_after(head, rest, options)) {
    return std::move(*tree);
  }
  std::string whole;
  whole.reserve(head.text().size() + rest.size());
  whole.append(head.text());
  whole.append(rest);
  return parse(whole, options);
}

}  // namespace svg_reader
