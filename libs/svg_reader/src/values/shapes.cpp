// The basic shapes of SVG 2 §10 as path geometry.

#include <algorithm>

#include "svg_reader/path.hpp"

namespace svg_reader {

namespace {

// SVG 2 §10.2 step 1 to 3 for rect, which §10.4 applies to ellipse too: a negative radius is
// invalid, so it counts as auto; an auto radius takes the other one; both auto is zero.
struct Radii {
  double x;
  double y;
};

// Both negative values are dropped before either is copied, so an invalid radius can't reach the
// other axis: rx -1 with ry 5 gives {5, 5}, and rx -1 alone gives {0, 0}.
[[nodiscard]] Radii resolve_radii(std::optional<double> rx, std::optional<double> ry) {
  if (rx && *rx < 0) {
    rx.reset();
  }
  if (ry && *ry < 0) {
    ry.reset();
  }
  const double x = rx ? *rx : ry.value_or(0);
  const double y = ry ? *ry : rx.value_or(0);
  return {x, y};
}

[[nodiscard]] PathData ellipse_geometry(double cx, double cy, double rx, double ry) {
  PathData path;
  // The negated comparison also stops a NaN radius, which "rx <= 0" would let through.
  if (!(rx > 0) || !(ry > 0)) {
    return path;
  }
  // With y pointing down, right, bottom, left, top is clockwise, the direction the set sweep flag
  // asks for. Each arc starts where the one before ended.
  const Arc quarter{rx, ry, 0, false, true};
  const Point right{cx + rx, cy};
  const Point bottom{cx, cy + ry};
  const Point left{cx - rx, cy};
  const Point top{cx, cy - ry};
  path.move_to(right);
  append_arc(path, right, quarter, bottom);
  append_arc(path, bottom, quarter, left);
  append_arc(path, left, quarter, top);
  append_arc(path, top, quarter, right);
  path.close();
  return path;
}

[[nodiscard]] PathData points_path(std::span<const double> coordinates, bool closed) {
  PathData path;
  // Integer division ignores an unpaired last number: five coordinates give two points.
  const std::size_t points = coordinates.size() / 2;
  for (std::size_t i = 0; i < points; ++i) {
    const Point point{coordinates[2 * i], coordinates[2 * i + 1]};
    if (i == 0) {
      path.move_to(point);
    } else {
      path.line_to(point);
    }
  }
  if (closed && points > 0) {
    path.close();
  }
  return path;
}

}  // namespace

PathData rect_path(double x, double y, double width, double height, std::optional<double> rx,
                   std::optional<double> ry) {
  PathData path;
  if (!(width > 0) || !(height > 0)) {
    return path;
  }
  const Radii radii = resolve_radii(rx, ry);
  // The cap comes after auto is resolved: rx 30 alone on a 100 by 20 rect first sets both radii to
  // 30, then ry alone is cut to 10.
  const double round_x = std::min(radii.x, width / 2);
  const double round_y = std::min(radii.y, height / 2);
  const double right = x + width;
  const double bottom = y + height;
  // One zero radius is enough to make all four corners square.
  if (!(round_x > 0) || !(round_y > 0)) {
    path.move_to({x, y});
    path.line_to({right, y});
    path.line_to({right, bottom});
    path.line_to({x, bottom});
    path.close();
    return path;
  }
  // The outline SVG 2 §10.2 gives for rounded corners, clockwise from the top edge.
  const Arc corner{round_x, round_y, 0, false, true};
  // Even entries start a straight edge; the odd entry after each ends it and starts the corner
  // arc.
  const Point points[] = {
      {x + round_x, y},          {right - round_x, y},      {right, y + round_y},
      {right, bottom - round_y}, {right - round_x, bottom}, {x + round_x, bottom},
      {x, bottom - round_y},     {x, y + round_y},
  };
  path.move_to(points[0]);
  for (std::size_t i = 0; i < 8; i += 2) {
    // At width 10 and round_x 5 the top edge starts and ends at x + 5, so its zero-length line is
    // left out.
    if (points[i] != points[i + 1]) {
      path.line_to(points[i + 1]);
    }
    // The modulo leads the last arc from points[7] back to points[0].
    append_arc(path, points[i + 1], corner, points[(i + 2) % 8]);
  }
  path.close();
  return path;
}

PathData circle_path(double cx, double cy, double r) {
  return ellipse_geometry(cx, cy, r, r);
}

PathData ellipse_path(double cx, double cy, std::optional<double> rx, std::optional<double> ry) {
  const Radii radii = resolve_radii(rx, ry);
  return ellipse_geometry(cx, cy, radii.x, radii.y);
}

PathData line_path(Point from, Point to) {
  PathData path;
  path.move_to(from);
  path.line_to(to);
  return path;
}

PathData polyline_path(std::span<const double> coordinates) {
  return points_path(coordinates, false);
}

PathData polygon_path(std::span<const double> coordinates) {
  return points_path(coordinates, true);
}

}  // namespace svg_reader
