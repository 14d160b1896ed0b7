#pragma once

#include <optional>

#include <svg_reader/options.hpp>
#include <svg_reader/path.hpp>

#include "document/element.hpp"
#include "document/style.hpp"

namespace pugi {
class xml_node;
}

namespace svg_reader {

/// A length attribute in user units, or nothing when it is absent, invalid or not finite.
/// Percentages are taken of `percent_base`.
[[nodiscard]] std::optional<double> length_attribute(const pugi::xml_node& element,
                                                     const char* name, double percent_base,
                                                     const ComputedStyle& style,
                                                     const Options& options);

/// The outline of a basic shape or path element (rect to path), empty when the shape is not
/// rendered (zero or negative size, path data that does not start with a move); it ends before
/// the first coordinate beyond the range of a float.
[[nodiscard]] PathData shape_path(const pugi::xml_node& element, ElementKind kind,
                                  const ComputedStyle& style, const Viewport& viewport,
                                  const Options& options);

}  // namespace svg_reader
