#pragma once

// The embedded font's own glyphs for a row: shaped with HarfBuzz and set where the on-screen
// layout put each cluster, and each glyph's outline. What a reader that draws the row exactly
// would draw.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <text_export_spike/row.hpp>

namespace text_export_spike {

/// One glyph of the embedded font, placed.
struct RowGlyph {
  std::uint32_t glyph = 0;
  /// The index of the first character of the glyph's cluster in the row.
  std::size_t character = 0;
  /// The glyph's origin, in points.
  double x = 0.0;
  double y = 0.0;
};

/// The glyphs of the row's exported text (exported_text), shaped with the embedded font at
/// `font_size` points, in the shaper's order: each cluster's origin where the on-screen layout
/// put its first character relative to the row's first one, added to (x, y), and a glyph after
/// the first of its cluster as far from it as the font sets it. Empty for an empty text.
[[nodiscard]] std::vector<RowGlyph> placed_glyphs(const Row& row, double font_size, double x,
                                                  double y);

/// The embedded font's units per em.
[[nodiscard]] double embedded_units_per_em();

/// The glyph's outline as SVG path data in font units, with y pointing down (the font's y
/// negated), so that a uniform scale draws it at its origin; empty for a glyph that draws
/// nothing, as a space does.
[[nodiscard]] std::string glyph_outline(std::uint32_t glyph);

}  // namespace text_export_spike
