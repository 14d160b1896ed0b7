#include "glyph_fit.hpp"

#include <algorithm>
#include <cmath>

namespace ink_measure {
namespace {

// Pixels around a glyph's ink that its fit looks at: enough for a step of a pixel either way.
constexpr int MARGIN = 2;
// A Gauss-Newton step longer than this (pixels) is cut to it: the linear model holds within
// about a stem's width.
constexpr double LONGEST_STEP = 1.0;
constexpr int MOST_STEPS = 8;
// Below this the step is taken without drawing the glyph again: the origin is then finer than
// the 1/64 pixel it is drawn at.
constexpr double SETTLED = 1.0 / 128.0;
// Coverage under which a raster counts as bare where a glyph should be.
constexpr float BARE = 0.05F;

std::int64_t to64(double value) {
  return std::llround(value * 64.0);
}

PixelBox around(const PlacedImage& image, int margin, const Raster& raster) {
  return PixelBox{std::max(0, image.left() - margin), std::max(0, image.top() - margin),
                  std::min(raster.width, image.right() + margin),
                  std::min(raster.height, image.bottom() + margin)};
}

// How much of the paper the other glyphs that hold ink leave bare at each pixel of `box`, row by
// row: the product of one minus each one's coverage.
std::vector<float> transmission(std::size_t index, const PixelBox& box, const FitContext& context) {
  std::vector<float> left(
      static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height()), 1.0F);
  for (std::size_t j = 0; j < context.glyphs.size(); ++j) {
    const GlyphFit& other = context.glyphs[j];
    if (j == index || !other.holds_ink) {
      continue;
    }
    const PlacedImage& image = other.image;
    const int x0 = std::max(box.left, image.left());
    const int x1 = std::min(box.right, image.right());
    const int y0 = std::max(box.top, image.top());
    const int y1 = std::min(box.bottom, image.bottom());
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        left[static_cast<std::size_t>(y - box.top) * static_cast<std::size_t>(box.width()) +
             static_cast<std::size_t>(x - box.left)] *= 1.0F - image.at(x, y);
      }
    }
  }
  return left;
}

// The Gauss-Newton step of the origin for the glyph as drawn, in pixels; false when the pixels
// say nothing about it (no gradient).
bool step(const GlyphFit& fit, std::size_t index, const FitContext& context, double& dx,
          double& dy) {
  const PixelBox box = around(fit.image, MARGIN, context.raster);
  if (box.empty()) {
    return false;
  }
  const std::vector<float> left = transmission(index, box, context);
  const PlacedImage& image = fit.image;
  double xx = 0.0;
  double xy = 0.0;
  double yy = 0.0;
  double xr = 0.0;
  double yr = 0.0;
  std::size_t at = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x, ++at) {
      const double bare = left[at];
      const double gx = 0.5 * (image.at(x + 1, y) - image.at(x - 1, y));
      const double gy = 0.5 * (image.at(x, y + 1) - image.at(x, y - 1));
      if (gx == 0.0 && gy == 0.0) {
        continue;
      }
      const double model = 1.0 - bare * (1.0 - image.at(x, y));
      const double residual = context.raster.at(x, y) - model;
      // Moving the origin by +d moves the ink: the model changes by -bare * gradient * d.
      const double jx = -bare * gx;
      const double jy = -bare * gy;
      xx += jx * jx;
      xy += jx * jy;
      yy += jy * jy;
      xr += jx * residual;
      yr += jy * residual;
    }
  }
  const double determinant = xx * yy - xy * xy;
  if (!(determinant > 1e-12 * (xx + yy) * (xx + yy)) || xx + yy == 0.0) {
    return false;
  }
  dx = (yy * xr - xy * yr) / determinant;
  dy = (xx * yr - xy * xr) / determinant;
  const double length = std::hypot(dx, dy);
  if (length > LONGEST_STEP) {
    dx *= LONGEST_STEP / length;
    dy *= LONGEST_STEP / length;
  }
  return std::isfinite(dx) && std::isfinite(dy);
}

