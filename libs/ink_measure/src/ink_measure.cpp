/*
 * Finds where the glyphs of a row really lie in a raster, and draws a row into a raster by the
 * same rules. Measuring works in device pixels: each glyph is fitted in drawing order from its
 * expected place plus the drift found so far, then all that hold ink are fitted again against each
 * other until they settle, scored, and gathered into clusters in the row's own units. Both ways
 * share one rasterizer, whose kept drawings may be dropped only before the first glyph is placed,
 * because every fit points into them.
 */
#include <ink_measure/ink_measure.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "glyph_fit.hpp"
#include "glyph_rasterizer.hpp"

namespace ink_measure {
namespace {

// Passes over the row after the first: each fits every glyph again against its neighbours' last
// fits, until none moves more than SETTLED_PASS pixels.
constexpr int MOST_PASSES = 4;
// An eighth of the 1/64 pixel to which glyphs are drawn.
constexpr double SETTLED_PASS = 1.0 / 512.0;
// FreeType's sizes stop well before this; a larger one is a caller's mistake.
constexpr double LARGEST_PPEM = 16384.0;

// "%g" also writes "inf" and "nan", which the refusals need, and its six digits fit the buffer
// easily.
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Gives the first reason not to measure, or nothing when the input will do. The signs are tested
// before the sizes are cast to unsigned and multiplied.
std::optional<std::string> refusal(const RowGlyphs& row, const Raster& raster,
                                   const RasterPlacement& placement) {
  if (raster.width < 0 || raster.height < 0 ||
      raster.coverage.size() !=
          static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height)) {
    return "the raster holds " + std::to_string(raster.coverage.size()) + " pixels, not " +
           std::to_string(raster.width) + " x " + std::to_string(raster.height);
  }
  if (!std::isfinite(placement.scale) || !(placement.scale > 0.0)) {
    return "the raster's scale is " + number_text(placement.scale) +
           " pixels a unit; it must be a positive finite number";
  }
  if (!std::isfinite(placement.left) || !std::isfinite(placement.top)) {
    return std::string("the raster's place is not finite");
  }
  const double ppem = row.font_size * placement.scale;
  // Written as !(ppem <= LARGEST_PPEM) so that NaN is refused too; a product of two finite numbers
  // that overflows to infinity also fails here.
  if (!std::isfinite(row.font_size) || !(row.font_size > 0.0) || !(ppem <= LARGEST_PPEM)) {
    return "the font size " + number_text(row.font_size) + " at " + number_text(placement.scale) +
           " pixels a unit is not a size to draw (a positive size up to " +
           number_text(LARGEST_PPEM) + " pixels an em)";
  }
  for (const PlacedGlyph& glyph : row.glyphs) {
    if (!std::isfinite(glyph.x) || !std::isfinite(glyph.y)) {
      return "the glyph of cluster " + std::to_string(glyph.cluster) + " has no finite place";
    }
  }
  return std::nullopt;
}

}  // namespace

InkMeasurer::InkMeasurer(std::unique_ptr<GlyphRasterizer> rasterizer, InkOptions options)
    : rasterizer_(std::move(rasterizer)), options_(options) {}
// Defaulted here, where GlyphRasterizer is a complete type, as destroying the unique_ptr requires.
InkMeasurer::InkMeasurer(InkMeasurer&&) noexcept = default;
InkMeasurer& InkMeasurer::operator=(InkMeasurer&&) noexcept = default;
InkMeasurer::~InkMeasurer() = default;

std::variant<InkMeasurer, std::string> InkMeasurer::make(std::span<const std::uint8_t> font,
                                                         InkOptions options) {
  auto made = GlyphRasterizer::make(font);
  if (auto* failed = std::get_if<std::string>(&made)) {
    return std::move(*failed);
  }
  return InkMeasurer(std::get<std::unique_ptr<GlyphRasterizer>>(std::move(made)), options);
}

