/*
 * Turns glyphs of the embedded font into SVG path data by letting HarfBuzz call back once per
 * drawing command. The callbacks append to a Markup whose address travels through HarfBuzz as an
 * untyped pointer. Outlines are built on first reference and kept in a map, from which the
 * definitions are later written, so references must come before the definitions.
 */
#include "glyph_outlines.hpp"

#include <korvane_paint/font.hpp>

namespace text_export_report {
namespace {

Markup& to(void* draw_data) {
  return *static_cast<Markup*>(draw_data);
}

// Negates y because fonts count upward and SVG downward: the point (100, 700) is written with y =
// -700.
void point(Markup& path, float x, float y) {
  path.coordinate(x).raw(" ").coordinate(-static_cast<double>(y));
}

void move_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  point(to(data).raw("M"), x, y);
}

void line_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  point(to(data).raw("L"), x, y);
}

void quadratic_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x,
                  float y, void*) {
  point(to(data).raw("Q"), cx, cy);
  point(to(data).raw(" "), x, y);
}

void cubic_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
              float c2y, float x, float y, void*) {
  point(to(data).raw("C"), c1x, c1y);
  point(to(data).raw(" "), c2x, c2y);
  point(to(data).raw(" "), x, y);
}

void close_path(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
  to(data).raw("Z");
}

}  // namespace

// Each HarfBuzz object holds its own reference to the one it was made from, so the local blob and
// face references can be dropped here while the font keeps both alive. No scale is set, so the
// font keeps HarfBuzz's default of the face's units per em, and advances and outlines come in font
// units.
GlyphOutlines::GlyphOutlines() {
  // The font lives in the program's read-only data for as long as the program runs.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(korvane_paint::ROBOTO.data()),
                                   static_cast<unsigned>(korvane_paint::ROBOTO.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  font_.reset(hb_font_create(face));
  units_per_em_ = static_cast<double>(hb_face_get_upem(face));
  hb_face_destroy(face);

  hb_draw_funcs_t* funcs = hb_draw_funcs_create();
  hb_draw_funcs_set_move_to_func(funcs, move_to, nullptr, nullptr);
  hb_draw_funcs_set_line_to_func(funcs, line_to, nullptr, nullptr);
  hb_draw_funcs_set_quadratic_to_func(funcs, quadratic_to, nullptr, nullptr);
  hb_draw_funcs_set_cubic_to_func(funcs, cubic_to, nullptr, nullptr);
  hb_draw_funcs_set_close_path_func(funcs, close_path, nullptr, nullptr);
  hb_draw_funcs_make_immutable(funcs);
  draw_funcs_.reset(funcs);
}

std::uint32_t GlyphOutlines::glyph(char32_t character) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(font_.get(), character, &glyph)) {
    return 0;
  }
  return glyph;
}

double GlyphOutlines::advance(std::uint32_t glyph) const {
  return static_cast<double>(hb_font_get_glyph_h_advance(font_.get(), glyph));
}

// Caches the path data even when it is empty, so a blank glyph is drawn through HarfBuzz just
// once. Glyph 37 gives the address "#g37", which has to match the id "g37" that append_definitions
// writes.
bool GlyphOutlines::append_reference(Markup& markup, std::uint32_t glyph) {
  auto found = used_.find(glyph);
  if (found == used_.end()) {
    found = used_.emplace(glyph, path_data(glyph)).first;
  }
  if (found->second.empty()) {
    return false;
  }
  markup.raw("#g").count(glyph);
  return true;
}

void GlyphOutlines::append_definitions(Markup& markup) const {
  for (const auto& [glyph, data] : used_) {
    if (data.empty()) {
      continue;
    }
    markup.raw("<path id=\"g").count(glyph).raw("\" d=\"").raw(data).raw("\"/>");
  }
}

std::string GlyphOutlines::path_data(std::uint32_t glyph) const {
  Markup path;
  // hb 6 draws through hb_font_get_glyph_shape; later versions name it hb_font_draw_glyph.
  hb_font_get_glyph_shape(font_.get(), glyph, draw_funcs_.get(), &path);
  return std::move(path.str());
}

}  // namespace text_export_report
