#include "glyph_fit.hpp"

#include <algorithm>
#include <cmath>

namespace ink_measure {
namespace {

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
// row: the product of one minus each one's coverage. Written into the context's buffer, which
// the fit of every glyph of a row reuses; none when no other glyph reaches into the box, the
// paper then all bare.
const float* transmission(std::size_t index, const PixelBox& box, const FitContext& context) {
  std::vector<float>& left = context.transmitted;
  bool any = false;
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
    if (x0 >= x1 || y0 >= y1) {
      continue;
    }
    if (!any) {
      left.assign(static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height()),
                  1.0F);
      any = true;
    }
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        left[static_cast<std::size_t>(y - box.top) * static_cast<std::size_t>(box.width()) +
             static_cast<std::size_t>(x - box.left)] *= 1.0F - image.at(x, y);
      }
    }
  }
  return any ? left.data() : nullptr;
}

// The glyph's coverage with its border of bare paper, where it lies on the device grid, so that
// the pixel loops read their neighbours without bounds checks. A view of the rasterizer's drawing.
struct PaddedImage {
  static constexpr int PAD = GlyphImage::PAD;
  int left = 0;  // device pixel of the first value
  int top = 0;
  int stride = 0;
  int rows = 0;
  const std::uint8_t* bytes = nullptr;

  explicit PaddedImage(const PlacedImage& image)
      : left(image.left() - PAD),
        top(image.top() - PAD),
        stride(image.shape->stride()),
        rows(image.shape->height + 2 * PAD),
        bytes(image.shape->padded.data()) {}
  [[nodiscard]] float value(std::size_t index) const { return UNIT_COVERAGE[bytes[index]]; }
  // The index of device pixel (x, y), which must lie within a pixel of the glyph's image.
  [[nodiscard]] std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y - top) * static_cast<std::size_t>(stride) +
           static_cast<std::size_t>(x - left);
  }
};

// The Gauss-Newton step of the origin for the glyph as drawn, in pixels; false when the pixels
// say nothing about it (no gradient). Only the glyph's image and the pixel around it have a
// gradient.
bool step(const GlyphFit& fit, std::size_t index, const FitContext& context, double& dx,
          double& dy) {
  const PixelBox box = around(fit.image, 1, context.raster);
  if (box.empty()) {
    return false;
  }
  const float* left = transmission(index, box, context);
  const int image_left = fit.image.left();
  const int image_top = fit.image.top();
  const std::size_t box_width = static_cast<std::size_t>(box.width());
  double xx = 0.0;
  double xy = 0.0;
  double yy = 0.0;
  double xr = 0.0;
  double yr = 0.0;
  // Only the pixels where the glyph's ink has a slope say where it is; they come row by row.
  const PaddedImage image(fit.image);
  const std::size_t stride = static_cast<std::size_t>(image.stride);
  for (const GlyphImage::Edge& edge : fit.image.shape->edges) {
    const int x = image_left + edge.column;
    const int y = image_top + edge.row;
    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) {
      continue;
    }
    const std::size_t i = image.index(x, y);
    const double gx = 0.5 * (image.value(i + 1) - image.value(i - 1));
    const double gy = 0.5 * (image.value(i + stride) - image.value(i - stride));
    const double bare = left == nullptr ? 1.0
                                        : left[static_cast<std::size_t>(y - box.top) * box_width +
                                               static_cast<std::size_t>(x - box.left)];
    const double model = 1.0 - bare * (1.0 - image.value(i));
    const double residual =
        context.raster
            .coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(context.raster.width) +
                      static_cast<std::size_t>(x)] -
        model;
    // Moving the origin by +d moves the ink: the model changes by -bare * gradient * d.
    const double jx = -bare * gx;
    const double jy = -bare * gy;
    xx += jx * jx;
    xy += jx * jy;
    yy += jy * jy;
    xr += jx * residual;
    yr += jy * residual;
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
// over the other glyphs, over the glyph's image and the pixel around it; `shift_x`, `shift_y`
// move the glyph by whole pixels. Also tells whether the raster holds any ink where the glyph
// has some.
double correlation(const PaddedImage& image, int shift_x, int shift_y, std::size_t index,
                   const FitContext& context, bool* ink_drawn) {
  const int pad = PaddedImage::PAD;
  const int rows = image.rows;
  const int image_left = image.left + shift_x;
  const int image_top = image.top + shift_y;
  const PixelBox box{std::max(0, image_left + pad - 1), std::max(0, image_top + pad - 1),
                     std::min(context.raster.width, image_left + image.stride - pad + 1),
                     std::min(context.raster.height, image_top + rows - pad + 1)};
  if (box.empty()) {
    if (ink_drawn != nullptr) {
      *ink_drawn = false;
    }
    return 0.0;
  }
  const float* left = transmission(index, box, context);
  double n = 0.0;
  double sa = 0.0;
  double sb = 0.0;
  double saa = 0.0;
  double sbb = 0.0;
  double sab = 0.0;
  bool drawn = false;
  std::size_t at = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    const float* seen =
        context.raster.coverage.data() +
        static_cast<std::size_t>(y) * static_cast<std::size_t>(context.raster.width);
    std::size_t i = image.index(box.left - shift_x, y - shift_y);
    for (int x = box.left; x < box.right; ++x, ++at, ++i) {
      const double bare = left == nullptr ? 1.0 : left[at];
      const double coverage = image.value(i);
      const double added = seen[x] - (1.0 - bare);
      const double expected = bare * coverage;
      drawn = drawn || (coverage > 0.25 && seen[x] > BARE);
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
  const PaddedImage image(fit.image);
  for (int shift_y = -reach_y; shift_y <= reach_y; ++shift_y) {
    for (int shift_x = -reach_x; shift_x <= reach_x; ++shift_x) {
      const double score = correlation(image, shift_x, shift_y, index, context, nullptr);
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

bool ink_drawn(const GlyphFit& fit, const FitContext& context) {
  // As the score tells it: some pixel the glyph inks by more than a quarter is not bare.
  const PixelBox box = around(fit.image, 1, context.raster);
  const PaddedImage image(fit.image);
  for (int y = box.top; y < box.bottom; ++y) {
    const float* seen =
        context.raster.coverage.data() +
        static_cast<std::size_t>(y) * static_cast<std::size_t>(context.raster.width);
    std::size_t i = image.index(box.left, y);
    for (int x = box.left; x < box.right; ++x, ++i) {
      if (image.value(i) > 0.25F && seen[x] > BARE) {
        return true;
      }
    }
  }
  return false;
}

void score_glyph(GlyphFit& fit, std::size_t index, const FitContext& context) {
  fit.score = correlation(PaddedImage(fit.image), 0, 0, index, context, &fit.ink_drawn);
}

}  // namespace ink_measure
