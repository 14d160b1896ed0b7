#pragma once
// The transform attribute (SVG 1.1 §7.6 transform-list, read as leniently as SVG 2 §8.5 allows:
// white space between a function name and its parenthesis, "none" for the identity).

#include <optional>
#include <string_view>

#include "svg_reader/transform.hpp"

namespace svg_reader::values {

// The product of the listed transforms, leftmost outermost. An empty list is the identity; any
// syntax error, wrong argument count, non-finite step or product beyond the float range gives
// nullopt.
[[nodiscard]] std::optional<Transform> parse_transform(std::string_view text);

// Whether all six numbers fit a finite 32-bit float, as every number of the tree must.
[[nodiscard]] bool fits_float(const Transform& transform);

}  // namespace svg_reader::values
