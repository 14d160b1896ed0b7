/*
 * Measures where the ink of exported text rows landed in a browser's pictures of them. Each row
 * becomes a document in its own export form, the reader draws the batch, and each picture is
 * paired with its row by index. For a pair, the row's text is shaped with HarfBuzz to predict
 * where its glyphs belong, and the measurer compares that prediction with the raster. A failed
 * draw fails the whole batch, while a problem with one picture stays in that row's result.
 */
#include <text_export_spike/row_ink.hpp>

#include <hb.h>

#include <memory>
#include <string_view>
#include <utility>

#include <korvane_paint/font.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike {
namespace {

// The text an exported element holds: the row without its trailing spaces.
std::string_view exported_text(const Row& row) {
  std::string_view text = row.text;
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

// Members are initialised in declaration order, and each handle is created from the one before, so
// blob, face and font must stay in this order. The blob refers to the ROBOTO bytes without copying
// them.
struct HbFont {
  hb_blob_t* blob;
  hb_face_t* face;
  hb_font_t* font;
  HbFont()
      : blob(hb_blob_create(reinterpret_cast<const char*>(korvane_paint::ROBOTO.data()),
                            static_cast<unsigned>(korvane_paint::ROBOTO.size()),
                            HB_MEMORY_MODE_READONLY, nullptr, nullptr)),
        face(hb_face_create(blob, 0)),
        font(hb_font_create(face)) {
    // Scaling to the units per em makes HarfBuzz report advances and offsets in font units, which
    // row_glyphs converts with its unit factor.
    const int upem = static_cast<int>(hb_face_get_upem(face));
    hb_font_set_scale(font, upem, upem);
  }
  HbFont(const HbFont&) = delete;
  HbFont& operator=(const HbFont&) = delete;
  ~HbFont() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
};

}  // namespace

ink_measure::RowGlyphs row_glyphs(const Row& row, float font_size,
                                  const RoundTripSettings& settings) {
  const std::string_view text = exported_text(row);
  ink_measure::RowGlyphs glyphs;
  glyphs.font_size = static_cast<double>(font_size) * settings.scale;
  // The positions below are taken relative to row.xs.front(), which needs at least one entry.
  if (text.empty() || row.xs.empty()) {
    return glyphs;
  }
  // The character index of every byte that starts one.
  std::vector<std::size_t> char_of_byte(text.size() + 1, 0);
  std::size_t characters = 0;
  // Continuation bytes get the index of the character they belong to: a two-byte character
  // followed by "a" gives 0, 0, 1.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!utf8::is_continuation(static_cast<unsigned char>(text[i])) && i > 0) {
      ++characters;
    }
    char_of_byte[i] = characters;
  }
  const HbFont font;
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font.font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  // Pixels per font unit: at a size of 20 with 1000 units per em, an advance of 500 becomes 10.
  const double unit = glyphs.font_size / hb_face_get_upem(font.face);
  double pen = 0.0;
  double cluster_pen = 0.0;
  for (unsigned i = 0; i < count; ++i) {
    // With UTF-8 input, a HarfBuzz cluster value is a byte offset into the text, hence the lookup.
    const std::size_t character = char_of_byte[infos[i].cluster];
    // Glyphs that share a cluster keep one start, so a later one is shifted only by the advances
    // since that start.
    if (i == 0 || infos[i].cluster != infos[i - 1].cluster) {
      cluster_pen = pen;
    }
    const double screen_x =
        character < row.xs.size() ? static_cast<double>(row.xs[character] - row.xs.front()) : pen;
    // HarfBuzz offsets grow upwards and the picture's y grows downwards, so y_offset is
    // subtracted.
    glyphs.glyphs.push_back(ink_measure::PlacedGlyph{
        infos[i].codepoint, character,
        settings.element_x + screen_x + (pen - cluster_pen + positions[i].x_offset) * unit,
        settings.element_y - positions[i].y_offset * unit});
    pen += positions[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  return glyphs;
}

InkResult measure_ink(std::span<const RowToMeasure> rows, const RoundTripSettings& settings,
                      BrowserReader& reader, ink_measure::InkMeasurer& measurer, double scale) {
  std::vector<std::string> documents;
  documents.reserve(rows.size());
  // A copy, because the export form changes from row to row while the caller's settings stay
  // constant.
  RoundTripSettings form_settings = settings;
  for (const RowToMeasure& row : rows) {
    form_settings.export_form = row.form;
    documents.push_back(
        row_document(row_element(*row.row, row.font_size, form_settings), form_settings));
  }
  auto drawn = reader.draw(documents, scale);
  if (auto* failure = std::get_if<ReaderFailure>(&drawn)) {
    return std::move(*failure);
  }
  const auto& pictures = std::get<std::vector<DocumentPicture>>(drawn);
  // The loop below indexes pictures by row, so a differing count must end here.
  if (pictures.size() != rows.size()) {
    return ReaderFailure{reader.identity().name + " gave " + std::to_string(pictures.size()) +
                         " pictures for " + std::to_string(rows.size()) + " documents"};
  }
  std::vector<RowInk> inks;
  inks.reserve(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    inks.push_back(measure_picture(rows[r], pictures[r], settings, measurer));
  }
  return inks;
}

RowInk measure_picture(const RowToMeasure& row, const DocumentPicture& picture,
                       const RoundTripSettings& settings, ink_measure::InkMeasurer& measurer) {
  RowInk ink;
  if (!picture.problems.empty()) {
    ink.problems = picture.problems;
    return ink;
  }
  const ink_measure::RowGlyphs glyphs = row_glyphs(*row.row, row.font_size, settings);
  auto measured = measurer.measure(glyphs, picture.raster, picture.placement);
  if (auto* problem = std::get_if<std::string>(&measured)) {
    ink.problems.push_back("the ink could not be measured: " + *problem);
    return ink;
  }
  for (const ink_measure::ClusterInk& cluster :
       std::get<std::vector<ink_measure::ClusterInk>>(measured)) {
    // Takes off the element origin that row_glyphs added, so positions are relative to the text
    // element.
    ink.clusters.push_back(ClusterInkPosition{
        cluster.cluster, cluster.status, static_cast<float>(cluster.x - settings.element_x),
        static_cast<float>(cluster.y - settings.element_y), cluster.score});
  }
  return ink;
}

}  // namespace text_export_spike