std::variant<std::vector<ClusterInk>, std::string> InkMeasurer::measure(
    const RowGlyphs& row, const Raster& raster, const RasterPlacement& placement) {
  if (auto refused = refusal(row, raster, placement)) {
    return std::move(*refused);
  }
  // Must come before the first place: the fits below keep pointers into the drawings this may
  // drop.
  rasterizer_->forget();
  const double scale = placement.scale;
  std::vector<GlyphFit> fits(row.glyphs.size());
  const double ppem = row.font_size * scale;
  std::vector<float> transmitted;
  // The context views `fits` itself, so each fit sees its neighbours' latest state; the vector
  // must not be resized from here on.
  const FitContext context{raster, *rasterizer_, ppem, hinting_at(ppem), fits, transmitted};
  for (std::size_t i = 0; i < fits.size(); ++i) {
    GlyphFit& fit = fits[i];
    fit.id = row.glyphs[i].id;
    // With the raster's left at 10 and 2 pixels a unit, a glyph at 30 is expected at pixel 40.
    fit.expected_x = (row.glyphs[i].x - placement.left) * scale;
    fit.expected_y = (row.glyphs[i].y - placement.top) * scale;
    fit.x = fit.expected_x;
    fit.y = fit.expected_y;
  }

  // First pass, in drawing order: each glyph starts where it is expected, moved by as much as the
  // glyph before it was found moved, since a reader's drift builds up along the row. Only the
  // glyphs already fitted hold their ink. A glyph is drawn first there, which also tells whether
  // it has ink at all.
  const int reach_x = std::max(1, static_cast<int>(std::ceil(options_.search_ems * context.ppem)));
  // A search of 0.5 em at 20 pixels an em reaches 10 pixels sideways and 2 up or down; neither
  // reach falls below 1.
  const int reach_y = std::max(1, reach_x / 4);
  double drift_x = 0.0;
  double drift_y = 0.0;
  for (std::size_t i = 0; i < fits.size(); ++i) {
    GlyphFit& fit = fits[i];
    // The missing glyph stands for a character the font lacks: whatever is drawn there is not
    // this font's glyph, so it is neither fitted nor held.
    if (fit.id == 0) {
      continue;
    }
    place(fit, fit.expected_x + drift_x, fit.expected_y + drift_y, context);
    fit.has_ink = !fit.image.shape->empty();
    if (!fit.has_ink) {
      // Back to the expected place; the drift passes over a space unchanged.
      fit.x = fit.expected_x;
      fit.y = fit.expected_y;
      continue;
    }
    // Leaving here keeps holds_ink false, so the later passes skip this glyph and its neighbours
    // are fitted without it.
    if (!ink_drawn(fit, context)) {
      // Bare paper where the glyph should start: nothing to fit it to; its score says how bare.
      score_glyph(fit, i, context);
      continue;
    }
    fit_glyph(fit, i, context);
    score_glyph(fit, i, context);
    // The search tries many places, so it is left to glyphs that the plain fit explains badly.
    if (fit.score < options_.least_score) {
      search_glyph(fit, i, context, reach_x, reach_y);
    }
    // A glyph of another font says nothing of the drift and would only mislead its neighbours.
    fit.holds_ink = fit.score >= options_.least_score;
    if (fit.holds_ink) {
      drift_x = fit.x - fit.expected_x;
      drift_y = fit.y - fit.expected_y;
    }
  }
  // Now the glyphs to the right hold ink as well, which the first pass could not take into
  // account. Fits change in place: a glyph sees this pass's result for those before it and the
  // last pass's for those after.
  for (int pass = 0; pass < MOST_PASSES; ++pass) {
    double moved = 0.0;
    for (std::size_t i = 0; i < fits.size(); ++i) {
      if (fits[i].holds_ink) {
        moved = std::max(moved, fit_glyph(fits[i], i, context));
      }
    }
    if (moved < SETTLED_PASS) {
      break;
    }
  }
  // Scores of the first pass are stale once neighbours have moved. Glyphs found on bare paper keep
  // theirs.
  for (std::size_t i = 0; i < fits.size(); ++i) {
    if (fits[i].has_ink && fits[i].ink_drawn) {
      score_glyph(fits[i], i, context);
    }
  }

  std::vector<ClusterInk> clusters;
  // Only neighbouring glyphs with the same cluster number are joined; a number that returns later
  // in the row gives a second entry. The inner loop takes at least one glyph, so `first` always
  // advances.
  for (std::size_t first = 0; first < fits.size();) {
    std::size_t end = first;
    ClusterInk cluster;
    cluster.cluster = row.glyphs[first].cluster;
    cluster.x = row.glyphs[first].x;
    cluster.y = row.glyphs[first].y;
    bool has_glyph_with_ink = false;
    bool is_missing = false;
    bool undrawn = false;
    double lowest = 1.0;
    for (; end < fits.size() && row.glyphs[end].cluster == cluster.cluster; ++end) {
      const GlyphFit& fit = fits[end];
      is_missing = is_missing || fit.id == 0;
      if (!fit.has_ink) {
        continue;
      }
      // The first glyph with ink moves the whole cluster, divided back into units: 3 pixels at 2
      // pixels a unit are 1.5.
      if (!has_glyph_with_ink) {
        cluster.x += (fit.x - fit.expected_x) / scale;
        cluster.y += (fit.y - fit.expected_y) / scale;
      }
      has_glyph_with_ink = true;
      undrawn = undrawn || !fit.ink_drawn;
      lowest = std::min(lowest, fit.score);
    }
    // The worst glyph decides, so one misfit is not hidden by good neighbours.
    cluster.score = has_glyph_with_ink ? lowest : 0.0;
    // The order matters: a missing glyph never gets has_ink, so tested later a cluster holding
    // only that would pass for one without ink.
    if (is_missing) {
      cluster.status = InkStatus::OtherFont;
    } else if (!has_glyph_with_ink) {
      cluster.status = InkStatus::NoInkExpected;
    } else if (undrawn) {
      cluster.status = InkStatus::NoInkDrawn;
    } else if (lowest < options_.least_score) {
      cluster.status = InkStatus::OtherFont;
    } else {
      cluster.status = InkStatus::Measured;
    }
    clusters.push_back(cluster);
    first = end;
  }
  return clusters;
}

