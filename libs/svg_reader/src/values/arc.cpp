// Elliptical arcs as cubic Béziers (SVG 1.1 F.6).

#include <algorithm>
#include <cmath>
#include <numbers>

#include "svg_reader/path.hpp"

namespace svg_reader {

namespace {

// The signed angle from u to v (SVG 1.1 F.6.5.4).
[[nodiscard]] double angle_between(Point u, Point v) {
  return std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
}

}  // namespace

void append_arc(PathData& path, Point from, const Arc& arc, Point to) {
  // F.6.2: coinciding end points draw nothing, a zero radius a straight line.
  if (from == to) {
    return;
  }
  double rx = std::abs(arc.rx);
  double ry = std::abs(arc.ry);
  if (rx == 0 || ry == 0) {
    path.line_to(to);
    return;
  }
  const double phi = arc.x_axis_rotation * std::numbers::pi / 180;
  const double cos_phi = std::cos(phi);
  const double sin_phi = std::sin(phi);

  // F.6.5.1: the start point in the ellipse's own axes, relative to the chord's midpoint.
  const double half_dx = (from.x - to.x) / 2;
  const double half_dy = (from.y - to.y) / 2;
  const double x1 = cos_phi * half_dx + sin_phi * half_dy;
  const double y1 = -sin_phi * half_dx + cos_phi * half_dy;

  // F.6.6.2: radii too small to span the chord grow until they just do.
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    const double grow = std::sqrt(lambda);
    rx *= grow;
    ry *= grow;
  }

  // F.6.5.2: the centre in the ellipse's axes; rounding may make the radicand slightly negative.
  const double rx2 = rx * rx;
  const double ry2 = ry * ry;
  const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
  const double radicand = denominator > 0 ? (rx2 * ry2 - denominator) / denominator : 0;
  const double sign = arc.large_arc != arc.sweep ? 1.0 : -1.0;
  const double coefficient = sign * std::sqrt(std::max(0.0, radicand));
  const double cx1 = coefficient * rx * y1 / ry;
  const double cy1 = -coefficient * ry * x1 / rx;

  // F.6.5.3: the centre in user space.
  const double cx = cos_phi * cx1 - sin_phi * cy1 + (from.x + to.x) / 2;
  const double cy = sin_phi * cx1 + cos_phi * cy1 + (from.y + to.y) / 2;

  // F.6.5.5 and F.6.5.6: start angle and sweep, the sweep's sign following the sweep flag.
  const Point start_vector{(x1 - cx1) / rx, (y1 - cy1) / ry};
  const Point end_vector{(-x1 - cx1) / rx, (-y1 - cy1) / ry};
  const double theta = angle_between({1, 0}, start_vector);
  double delta = angle_between(start_vector, end_vector);
  if (!arc.sweep && delta > 0) {
    delta -= 2 * std::numbers::pi;
  } else if (arc.sweep && delta < 0) {
    delta += 2 * std::numbers::pi;
  }
  if (!std::isfinite(theta) || !std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy)) {
    path.line_to(to);
    return;
  }

  // One cubic per quarter turn at most, with the usual 4/3 tan(angle / 4) handle length on the
  // unit circle, then mapped onto the ellipse.
  const int pieces = std::clamp(
      static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)), 1, 4);
  const double step = delta / pieces;
  const double handle = 4.0 / 3.0 * std::tan(step / 4);
  const auto on_ellipse = [&](double x, double y) {
    return Point{cx + rx * cos_phi * x - ry * sin_phi * y,
                 cy + rx * sin_phi * x + ry * cos_phi * y};
  };
  double angle = theta;
  for (int piece = 0; piece < pieces; ++piece) {
    const double next = angle + step;
    const double cos_a = std::cos(angle);
    const double sin_a = std::sin(angle);
    const double cos_b = std::cos(next);
    const double sin_b = std::sin(next);
    const Point end = piece + 1 == pieces ? to : on_ellipse(cos_b, sin_b);
    path.cubic_to(on_ellipse(cos_a - handle * sin_a, sin_a + handle * cos_a),
                  on_ellipse(cos_b + handle * sin_b, sin_b - handle * cos_b), end);
    angle = next;
  }
}

}  // namespace svg_reader
