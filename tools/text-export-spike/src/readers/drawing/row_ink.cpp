/*
 * Draws rows of text as SVG documents and measures where the ink of their glyph clusters fell.
 * measure_ink builds one document per row, has the reader draw them in a single call and hands
 * each picture with its row to measure_picture, which gives the measurer the glyph positions from
 * row_glyphs. A reader failure ends the whole run, while a problem with one picture stays in that
 * row's result.
 */
#include <text_export_spike/row_ink.hpp>

#include <utility>

#include <text_export_spike/embedded_glyphs.hpp>

namespace text_export_spike {

ink_measure::RowGlyphs row_glyphs(const Row& row, float font_size,
                                  const RoundTripSettings& settings) {
  ink_measure::RowGlyphs glyphs;
  // A font size of 12 with settings.scale 1.5 is placed and measured as 18.
  glyphs.font_size = static_cast<double>(font_size) * settings.scale;
  for (const RowGlyph& glyph :
       placed_glyphs(row, glyphs.font_size, settings.element_x, settings.element_y)) {
    glyphs.glyphs.push_back(
        ink_measure::PlacedGlyph{glyph.glyph, glyph.character, glyph.x, glyph.y});
  }
  return glyphs;
}

InkResult measure_ink(std::span<const RowToMeasure> rows, const RoundTripSettings& settings,
                      DrawingReader& reader, ink_measure::InkMeasurer& measurer, double scale) {
  std::vector<Document> documents;
  documents.reserve(rows.size());
  const DocumentHead head = document_head(settings);
  // A copy, because the export form changes from row to row while the head is shared.
  RoundTripSettings form_settings = settings;
  for (const RowToMeasure& row : rows) {
    form_settings.export_form = row.form;
    documents.push_back(svg_document(head, row_element(*row.row, row.font_size, form_settings)));
  }
  auto drawn = reader.draw(documents, scale);
  if (auto* failure = std::get_if<ReaderFailure>(&drawn)) {
    return std::move(*failure);
  }
  const auto& pictures = std::get<std::vector<DocumentPicture>>(drawn);
  // Pictures are matched to rows by index alone, so a differing count must stop here, before
  // pictures[r] is read.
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
    // Positions become relative to the element's origin: x 12.5 with element_x 10 gives 2.5.
    ink.clusters.push_back(ClusterInkPosition{
        cluster.cluster, cluster.status, static_cast<float>(cluster.x - settings.element_x),
        static_cast<float>(cluster.y - settings.element_y), cluster.score});
  }
  return ink;
}

}  // namespace text_export_spike
