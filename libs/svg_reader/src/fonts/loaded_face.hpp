#pragma once

#include <hb-ot.h>
#include <hb.h>

namespace svg_reader {

/// One face of a loaded font, with a HarfBuzz font object scaled to font units. Both HarfBuzz
/// objects are made immutable when loaded, so shaping with them from several trees at once is
/// safe.
struct LoadedFace {
  explicit LoadedFace(hb_face_t* hb_face);
  ~LoadedFace();
  LoadedFace(const LoadedFace&) = delete;
  LoadedFace& operator=(const LoadedFace&) = delete;

  [[nodiscard]] bool has_glyph(char32_t code_point) const;

  hb_face_t* face;
  hb_font_t* font;
  unsigned units_per_em;
};

}  // namespace svg_reader
