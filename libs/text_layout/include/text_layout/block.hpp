#pragma once

#include <cstdint>
#include <vector>

#include <text_layout/request.hpp>

namespace text_layout {

struct Vec2 {
  float x = 0.0F;
  float y = 0.0F;
};

/// One character's glyph. Characters shaped together (a ligature) each get a glyph of their
/// own, placed at the font's ligature carets or at even fractions of the ligature's advance.
struct Glyph {
  char32_t chr = 0;           ///< the character this glyph stands for
  float x = 0.0F;             ///< pen position within the row, points
  float y = 0.0F;             ///< baseline within the row, points
  float advance = 0.0F;       ///< distance to the next character's pen, points
  std::uint32_t section = 0;  ///< index into the request's sections (the overflow
                              ///< character takes the section of the character it follows)
};

struct LaidOutRow {
  Vec2 offset;  ///< top-left corner of the row in the block, points
  Vec2 size;    ///< width up to the end of the last glyph, and the row's height, points
  std::vector<Glyph> glyphs;
};

/// The result of one layout; never changes once returned.
struct LaidOutBlock {
  LayoutRequest request;          ///< the request it was laid out from, for painting
  float pixels_per_point = 1.0F;  ///< the density actually used (see the engine's policy)
  std::vector<LaidOutRow> rows;   ///< top to bottom
  Vec2 size;                      ///< the rows' bounding size, points
};

}  // namespace text_layout
