/*
 * Shapes a text with HarfBuzz in the embedded font and divides the summed advances by the font's
 * units per em, so that the result times a font size is the expected width.
 */
#include <text_export_spike/browser_reader.hpp>

#include <hb.h>
#include <korvane_paint/font.hpp>

namespace text_export_spike {

double embedded_advance_per_em(std::string_view text) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(korvane_paint::ROBOTO.data()),
                                   static_cast<unsigned>(korvane_paint::ROBOTO.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  const unsigned upem = hb_face_get_upem(face);
  // Scaled to its own units per em, the font reports advances in design units: a sum of 3072 at
  // 2048 units per em gives 1.5.
  hb_font_set_scale(font, static_cast<int>(upem), static_cast<int>(upem));
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  // Shaping needs a direction and a script, which are guessed from the text.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  long advance = 0;
  for (unsigned i = 0; i < count; ++i) {
    advance += positions[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return upem == 0 ? 0.0 : static_cast<double>(advance) / upem;
}

}  // namespace text_export_spike
