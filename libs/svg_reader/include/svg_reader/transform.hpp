#pragma once
// Two-dimensional affine transforms as SVG writes them: the matrix
//   | a c e |
//   | b d f |
//   | 0 0 1 |
// maps a point (x, y) to (a x + c y + e, b x + d y + f).
//
// Contract: every operation is pure and total; nothing here checks for finiteness, so a caller that
// feeds in infinities gets infinities back (the parsers reject non-finite results before that).

#include <cmath>
#include <numbers>

namespace svg_reader {

struct Point {
  double x = 0;
  double y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

struct Transform {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;

  [[nodiscard]] static Transform translate(double tx, double ty = 0) {
    return {1, 0, 0, 1, tx, ty};
  }
  [[nodiscard]] static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  [[nodiscard]] static Transform scale(double s) { return scale(s, s); }
  // Angles are in degrees, positive from the x axis towards the y axis, as SVG 1.1 §7.6 has them.
  [[nodiscard]] static Transform rotate(double degrees) {
    // Reduced first: a huge angle times pi overflows, and loses every digit that matters.
    const double radians = std::fmod(degrees, 360.0) * std::numbers::pi / 180;
    const double cos = std::cos(radians);
    const double sin = std::sin(radians);
    return {cos, sin, -sin, cos, 0, 0};
  }
  [[nodiscard]] static Transform skew_x(double degrees) {
    return {1, 0, std::tan(degrees * std::numbers::pi / 180), 1, 0, 0};
  }
  [[nodiscard]] static Transform skew_y(double degrees) {
    return {1, std::tan(degrees * std::numbers::pi / 180), 0, 1, 0, 0};
  }

  [[nodiscard]] Point apply(Point p) const {
    return {a * p.x + c * p.y + e, b * p.x + d * p.y + f};
  }

  friend bool operator==(const Transform&, const Transform&) = default;
};

// The SVG matrix product: (left * right) applies right first, then left, so that
// transform="translate(10) scale(2)" is translate(10) * scale(2).
[[nodiscard]] inline Transform operator*(const Transform& left, const Transform& right) {
  return {
      left.a * right.a + left.c * right.b,          left.b * right.a + left.d * right.b,
      left.a * right.c + left.c * right.d,          left.b * right.c + left.d * right.d,
      left.a * right.e + left.c * right.f + left.e, left.b * right.e + left.d * right.f + left.f};
}

}  // namespace svg_reader
