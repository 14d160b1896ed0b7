/*
 * Shapes a row's text with the embedded font and places the resulting glyphs, and writes single
 * glyphs as SVG path data. One font object, built on first use, serves shaping, outlines and the
 * units-per-em query. Shaping works in font units and is scaled to points only when a glyph is
 * placed, while outlines stay in font units. Both negate the font's upward y to suit SVG.
 */
#include <text_export_spike/embedded_glyphs.hpp>

#include <hb.h>

#include <korvane_paint/font.hpp>
#include <text_export_spike/number_format.hpp>
#include <text_export_spike/svg_export.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike {
namespace {

// The font in HarfBuzz at its own units. HarfBuzz objects may be used from any thread once
// made, so one is made on first use and shared by every later call.
class EmbeddedFont {
 public:
  EmbeddedFont()
      : blob_(hb_blob_create(reinterpret_cast<const char*>(korvane_paint::ROBOTO.data()),
                             static_cast<unsigned>(korvane_paint::ROBOTO.size()),
                             HB_MEMORY_MODE_READONLY, nullptr, nullptr)),
        face_(hb_face_create(blob_, 0)),
        font_(hb_font_create(face_)),
        draw_(hb_draw_funcs_create()) {
    // With the scale equal to the units per em, advances, offsets and outline points all come back
    // in unscaled font units.
    const int upem = static_cast<int>(hb_face_get_upem(face_));
    hb_font_set_scale(font_, upem, upem);
    hb_font_make_immutable(font_);
    hb_draw_funcs_set_move_to_func(draw_, move_to, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(draw_, line_to, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(draw_, quadratic_to, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(draw_, cubic_to, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(draw_, close_path, nullptr, nullptr);
    hb_draw_funcs_make_immutable(draw_);
  }
  EmbeddedFont(const EmbeddedFont&) = delete;
  EmbeddedFont& operator=(const EmbeddedFont&) = delete;
  ~EmbeddedFont() {
    hb_draw_funcs_destroy(draw_);
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
  }

  [[nodiscard]] hb_font_t* font() const { return font_; }
  [[nodiscard]] double units_per_em() const { return hb_face_get_upem(face_); }

  [[nodiscard]] std::string outline(std::uint32_t glyph) const {
    std::string path;
    // HarfBuzz 6 draws through hb_font_get_glyph_shape; later versions name it
    // hb_font_draw_glyph.
    hb_font_get_glyph_shape(font_, glyph, draw_, &path);
    return path;
  }

 private:
  // Appends one coordinate pair to the path. A zero command continues the previous one, so a
  // quadratic curve becomes Q, its control point, a space and its end point.
  static void point(void* data, char command, float x, float y) {
    std::string& path = *static_cast<std::string*>(data);
    if (command != 0) {
      path += command;
    } else {
      path += ' ';
    }
    append_svg_number(path, x);
    path += ' ';
    append_svg_number(path, -y);
  }
  static void move_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    point(data, 'M', x, y);
  }
  static void line_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    point(data, 'L', x, y);
  }
  static void quadratic_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy,
                           float x, float y, void*) {
    point(data, 'Q', cx, cy);
    point(data, 0, x, y);
  }
  static void cubic_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y,
                       float c2x, float c2y, float x, float y, void*) {
    point(data, 'C', c1x, c1y);
    point(data, 0, c2x, c2y);
    point(data, 0, x, y);
  }
  static void close_path(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
    *static_cast<std::string*>(data) += 'Z';
  }

  // Members are initialized in this order, and each of the first three is needed to make the next.
  hb_blob_t* blob_;
  hb_face_t* face_;
  hb_font_t* font_;
  hb_draw_funcs_t* draw_;
};

// Initialization of a local static is thread-safe, so concurrent first calls still build a single
// font.
const EmbeddedFont& embedded_font() {
  static const EmbeddedFont font;
  return font;
}

}  // namespace

std::vector<RowGlyph> placed_glyphs(const Row& row, double font_size, double x, double y) {
  const std::string_view text = exported_text(row.text);
  std::vector<RowGlyph> glyphs;
  // Without this check, xs.front() below would be undefined for a row without positions.
  if (text.empty() || row.xs.empty()) {
    return glyphs;
  }
  // The character index of every byte that starts one.
  std::vector<std::size_t> char_of_byte(text.size() + 1, 0);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes keep the index of their character: a one-byte, a two-byte and a one-byte
    // character give 0, 1, 1, 2.
    if (!utf8::is_continuation(static_cast<unsigned char>(text[i])) && i > 0) {
      ++characters;
    }
    char_of_byte[i] = characters;
  }
  const EmbeddedFont& font = embedded_font();
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  // Sets the direction, script and language from the text; hb_shape needs a direction.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font.font(), buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  const double unit = font_size / font.units_per_em();
  double pen = 0.0;
  double cluster_pen = 0.0;
  glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    // HarfBuzz reports a cluster as the byte offset given by hb_buffer_add_utf8, while row.xs is
    // indexed by character.
    const std::size_t character = char_of_byte[infos[i].cluster];
    // Remembers where the cluster began, so that its later glyphs can be set relative to its
    // first.
    if (i == 0 || infos[i].cluster != infos[i - 1].cluster) {
      cluster_pen = pen;
    }
    // Positions are taken relative to the row's first: with xs of 5 and 13, the second character
    // lands at x + 8. A character beyond xs falls back to the font's own advances.
    const double screen_x = character < row.xs.size()
                                ? static_cast<double>(row.xs[character] - row.xs.front())
                                : pen * unit;
    // At size 16 and 2000 units per em, unit is 0.008. If a cluster starts at pen 1000 and its
    // first glyph advances 500, the second glyph sits 4 points right of the cluster's origin,
    // before its own offset.
    glyphs.push_back(RowGlyph{infos[i].codepoint, character,
                              x + screen_x + (pen - cluster_pen + positions[i].x_offset) * unit,
                              y - positions[i].y_offset * unit});
    pen += positions[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  return glyphs;
}

double embedded_units_per_em() {
  return embedded_font().units_per_em();
}

std::string glyph_outline(std::uint32_t glyph) {
  return embedded_font().outline(glyph);
}

}  // namespace text_export_spike
