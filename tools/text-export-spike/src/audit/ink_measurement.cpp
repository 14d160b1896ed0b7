#include "ink_measurement.hpp"

#include <string>
#include <vector>

#include <utf8/utf8.hpp>

namespace text_export_audit {

using text_export_spike::ClusterInkPosition;

text_export_spike::RowMeasurement measurement_from_ink(
    const text_export_spike::RowToMeasure& row, const text_export_spike::RowInk& ink,
    const text_export_spike::RoundTripSettings& settings) {
  text_export_spike::RoundTripSettings form_settings = settings;
  form_settings.export_form = row.form;
  text_export_spike::DocumentReading reading;
  reading.problems = ink.problems;
  // A row without clusters had no text to draw, as a reading without a text node.
  if (ink.problems.empty() && !ink.clusters.empty()) {
    const std::vector<char32_t> characters = utf8::decode_all(row.row->text);
    text_export_spike::GlyphRow& glyphs = reading.text_nodes.emplace_back();
    for (std::size_t c = 0; c < ink.clusters.size(); ++c) {
      const ClusterInkPosition& cluster = ink.clusters[c];
      if (cluster.status != ink_measure::InkStatus::Measured) {
        continue;
      }
      // A cluster's characters run to the next cluster, the last one to the row's last
      // character with ink (trailing spaces are not exported).
      std::size_t end =
          c + 1 < ink.clusters.size() ? ink.clusters[c + 1].char_index : characters.size();
      while (c + 1 == ink.clusters.size() && end > cluster.char_index + 1 &&
             characters[end - 1] == U' ') {
        --end;
      }
      std::string text;
      for (std::size_t i = cluster.char_index; i < end && i < characters.size(); ++i) {
        utf8::append(text, characters[i]);
      }
      glyphs.push_back(
          text_export_spike::GlyphEntry{cluster.char_index, settings.element_x + cluster.x, text});
    }
  }
  text_export_spike::RowMeasurement measurement = text_export_spike::measurement_from(
      *row.row, text_export_spike::row_element(*row.row, row.font_size, form_settings), reading,
      form_settings);
  if (row.document_clusters != nullptr && *row.document_clusters) {
    text_export_spike::keep_document_clusters(measurement, **row.document_clusters);
  }
  return measurement;
}

}  // namespace text_export_audit
