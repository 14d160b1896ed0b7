/*
 * Reads the geometry attributes of shape elements and turns them into path data. The element's
 * kind selects the attributes and the side of the viewport that their percentages refer to, and
 * the finished outline is cut where it leaves the float range. The length reader is shared with
 * the tree builder, which uses it for sizes and positions.
 */
#include "document/shapes.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>

#include "values/length.hpp"
#include "values/number.hpp"
#include "values/path_parser.hpp"

namespace svg_reader {

// Absent, invalid and out-of-range values all give nullopt, so the caller picks the default: 0 for
// most shape attributes, the viewport's size for a nested svg.
std::optional<double> length_attribute(const pugi::xml_node& element, const char* name,
                                       double percent_base, const ComputedStyle& style,
                                       const Options& options) {
  const auto attribute = element.attribute(name);
  if (!attribute) {
    return std::nullopt;
  }
  const auto length = values::parse_length(attribute.value());
  if (!length) {
    return std::nullopt;
  }
  // Font-relative units use the element's own font size and percentages use percent_base: "25%" of
  // a base of 200 gives 50.
  const double value = values::to_user_units(
      *length, values::LengthContext{style.font_size, options.dpi, percent_base});
  return values::fits_float(value) ? std::optional(value) : std::nullopt;
}

namespace {

PathData outline_of(const pugi::xml_node& element, ElementKind kind, const ComputedStyle& style,
                    const Viewport& viewport, const Options& options) {
  const auto length = [&](const char* name, double percent_base) {
    return length_attribute(element, name, percent_base, style, options);
  };
  const double width = viewport.width;
  const double height = viewport.height;
  // A circle's radius belongs to neither axis, so its percentage is taken of the diagonal.
  const double diagonal = viewport.diagonal();
  switch (kind) {
    case ElementKind::Rect:
      // The corner radii are passed on as optionals, which lets rect_path tell an absent radius
      // from a zero one.
      return rect_path(length("x", width).value_or(0), length("y", height).value_or(0),
                       length("width", width).value_or(0), length("height", height).value_or(0),
                       length("rx", width), length("ry", height));
    case ElementKind::Circle:
      return circle_path(length("cx", width).value_or(0), length("cy", height).value_or(0),
                         length("r", diagonal).value_or(0));
    case ElementKind::Ellipse:
      return ellipse_path(length("cx", width).value_or(0), length("cy", height).value_or(0),
                          length("rx", width), length("ry", height));
    case ElementKind::Line:
      return line_path({length("x1", width).value_or(0), length("y1", height).value_or(0)},
                       {length("x2", width).value_or(0), length("y2", height).value_or(0)});
    case ElementKind::Polyline:
    case ElementKind::Polygon: {
      // A list that does not parse gives no outline at all, not the points before the error.
      const auto points = values::parse_number_list(element.attribute("points").value());
      if (!points) {
        return {};
      }
      return kind == ElementKind::Polygon ? polygon_path(*points) : polyline_path(*points);
    }
    case ElementKind::Path:
      return values::parse_path_data(element.attribute("d").value()).value_or(PathData{});
    // These kinds have no outline; naming them instead of using a default lets a compiler warn
    // about a new kind.
    case ElementKind::Svg:
    case ElementKind::G:
    case ElementKind::A:
    case ElementKind::Defs:
    case ElementKind::Symbol:
    case ElementKind::Use:
    case ElementKind::Style:
    case ElementKind::Image:
    case ElementKind::Text:
    case ElementKind::Tspan:
    case ElementKind::Other:
      break;
  }
  return {};
}

[[nodiscard]] bool fits_float(Point point) {
  return values::fits_float(point.x) && values::fits_float(point.y);
}

}  // namespace

PathData shape_path(const pugi::xml_node& element, ElementKind kind, const ComputedStyle& style,
                    const Viewport& viewport, const Options& options) {
  // Works on the outline in doubles, before anything narrows the coordinates to float.
  PathData path = outline_of(element, kind, style, viewport, options);
  // Valid numbers may still leave the float range, alone or in sums (x + width, a relative
  // move); the outline ends there, as path data in error renders up to the error.
  const auto out_of_range =
      std::find_if(path.segments.begin(), path.segments.end(), [](const PathSegment& segment) {
        // Control points are tested as well as the end, since a curve can end in range while its
        // handles do not.
        return !fits_float(segment.control1) || !fits_float(segment.control2) ||
               !fits_float(segment.end);
      });
  // Erases from the first bad segment to the end: if the third of four is out of range, the first
  // two remain. When none is, the range is empty and the path stays whole.
  path.segments.erase(out_of_range, path.segments.end());
  return path;
}

}  // namespace svg_reader
