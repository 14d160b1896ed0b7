#pragma once
// Path geometry: a list of absolute segments, into which path data and the basic shapes of SVG 2
// §10 are turned. Elliptical arcs become cubic Béziers on the way in (SVG 1.1 F.6), so consumers
// handle four kinds of curve piece only.
//
// Contract: every subpath starts with a MoveTo; the shape helpers give an empty path when the
// shape is not rendered (zero or negative size) and never a non-finite coordinate for finite input
// that does not overflow.

#include <optional>
#include <span>
#include <vector>

#include "svg_reader/transform.hpp"

namespace svg_reader {

enum class PathVerb { MoveTo, LineTo, QuadTo, CubicTo, Close };

struct PathSegment {
  PathVerb verb = PathVerb::MoveTo;
  Point control1{};  // QuadTo and CubicTo
  Point control2{};  // CubicTo
  Point end{};       // every verb but Close

  friend bool operator==(const PathSegment&, const PathSegment&) = default;
};

struct PathData {
  std::vector<PathSegment> segments;

  void move_to(Point end) { segments.push_back({PathVerb::MoveTo, {}, {}, end}); }
  void line_to(Point end) { segments.push_back({PathVerb::LineTo, {}, {}, end}); }
  void quad_to(Point control, Point end) {
    segments.push_back({PathVerb::QuadTo, control, {}, end});
  }
  void cubic_to(Point control1, Point control2, Point end) {
    segments.push_back({PathVerb::CubicTo, control1, control2, end});
  }
  void close() { segments.push_back({PathVerb::Close, {}, {}, {}}); }

  [[nodiscard]] bool empty() const { return segments.empty(); }

  friend bool operator==(const PathData&, const PathData&) = default;
};

// An elliptical arc in SVG's endpoint form.
struct Arc {
  double rx = 0;
  double ry = 0;
  double x_axis_rotation = 0;  // degrees
  bool large_arc = false;
  bool sweep = false;
};

// Appends the arc from `from` to `to` as at most four cubic Béziers, one per quarter turn or less
// (SVG 1.1 F.6.5 and F.6.6): nothing when the end points coincide, a line when a radius is zero,
// and radii scaled up when they are too small to reach.
void append_arc(PathData& path, Point from, const Arc& arc, Point to);

// SVG 2 §10.2: rx and ry given as nullopt are "auto" (each takes the other's value, both auto is
// zero); negative radii count as auto; both are clamped to half the width and height.
[[nodiscard]] PathData rect_path(double x, double y, double width, double height,
                                 std::optional<double> rx, std::optional<double> ry);
// SVG 2 §10.3 and §10.4, starting at (cx + rx, cy) and turning towards positive y.
[[nodiscard]] PathData circle_path(double cx, double cy, double r);
[[nodiscard]] PathData ellipse_path(double cx, double cy, std::optional<double> rx,
                                    std::optional<double> ry);
// SVG 2 §10.5.
[[nodiscard]] PathData line_path(Point from, Point to);
// SVG 2 §10.6 and §10.7: coordinates as x, y pairs; an odd last coordinate is dropped, as path
// data in error renders up to the error.
[[nodiscard]] PathData polyline_path(std::span<const double> coordinates);
[[nodiscard]] PathData polygon_path(std::span<const double> coordinates);

}  // namespace svg_reader
