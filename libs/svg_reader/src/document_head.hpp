#pragma once

#include <vector>

#include <svg_reader/document_head.hpp>

#include "css/stylesheet.hpp"
#include "document/xml_source.hpp"

namespace svg_reader {

/// The head's scan, its set-aside sheets already read as CSS (each SetAsideText points at its
/// own).
struct DocumentHead::Read {
  HeadScan scan;
  std::vector<css::StyleSheet> sheets;
};

}  // namespace svg_reader