// Normalized cross-correlation of what the glyph adds to the picture with what the raster adds
// over the other glyphs, over the pixels around it; `shift_x`, `shift_y` move the glyph by whole
// pixels. Also tells whether the raster holds any ink where the glyph has some.
double correlation(const GlyphFit& fit, std::size_t index, const FitContext& context, int shift_x,
                   int shift_y, bool* ink_drawn) {
  PlacedImage image = fit.image;
  image.origin_x += shift_x;
  image.origin_y += shift_y;
  const PixelBox box = around(image, 1, context.raster);
  if (box.empty()) {
    if (ink_drawn != nullptr) {
      *ink_drawn = false;
    }
    return 0.0;
  }
  const std::vector<float> left = transmission(index, box, context);
  double n = 0.0;
  double sa = 0.0;
  double sb = 0.0;
  double saa = 0.0;
  double sbb = 0.0;
  double sab = 0.0;
  bool drawn = false;
  std::size_t at = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x, ++at) {
      const double bare = left[at];
      const double coverage = image.at(x, y);
      const float seen = context.raster.at(x, y);
      const double added = seen - (1.0 - bare);
      const double expected = bare * coverage;
      drawn = drawn || (coverage > 0.25 && seen > BARE);
      n += 1.0;
      sa += added;
      sb += expected;
      saa += added * added;
      sbb += expected * expected;
      sab += added * expected;
    }
  }
  if (ink_drawn != nullptr) {
    *ink_drawn = drawn;
  }
  const double va = saa - sa * sa / n;
  const double vb = sbb - sb * sb / n;
  if (!(va > 0.0) || !(vb > 0.0)) {
    return 0.0;
  }
  return (sab - sa * sb / n) / std::sqrt(va * vb);
}

}  // namespace

void place(GlyphFit& fit, double x, double y, const FitContext& context) {
  fit.x = x;
  fit.y = y;
  fit.image = context.rasterizer.draw(fit.id, context.ppem, to64(x), to64(y), context.hinting);
}

double fit_glyph(GlyphFit& fit, std::size_t index, const FitContext& context) {
  const double start_x = fit.x;
  const double start_y = fit.y;
  for (int i = 0; i < MOST_STEPS; ++i) {
    double dx = 0.0;
    double dy = 0.0;
    if (!step(fit, index, context, dx, dy)) {
      break;
    }
    // The step is from where the glyph is drawn, which is the estimate rounded to 1/64 pixel.
    const double drawn_x = static_cast<double>(to64(fit.x)) / 64.0;
    const double drawn_y = static_cast<double>(to64(fit.y)) / 64.0;
    if (std::hypot(dx, dy) < SETTLED) {
      fit.x = drawn_x + dx;
      fit.y = drawn_y + dy;
      break;
    }
    place(fit, drawn_x + dx, drawn_y + dy, context);
  }
  return std::hypot(fit.x - start_x, fit.y - start_y);
}

void search_glyph(GlyphFit& fit, std::size_t index, const FitContext& context, int reach_x,
                  int reach_y) {
  score_glyph(fit, index, context);
  const GlyphFit before = fit;
  double best = -2.0;
  int best_x = 0;
  int best_y = 0;
  for (int shift_y = -reach_y; shift_y <= reach_y; ++shift_y) {
    for (int shift_x = -reach_x; shift_x <= reach_x; ++shift_x) {
      const double score = correlation(fit, index, context, shift_x, shift_y, nullptr);
      if (score > best) {
        best = score;
        best_x = shift_x;
        best_y = shift_y;
      }
    }
  }
  place(fit, fit.x + best_x, fit.y + best_y, context);
  fit_glyph(fit, index, context);
  score_glyph(fit, index, context);
  if (fit.score <= before.score) {
    fit = before;
  }
}

void score_glyph(GlyphFit& fit, std::size_t index, const FitContext& context) {
  fit.score = correlation(fit, index, context, 0, 0, &fit.ink_drawn);
}

}  // namespace ink_measure
