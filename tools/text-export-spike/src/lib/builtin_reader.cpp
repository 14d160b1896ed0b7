/*
 * Parses SVG documents in this process and reduces each text row to its cluster starts. A batch is
 * read one document at a time and in order, and the parsed head carries over from one document to
 * the next, so neighbours that share a head object cost one head parse between them.
 */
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
  // Compares pointers, not bytes, so an equal head in another object is parsed again. A document
  // without a head leaves the kept one untouched.
  if (document.head() != nullptr && document.head() != head_text_) {
    // Dropped first, so the old reading never outlives the string it was made from.
    head_.reset();
    head_text_ = document.head();
    head_.emplace(*head_text_);
  }
  const auto parsed = document.head() == nullptr
                          ? svg_reader::parse(document.rest(), options_)
                          : svg_reader::parse(*head_, document.rest(), options_);
  if (const auto* error = std::get_if<svg_reader::Error>(&parsed)) {
    reading.problems.push_back(svg_reader::describe(document.text(), *error));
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
