#pragma once

// Where a reader's pixels put each glyph of a row: the x of every cluster's glyph origin and the y
// of its baseline as drawn, found from the ink alone, and whether that ink is the expected font's
// glyph at all.
//
// Method: every glyph is drawn from the font's outline with FreeType at the raster's scale and a
// sub-pixel phase (1/64 device pixel), and its origin is fitted to the raster by Gauss-Newton
// least squares on the pixel values, the continuous step of the last iteration refining the phase
// below 1/64 pixel. Glyphs whose ink overlaps (kerned pairs, a mark over its base) are fitted
// together: each is fitted against the ink that the others, at their current fit, leave for it,
// glyph after glyph, until no fit moves. When the fit from the expected place does not match, an
// integer-pixel search around it finds the start again. The ink of a glyph is then scored by the
// normalized cross-correlation of what it should add to the picture with what the raster adds
// there; below `InkOptions::least_score` the cluster is drawn in another font.
//
// Assumptions:
// - Dark ink on light paper, as coverage: 0 is bare paper, 1 full ink (see coverage_from_rgba).
// - Greyscale antialiasing with linear coverage: a glyph's pixels are the share of each pixel that
//   its outline covers, and overlapping glyphs composite as 1 - (1 - a)(1 - b). A reader that
//   adjusts gamma or contrast distorts edges alike on both sides of a stem, which moves a fitted
//   origin far less than a pixel but lowers the scores; subpixel (LCD) antialiasing is read
//   through its mean.
// - Hinting as chosen (InkOptions): none, or FreeType's light hinting (vertical only) up to a
//   size in pixels an em, with the glyph then moved by its sub-pixel phase. A model that hints
//   otherwise than the reader finds the baseline off by up to a pixel.
// - Glyph ids come from the same font bytes; a cluster that maps to the missing glyph (id 0) is
//   drawn in another font by definition.
//
// Exactness: on rasters drawn by this model (draw_row), x and y are found to a few thousandths of
// a device pixel, also for kerned and overlapping pairs and marks over their base (the tests hold
// 0.005 user units at 8 pixels a unit). On a real reader's pixels the figure is the reader's own
// rounding plus the model's mismatch.
//
// The measurer is not thread-safe (FreeType faces are not); make one per worker.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace ink_measure {

/// A picture of ink coverage, row-major from the top row: 0 is bare paper, 1 full ink.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<float> coverage;

  [[nodiscard]] float at(int x, int y) const {
    return coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)];
  }
};

/// Where a raster lies in the row's user space: device pixels per user unit, and the user-space
/// point at the raster's top-left corner. x grows to the right, y downward.
struct RasterPlacement {
  double scale = 8.0;
  double left = 0.0;
  double top = 0.0;
};

/// One glyph of the row, where it is expected: its id in the font, the cluster it belongs to (any
/// number the caller chooses; glyphs of one cluster follow each other) and its origin in user
/// units.
struct PlacedGlyph {
  std::uint32_t id = 0;
  std::size_t cluster = 0;
  double x = 0.0;
  double y = 0.0;
};

/// A row's glyphs at one font size (in user units), in drawing order.
struct RowGlyphs {
  double font_size = 0.0;
  std::vector<PlacedGlyph> glyphs;
};

enum class Hinting { None, Light };

struct InkOptions {
  Hinting hinting = Hinting::None;
  /// Glyphs drawn larger than this many pixels an em are drawn without hinting, as renderers
  /// that draw large glyphs as paths do.
  double largest_hinted_ppem = std::numeric_limits<double>::infinity();
  /// Scores below this say the ink is not the font's glyph. Real glyphs of a matching model score
  /// above 0.99; another sans-serif font's a, e, g or s about 0.7, while letters of straight
  /// stems alone (H, I, l) look alike in such fonts and may pass.
  double least_score = 0.9;
  /// How far from its expected place a glyph is searched for when the fit from there fails, in
  /// ems either way in x; in y a quarter of it.
  double search_ems = 0.5;
};

enum class InkStatus {
  /// The ink is the font's glyph; x and y are where it was drawn.
  Measured,
  /// The cluster's glyphs have no ink (spaces): there is nothing to measure.
  NoInkExpected,
  /// Where the glyph should be the raster is bare.
  NoInkDrawn,
  /// The ink there is not the font's glyph, or the cluster maps to the font's missing glyph:
  /// drawn in another font, so its place says nothing about drift.
  OtherFont,
};

/// One cluster as the raster shows it. `x`, `y`: the origin of the cluster's first glyph, in user
/// units, moved by as much as its first glyph with ink was found moved; meaningful only when
/// Measured. `score`: the lowest score of the cluster's glyphs with ink (0 when none was scored).
struct ClusterInk {
  std::size_t cluster = 0;
  InkStatus status = InkStatus::Measured;
  double x = 0.0;
  double y = 0.0;
  double score = 0.0;
};

class GlyphRasterizer;

/// Measures rows against the glyphs of one font.
class InkMeasurer {
 public:
  /// Loads the font (the bytes are copied); the message says why when FreeType refuses them.
  [[nodiscard]] static std::variant<InkMeasurer, std::string> make(
      std::span<const std::uint8_t> font, InkOptions options = {});

  InkMeasurer(InkMeasurer&&) noexcept;
  InkMeasurer& operator=(InkMeasurer&&) noexcept;
  ~InkMeasurer();

  /// One entry per cluster, in the order the clusters first appear. Fails, with the reason, when
  /// the raster's size does not match its pixels, or the scale or the font size is not a positive
  /// finite number.
  [[nodiscard]] std::variant<std::vector<ClusterInk>, std::string> measure(
      const RowGlyphs& row, const Raster& raster, const RasterPlacement& placement);

  /// The row as this model draws it, on a raster of the given size: the picture that measure
  /// fits, and the one a report shows beside a reader's. Glyphs outside are clipped.
  [[nodiscard]] Raster draw(const RowGlyphs& row, int width, int height,
                            const RasterPlacement& placement);

 private:
  InkMeasurer(std::unique_ptr<GlyphRasterizer> rasterizer, InkOptions options);
  [[nodiscard]] Hinting hinting_at(double ppem) const;
  std::unique_ptr<GlyphRasterizer> rasterizer_;
  InkOptions options_;
};

/// Coverage from 8-bit RGBA pixels of dark ink on white paper: one minus the mean of the colour
/// channels, over a white backdrop where a pixel is not opaque. Fails when `pixels` does not hold
/// width x height x 4 bytes.
[[nodiscard]] std::variant<Raster, std::string> coverage_from_rgba(
    std::span<const std::uint8_t> pixels, int width, int height);

/// Coverage from a PNG image (as a browser's screenshot gives it), through coverage_from_rgba.
/// Fails with libpng's reason when the bytes are not a PNG it reads, or when the picture holds
/// more than 2^28 pixels.
[[nodiscard]] std::variant<Raster, std::string> coverage_from_png(
    std::span<const std::uint8_t> png);

/// A rectangle of a picture's pixels, right and bottom excluded.
struct PictureCut {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

/// The coverage of each of `cuts` of a PNG image, as coverage_from_png gives it, each cut clipped
/// to the picture (empty when nothing of it is left). The picture is decoded a row at a time, so
/// that what is held is the cuts, not the picture (unless it is interlaced). Fails as
/// coverage_from_png.
[[nodiscard]] std::variant<std::vector<Raster>, std::string> coverage_cuts_from_png(
    std::span<const std::uint8_t> png, std::span<const PictureCut> cuts);

}  // namespace ink_measure
