/*
 * Converts float inputs into pixel values and settles NaN, negative, infinite and very large ones
 * on the way. The fallback differs by function: a bad density becomes 1, a bad length 0, and a NaN
 * wrap width means no limit.
 */
#include "float_policy.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <text_layout/engine.hpp>

namespace text_layout::detail {

double density(float pixels_per_point) {
  if (std::isnan(pixels_per_point) || pixels_per_point <= 0.0F) {
    return 1.0;
  }
  return std::clamp(static_cast<double>(pixels_per_point),
                    static_cast<double>(MIN_PIXELS_PER_POINT),
                    static_cast<double>(MAX_PIXELS_PER_POINT));
}

std::int64_t font_pixels_26_6(float size, double pixels_per_point) {
  // Written as a negation so that NaN also gives 0.
  if (!(size > 0.0F)) {
    return 0;
  }
  // The cap also absorbs an infinite size. Below it, 12.5 points at density 2 are 25 pixels,
  // returned as 1600.
  const double pixels =
      std::min(static_cast<double>(size) * pixels_per_point, static_cast<double>(MAX_FONT_PIXELS));
  return std::llround(pixels * 64.0);
}

double length_pixels(float points, double pixels_per_point) {
  if (!std::isfinite(points)) {
    return 0.0;
  }
  return std::clamp(points, -MAX_LENGTH_POINTS, MAX_LENGTH_POINTS) * pixels_per_point;
}

double height_pixels(float points, double pixels_per_point) {
  if (std::isnan(points)) {
    return 0.0;
  }
  // Unlike length_pixels, infinity here gives the largest length, not zero.
  return std::clamp(points, 0.0F, MAX_LENGTH_POINTS) * pixels_per_point;
}

std::optional<double> line_height_pixels(std::optional<float> points, double pixels_per_point) {
  if (!points || std::isnan(*points)) {
    return std::nullopt;
  }
  return height_pixels(*points, pixels_per_point);
}

double wrap_width_pixels(float points, double pixels_per_point) {
  if (std::isnan(points)) {
    return std::numeric_limits<double>::infinity();
  }
  return static_cast<double>(points) * pixels_per_point;
}

}  // namespace text_layout::detail