// Used by measuring and drawing alike, so both see the same outlines at a given size; the limit
// itself is still hinted.
Hinting InkMeasurer::hinting_at(double ppem) const {
  return ppem <= options_.largest_hinted_ppem ? options_.hinting : Hinting::None;
}

Raster InkMeasurer::draw(const RowGlyphs& row, int width, int height,
                         const RasterPlacement& placement) {
  Raster raster;
  raster.width = std::max(0, width);
  raster.height = std::max(0, height);
  // Holds the share of paper still bare, not the ink. Two glyphs covering half a pixel each leave
  // 0.5 * 0.5 = 0.25 bare, hence 0.75 ink, and no overlap can exceed 1.
  std::vector<float> bare(
      static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height), 1.0F);
  const double ppem = row.font_size * placement.scale;
  // A size that cannot be drawn gives a blank raster, not an error.
  if (std::isfinite(ppem) && ppem > 0.0 && ppem <= LARGEST_PPEM) {
    rasterizer_->forget();
    // Glyph 0 is drawn like the others, though measuring leaves it out.
    for (const PlacedGlyph& glyph : row.glyphs) {
      const double x = (glyph.x - placement.left) * placement.scale;
      const double y = (glyph.y - placement.top) * placement.scale;
      // The limit keeps the whole pixel within an int after the rounding to 1/64.
      if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e9 || std::abs(y) > 1e9) {
        continue;
      }
      const PlacedImage image = rasterizer_->draw(glyph.id, ppem, std::llround(x * 64.0),
                                                  std::llround(y * 64.0), hinting_at(ppem));
      // Clipped to the raster; for a glyph without ink or wholly outside, the ranges are empty.
      const int x0 = std::max(0, image.left());
      const int x1 = std::min(raster.width, image.right());
      const int y0 = std::max(0, image.top());
      const int y1 = std::min(raster.height, image.bottom());
      for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
          bare[static_cast<std::size_t>(py) * static_cast<std::size_t>(raster.width) +
               static_cast<std::size_t>(px)] *= 1.0F - image.at(px, py);
        }
      }
    }
  }
  raster.coverage.resize(bare.size());
  std::transform(bare.begin(), bare.end(), raster.coverage.begin(),
                 [](float left) { return 1.0F - left; });
  return raster;
}

}  // namespace ink_measure
