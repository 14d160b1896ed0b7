#include <text_export_spike/builtin_reader.hpp>

#include <variant>

#include <svg_reader/svg_reader.hpp>
#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/svg_measure.hpp>

namespace text_export_spike {

BuiltinReader::BuiltinReader() : options_(svg_options()) {}

ReaderIdentity BuiltinReader::identity() const {
  return ReaderIdentity{"builtin", TEXT_EXPORT_SPIKE_VERSION};
}

DocumentReading BuiltinReader::read_one(const Document& document) {
  DocumentReading reading;
  const std::string text = document.text();
  const auto parsed = svg_reader::parse(text, options_);
  if (const auto* error = std::get_if<svg_reader::Error>(&parsed)) {
    reading.problems.push_back(svg_reader::describe(text, *error));
    return reading;
  }
  for (const GlyphRow& glyphs : svg_rows(std::get<svg_reader::Tree>(parsed))) {
    reading.text_nodes.push_back(cluster_starts(glyphs));
  }
  return reading;
}

ReadResult BuiltinReader::read(std::span<const Document> documents) {
  std::vector<DocumentReading> readings;
  readings.reserve(documents.size());
  for (const Document& document : documents) {
    readings.push_back(read_one(document));
  }
  return readings;
}

}  // namespace text_export_spike
