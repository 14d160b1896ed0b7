#pragma once

// The fit of one glyph's origin to a raster, with the ink of the glyphs around it held where
// their own fits put them.

#include <cstdint>
#include <span>
#include <vector>

#include <ink_measure/ink_measure.hpp>

#include "glyph_rasterizer.hpp"

namespace ink_measure {

/// A rectangle of device pixels, right and bottom excluded.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  [[nodiscard]] bool empty() const { return right <= left || bottom <= top; }
  [[nodiscard]] int width() const { return right - left; }
  [[nodiscard]] int height() const { return bottom - top; }
};

/// One glyph being fitted, in device pixels.
struct GlyphFit {
  std::uint32_t id = 0;
  double expected_x = 0.0;
  double expected_y = 0.0;
  /// The current estimate of the origin, and the glyph drawn there (to 1/64 pixel).
  double x = 0.0;
  double y = 0.0;
  PlacedImage image;
  bool has_ink = false;
  /// Whether the glyph's ink is held where it stands while its neighbours are fitted.
  bool holds_ink = false;
  double score = 0.0;
  bool ink_drawn = true;
};

/// What fitting a glyph needs besides the glyph: the raster, the font at its size, and the others.
struct FitContext {
  const Raster& raster;
  GlyphRasterizer& rasterizer;
  double ppem = 0.0;
  Hinting hinting = Hinting::None;
  std::span<const GlyphFit> glyphs;
  /// Room for what the other glyphs leave bare around the one being fitted.
  std::vector<float>& transmitted;
};

/// Draws `fit` at (x, y).
void place(GlyphFit& fit, double x, double y, const FitContext& context);

/// Moves `fit` to the origin that best explains the raster around it, given the other glyphs of
/// the context that hold ink; returns how far it moved, in pixels.
double fit_glyph(GlyphFit& fit, std::size_t index, const FitContext& context);

/// Searches whole-pixel moves of `fit` up to `reach_x`, `reach_y` pixels for the best score, and
/// fits from the best one; keeps the result only if it scores higher.
void search_glyph(GlyphFit& fit, std::size_t index, const FitContext& context, int reach_x,
                  int reach_y);

/// Whether the raster holds ink where `fit` inks, as score_glyph tells it, at less cost.
[[nodiscard]] bool ink_drawn(const GlyphFit& fit, const FitContext& context);

/// Sets `fit.score` and `fit.ink_drawn` from the raster around it.
void score_glyph(GlyphFit& fit, std::size_t index, const FitContext& context);

}  // namespace ink_measure
