#pragma once

#include <cstdint>
#include <optional>

namespace text_layout::detail {

// How the engine reads float inputs; engine.hpp documents what each value gives.

[[nodiscard]] double density(float pixels_per_point);
/// The font's pixel size in 1/64 pixel; 0 when the size gives no room.
[[nodiscard]] std::int64_t font_pixels_26_6(float size, double pixels_per_point);
/// A signed length (leading space, letter spacing) in pixels.
[[nodiscard]] double length_pixels(float points, double pixels_per_point);
/// A height (first-row minimum) in pixels, never negative.
[[nodiscard]] double height_pixels(float points, double pixels_per_point);
/// A line height in pixels; absent for NaN.
[[nodiscard]] std::optional<double> line_height_pixels(std::optional<float> points,
                                                       double pixels_per_point);
/// The wrap width in pixels; NaN means no wrapping (+infinity).
[[nodiscard]] double wrap_width_pixels(float points, double pixels_per_point);

}  // namespace text_layout::detail
