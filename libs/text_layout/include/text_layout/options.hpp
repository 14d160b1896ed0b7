#pragma once

#include <cstdint>

namespace text_layout {

/// How a glyph pixel's coverage c (0 = empty, 1 = covered) becomes its alpha.
enum class AlphaFromCoverage : std::uint8_t {
  Linear,             ///< alpha = c
  TwoCoverageMinusSq  ///< alpha = 2c - c², which thickens thin strokes
};

/// Settings of an engine. Hinting and sub-pixel placement change where glyphs go; the coverage
/// mapping and the texture side only concern glyph images and never change a position.
struct EngineOptions {
  AlphaFromCoverage alpha_from_coverage = AlphaFromCoverage::TwoCoverageMinusSq;
  std::uint32_t max_texture_side = 2048;  ///< largest side of the glyph texture, in pixels
  bool font_hinting = true;               ///< hinted FreeType advances when on
  bool subpixel_placement = true;         ///< pens on quarter pixels when on, whole pixels off

  friend bool operator==(const EngineOptions&, const EngineOptions&) = default;
};

/// The alpha of a glyph pixel of the given coverage. Coverage outside [0, 1] is clamped into
/// it and NaN counts as 0, so the result always lies in [0, 1].
[[nodiscard]] float alpha_from_coverage(AlphaFromCoverage mapping, float coverage);

}  // namespace text_layout
