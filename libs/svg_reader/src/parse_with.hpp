#pragma once

#include <string_view>
#include <variant>

#include <svg_reader/svg_reader.hpp>

#include "document/xml_source.hpp"

namespace svg_reader {

/// What `parse` does, with the way the XML is scanned chosen; both ways give the same result.
[[nodiscard]] std::variant<Tree, Error> parse_with(std::string_view document,
                                                   const Options& options, Scan scan);

}  // namespace svg_reader
