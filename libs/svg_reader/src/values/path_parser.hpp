#pragma once
// The d attribute (SVG 2 §9.3.9 path data grammar).

#include <optional>
#include <string_view>

#include "svg_reader/path.hpp"

namespace svg_reader::values {

// Absolute segments with arcs turned into cubics. Relative commands, implicit repetition
// ("M 0 0 10 10" draws a line) and compact numbers ("M.5.5") are read as SVG 2 allows. At an error
// the path keeps the segments before the failing command (SVG 2 §9.5.4); nullopt when the error
// leaves no segment at all. An empty or blank text is an empty path.
[[nodiscard]] std::optional<PathData> parse_path_data(std::string_view text);

}  // namespace svg_reader::values
