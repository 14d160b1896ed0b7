#pragma once

// Rows of the embedded font shaped by HarfBuzz without hinting, for the tests and the benchmark:
// glyph ids and the origins the font's advances and kerning give them.

#include <hb.h>

#include <cstddef>
#include <span>
#include <string_view>

#include <ink_measure/ink_measure.hpp>

namespace ink_measure::testing {

/// `text` at `font_size` user units from the origin (x, y); each glyph's cluster is the byte
/// offset of its first character.
inline RowGlyphs shaped_row(std::span<const std::uint8_t> font, std::string_view text,
                            double font_size, double x, double y) {
  hb_blob_t* blob =
      hb_blob_create(reinterpret_cast<const char*>(font.data()), static_cast<unsigned>(font.size()),
                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* hb_font = hb_font_create(face);
  const unsigned upem = hb_face_get_upem(face);
  hb_font_set_scale(hb_font, static_cast<int>(upem), static_cast<int>(upem));
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(hb_font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  RowGlyphs row;
  row.font_size = font_size;
  const double unit = font_size / upem;
  double pen = 0.0;
  for (unsigned i = 0; i < count; ++i) {
    row.glyphs.push_back(PlacedGlyph{infos[i].codepoint, infos[i].cluster,
                                     x + (pen + positions[i].x_offset) * unit,
                                     y - positions[i].y_offset * unit});
    pen += positions[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(hb_font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return row;
}

}  // namespace ink_measure::testing
