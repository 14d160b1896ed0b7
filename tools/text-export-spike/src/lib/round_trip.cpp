/*
 * Measures how far a reader places each cluster of a row from where the layout put it. Rows are
 * exported to SVG documents, the reader reads the documents in batches, and each reading is
 * compared with its row relative to the row's start. Clusters affected by characters the font
 * lacks are then marked as left out, and for a reader other than the built-in one the clusters are
 * cut down to those a built-in reading finds. Some rows give the reader no document, so indices
 * are kept to lead from rows to documents and back.
 */
#include <text_export_spike/round_trip.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/font_coverage.hpp>
#include <text_export_spike/number_format.hpp>
#include <text_export_spike/output_text.hpp>
#include <text_export_spike/reordering.hpp>
#include <text_export_spike/row_pieces.hpp>
#include <text_layout/engine.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike {
namespace {

// Per character of `characters`: whether its grapheme cluster holds a character that the
// embedded font lacks. A reader that falls back draws the whole grapheme (an emoji with its
// variation selector, a letter with its marks) from the other font.
std::vector<bool> in_missing_grapheme(const std::vector<char32_t>& characters) {
  std::vector<bool> missing(characters.size(), false);
  std::vector<std::size_t> starts = grapheme_starts(characters);
  // The end of the text closes the last grapheme, so that each one runs from its start to the next
  // entry.
  starts.push_back(characters.size());
  for (std::size_t g = 0; g + 1 < starts.size(); ++g) {
    const auto first = characters.begin() + static_cast<std::ptrdiff_t>(starts[g]);
    const auto last = characters.begin() + static_cast<std::ptrdiff_t>(starts[g + 1]);
    if (std::any_of(first, last, [](char32_t c) { return !embedded_font_covers(c); })) {
      // One uncovered character marks its whole grapheme: a covered letter followed by a mark the
      // font lacks has both flagged.
      std::fill(missing.begin() + static_cast<std::ptrdiff_t>(starts[g]),
                missing.begin() + static_cast<std::ptrdiff_t>(starts[g + 1]), true);
    }
  }
  return missing;
}

// "U+0007", "U+0007 and U+FFFE", "U+0001, U+0002 and U+FFFF".
std::string code_point_list(std::u32string_view characters) {
  std::string list;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (i > 0) {
      list += i + 1 == characters.size() ? " and " : ", ";
    }
    list += code_point_text(characters[i]);
  }
  return list;
}

// The measurement of a row for which no document was written: nothing placed, and why.

// The measurement of a row whose form writes no characters: nothing a reader could tell about
// its characters, and why.
RowMeasurement without_characters(std::string element) {
  RowMeasurement measurement;
  measurement.element = std::move(element);
  measurement.problems.push_back({RowProblemKind::NoCharacters, std::string(NO_CHARACTERS_REASON)});
  return measurement;
}

// A failure whose documents are counted among those the reader was given, recounted among the
// batch's rows, of which those not exported were never given.
ReaderFailure as_rows_failure(ReaderFailure failure,
                              const std::vector<std::optional<std::size_t>>& read_at) {
  if (!failure.documents) {
    return failure;
  }
  // With read_at {0, none, 1}, the documents belong to rows 0 and 2, so a failure naming document
  // 1 is renumbered to row 2. An index beyond the documents is left as it is.
  std::vector<std::size_t> row_of_document;
  for (std::size_t row = 0; row < read_at.size(); ++row) {
    if (read_at[row]) {
      row_of_document.push_back(row);
    }
  }
  for (std::size_t& index : failure.documents->indices) {
    if (index < row_of_document.size()) {
      index = row_of_document[index];
    }
  }
  // The message must be made again, since the old one still names the documents by their former
  // numbers.
  failure.message = message_naming(failure, describe_documents(failure.documents->indices));
  return failure;
}

}  // namespace

// Returns the reason a size cannot be drawn, or nothing when it can. `as_written` matters just for
// a size that is not finite, where the float no longer shows the number that was in the input.
std::optional<std::string> undrawable_size(float size, const RoundTripSettings& settings,
                                           std::optional<std::string_view> as_written) {
  if (!std::isfinite(size)) {
    if (as_written) {
      return "font size " + std::string(*as_written) +
             " is beyond the range of a 32-bit float, which reads it as " + svg_number(size);
    }
    return "font size " + svg_number(size) + " is not finite";
  }
  // NaN has been turned away above, so this catches zero and negative sizes.
  if (!(size > 0.0F)) {
    return "font size " + svg_number(size) + " is not positive";
  }
  // In double, as the engine computes it, so that a product that overflows float still counts.
  const double pixels = static_cast<double>(size) * static_cast<double>(settings.scale) *
                        static_cast<double>(settings.pixels_per_point);
  // A size that comes to exactly the largest is still drawn.
  if (pixels > static_cast<double>(text_layout::MAX_FONT_PIXELS)) {
    return "font size " + svg_number(size) + " pt is above the text engine's largest size (" +
           svg_number(text_layout::MAX_FONT_PIXELS) + " px at " +
           svg_number(settings.pixels_per_point * settings.scale) + " px/pt)";
  }
  return std::nullopt;
}

// Among equal deviations the first cluster wins. Nothing is returned when no cluster is compared,
// or when those compared have NaN deviations.
std::optional<std::size_t> worst_cluster(const RowMeasurement& measurement) {
  std::optional<std::size_t> worst;
  for (std::size_t i = 0; i < measurement.clusters.size(); ++i) {
    const ClusterMeasurement& cluster = measurement.clusters[i];
    if (!is_compared(cluster)) {
      continue;
    }
    // `>` is false for NaN, so a NaN deviation never becomes the worst one.
    if (worst ? cluster.deviation > measurement.clusters[*worst].deviation
              : cluster.deviation >= 0.0F) {
      worst = i;
    }
  }
  return worst;
}

void add_cluster(RowMeasurement& measurement, ClusterMeasurement cluster, std::string_view text) {
  // The offset has to be taken before the text is appended. Clusters refer to slices of the one
  // shared string instead of holding strings of their own.
  cluster.text_offset = static_cast<std::uint32_t>(measurement.cluster_texts.size());
  cluster.text_length = static_cast<std::uint32_t>(text.size());
  measurement.cluster_texts += text;
  measurement.clusters.push_back(cluster);
}

// Zero also results when nothing could be compared, so it does not by itself show that the reader
// agreed with the layout.
float max_deviation(const RowMeasurement& measurement) {
  const auto worst = worst_cluster(measurement);
  return worst ? measurement.clusters[*worst].deviation : 0.0F;
}

// Keeps the first glyph with text for each character index, in the reader's order, which need not
// be ascending. Glyphs without text start no cluster and do not take up the index.
GlyphRow cluster_starts(const GlyphRow& glyphs) {
  GlyphRow starts;
  std::set<std::size_t> taken;
  for (const GlyphEntry& glyph : glyphs) {
    if (!glyph.text.empty() && taken.insert(glyph.char_index).second) {
      starts.push_back(glyph);
    }
  }
  return starts;
}

void compare_row(RowMeasurement& measurement, const Row& row, const GlyphRow& glyphs,
                 float element_x) {
  measurement.missing_characters = characters_missing_from_font(row.text);
  for (const GlyphEntry& glyph : cluster_starts(glyphs)) {
    // This also covers an empty row: any index is past its end, so xs[0] below is not reached.
    if (glyph.char_index >= row.xs.size()) {
      measurement.problems.push_back(
          {RowProblemKind::IndexPastRow, "the reader placed character " +
                                             std::to_string(glyph.char_index) + " of a row of " +
                                             std::to_string(row.xs.size()) + " characters"});
      continue;
    }
    // Single precision, one rounding per operation, in this order: the figures debug_row has
    // always printed.
    const float reader_x = glyph.x - element_x;
    // The sign is turned round: with xs {10, 16.5}, the second character has offset -6.5. If the
    // reader puts it at 26.75 in an element at x 20, reader_x is 6.75, the deviation is 0.25 and
    // screen_x is stored as 6.5.
    const float layout_offset = row.xs[0] - row.xs[glyph.char_index];
    const float deviation = std::fabs(reader_x + layout_offset);
    add_cluster(measurement,
                ClusterMeasurement{
                    .char_index = glyph.char_index,
                    .screen_x = -layout_offset,
                    .reader_x = reader_x,
                    .deviation = deviation,
                    .missing_glyph = !characters_missing_from_font(glyph.text).empty(),
                },
                glyph.text);
  }
}

// A missing character may be drawn from another font with another advance, so its own cluster and
// those it can push aside say nothing about the export. They are marked left_out and stay in the
// list. Which clusters count as pushed aside depends on the form.
void leave_out_missing(RowMeasurement& measurement, const Row& row, ExportForm form) {
  if (measurement.missing_characters.empty() &&
      std::none_of(measurement.clusters.begin(), measurement.clusters.end(),
                   [](const ClusterMeasurement& cluster) { return cluster.missing_glyph; })) {
    return;
  }
  const std::vector<char32_t> characters = utf8::decode_all(row.text);
  const std::vector<bool> missing = in_missing_grapheme(characters);
  // When no character is missing this equals missing.size(), which the cases below rely on to mean
  // that nothing moved.
  const auto first_missing =
      static_cast<std::size_t>(std::find(missing.begin(), missing.end(), true) - missing.begin());
  // With words, only a missing character earlier in the same word moves a cluster.
  std::vector<bool> moved_in_word;
  if (form == ExportForm::Words) {
    moved_in_word.assign(missing.size(), false);
    const std::vector<std::size_t> words = word_starts(row.text);
    std::size_t word = 0;
    bool missing_before = false;
    for (std::size_t i = 0; i < missing.size(); ++i) {
      // A new word has its own start, so a shift from the word before ends here. With words
      // starting at 0 and 6 and character 2 missing, characters 3 to 5 are marked and 6 is not.
      if (word < words.size() && words[word] == i) {
        ++word;
        missing_before = false;
      }
      // Stored before the character itself is counted, so a missing character does not mark itself
      // as moved; `own` below covers it.
      moved_in_word[i] = missing_before;
      missing_before = missing_before || missing[i];
    }
  }
  for (ClusterMeasurement& cluster : measurement.clusters) {
    const bool own = cluster.missing_glyph ||
                     (cluster.char_index < missing.size() && missing[cluster.char_index]);
    bool moved = false;
    switch (form) {
      // The row's whole advance is pinned, so a different advance anywhere is spread over the row
      // and moves even the characters before it.
      case ExportForm::TextLength:
      case ExportForm::SpacingAndGlyphs:
        moved = first_missing < missing.size();
        break;
      // Nothing is pinned, so a shift carries on to what follows and leaves earlier characters
      // where they were.
      case ExportForm::Plain:
        moved = cluster.char_index > first_missing;
        break;
      case ExportForm::Words:
        moved = cluster.char_index < moved_in_word.size() && moved_in_word[cluster.char_index];
        break;
      case ExportForm::XList:
      case ExportForm::Clusters:
      case ExportForm::Outlines:
        break;
    }
    // A mark set earlier is kept; this step adds reasons to leave a cluster out and takes none
    // away.
    cluster.left_out = cluster.left_out || own || moved;
  }
}

// The font size takes the same scale as the layout, or the two sides would be compared at
// different sizes. The element's x is the one that compare_row subtracts again.
std::string row_element(const Row& row, float font_size, const RoundTripSettings& settings) {
  return text_element(row, settings.export_form, settings.element_x, settings.element_y,
                      font_size * settings.scale);
}

DocumentHead document_head(const RoundTripSettings& settings) {
  return document_head(settings.document_width, settings.document_height);
}

Document row_document(std::string_view element, const RoundTripSettings& settings) {
  return svg_document(document_head(settings), element);
}

// Turns one document's reading into the row's measurement. Problems are gathered first and
// reported together; if there are any, no cluster is compared, because the positions would not
// describe this text in this font.
RowMeasurement measurement_from(const Row& row, std::string element, const DocumentReading& reading,
                                const RoundTripSettings& settings) {
  RowMeasurement measurement;
  measurement.element = std::move(element);
  measurement.reordering = reordering_reason(row.text);
  for (const std::string& problem : reading.problems) {
    measurement.problems.push_back({RowProblemKind::Reader, problem});
  }
  if (!reading.font_used) {
    measurement.problems.push_back(
        {RowProblemKind::FontNotUsed, "the reader did not lay the text out in the embedded font"});
  }
  for (const std::string& unmatched : reading.unmatched) {
    measurement.problems.push_back({RowProblemKind::NotMatched, unmatched});
  }
  if (!measurement.problems.empty()) {
    return measurement;
  }
  if (reading.text_nodes.empty()) {
    measurement.problems.push_back({RowProblemKind::NoTextNode, "the document has no text node"});
    return measurement;
  }
  // A row is written as one element, so just the first text node is compared, and the list of
  // characters in another face is taken from the same first place.
  compare_row(measurement, row, reading.text_nodes.front(), settings.element_x);
  leave_out_missing(measurement, row, settings.export_form);
  if (!reading.other_face.empty()) {
    const std::vector<std::size_t>& other = reading.other_face.front();
    for (ClusterMeasurement& cluster : measurement.clusters) {
      // The search needs the reader's list in ascending order.
      cluster.font_not_used = std::binary_search(other.begin(), other.end(), cluster.char_index);
    }
  }
  return measurement;
}

RowMeasurement not_exportable(std::u32string_view characters) {
  RowMeasurement measurement;
  measurement.problems.push_back(
      {RowProblemKind::NotExportable,
       "the row holds " + code_point_list(characters) +
           ", which an XML 1.0 document cannot carry; no document was written"});
  return measurement;
}

// Gives the character indices at which the document's clusters start, or nothing when the built-in
// reading has problems or no usable cluster. Nothing is different from an empty list, which would
// make keep_document_clusters drop every cluster.
std::optional<std::vector<std::size_t>> document_clusters(const DocumentReading& builtin_reading) {
  if (!builtin_reading.problems.empty() || builtin_reading.text_nodes.empty() ||
      builtin_reading.text_nodes.front().empty()) {
    return std::nullopt;
  }
  std::vector<std::size_t> starts;
  for (const GlyphEntry& cluster : cluster_starts(builtin_reading.text_nodes.front())) {
    starts.push_back(cluster.char_index);
  }
  // Glyphs may be present and yet all be without text, which leaves no start.
  if (starts.empty()) {
    return std::nullopt;
  }
  // keep_document_clusters searches by halves and needs ascending order.
  std::sort(starts.begin(), starts.end());
  return starts;
}

// `starts` must be ascending. cluster_texts is left whole, so the offsets of the clusters that
// remain still point at their own text.
void keep_document_clusters(RowMeasurement& measurement, std::span<const std::size_t> starts) {
  std::erase_if(measurement.clusters, [starts](const ClusterMeasurement& cluster) {
    return !std::binary_search(starts.begin(), starts.end(), cluster.char_index);
  });
}

// Works out a row's clusters ahead of a measurement. Handed on through RowToMeasure's
// document_clusters, the result spares measured_batch a built-in reading of the same document.
// Rows that would give a reader no document get nothing.
std::optional<std::vector<std::size_t>> row_document_clusters(const RowToMeasure& row,
                                                              const RoundTripSettings& settings,
                                                              const DocumentHead& head,
                                                              BuiltinReader& builtin) {
  if (!keeps_text(row.form) || !characters_xml_cannot_carry(row.row->text).empty()) {
    return std::nullopt;
  }
  RoundTripSettings form_settings = settings;
  form_settings.export_form = row.form;
  return document_clusters(
      builtin.read_one(svg_document(head, row_element(*row.row, row.font_size, form_settings))));
}

namespace {

// A batch's rows exported, each in its own form, before a reader reads them. A row holding
// characters that XML cannot carry gets no document: its place in `read_at` stays empty.
struct ExportedBatch {
  // Per row, the characters that XML cannot carry; empty for a row that can be written.
  std::vector<std::u32string> not_carried;
  // Per row, the index of its document in `documents`, which is also the index of its reading.
  std::vector<std::optional<std::size_t>> read_at;
  // Per row, the element written for it, empty when the row cannot be exported.
  std::vector<std::string> elements;
  // Just the documents a reader is given, so this may be shorter than the lists above.
  std::vector<Document> documents;
};

ExportedBatch export_batch(std::span<const RowToMeasure> rows, const RoundTripSettings& settings,
                           const DocumentHead& head) {
  ExportedBatch exported;
  exported.not_carried.resize(rows.size());
  exported.read_at.resize(rows.size());
  exported.elements.reserve(rows.size());
  exported.documents.reserve(rows.size());
  RoundTripSettings form_settings = settings;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    form_settings.export_form = rows[i].form;
    exported.not_carried[i] = characters_xml_cannot_carry(rows[i].row->text);
    if (!exported.not_carried[i].empty()) {
      // The empty element keeps `elements` in step with the rows.
      exported.elements.emplace_back();
      continue;
    }
    exported.elements.push_back(row_element(*rows[i].row, rows[i].font_size, form_settings));
    // A form that writes no characters still has its element, which the measurement shows, but
    // there is nothing in it for a reader to place.
    if (!keeps_text(rows[i].form)) {
      continue;
    }
    exported.read_at[i] = exported.documents.size();
    exported.documents.push_back(svg_document(head, exported.elements.back()));
  }
  return exported;
}

// The batch's rows measured by what `reader` read of its documents (`read`, none when the batch
// gave it no document).
MeasureResult measured_batch(std::span<const RowToMeasure> rows, ExportedBatch&& exported,
                             std::optional<ReadResult> read, const RoundTripSettings& settings,
                             const Reader& reader) {
  std::vector<DocumentReading> readings;
  if (read) {
    if (auto* failure = std::get_if<ReaderFailure>(&*read)) {
      return as_rows_failure(std::move(*failure), exported.read_at);
    }
    readings = std::get<std::vector<DocumentReading>>(std::move(*read));
    // Readings are fetched by document index below, so a different count would pair rows with the
    // wrong reading or run past the end.
    if (readings.size() != exported.documents.size()) {
      return ReaderFailure{reader.identity().name + " gave " + std::to_string(readings.size()) +
                           " readings for " + std::to_string(exported.documents.size()) +
                           " documents"};
    }
  }
  // The built-in reader's clusters are the document's own. Another reader's are chosen by a
  // built-in reading of the document: the caller's, or one made here, by a built-in reader made
  // only then, since making one loads the font.
  const bool reader_is_builtin = dynamic_cast<const BuiltinReader*>(&reader) != nullptr;
  std::optional<BuiltinReader> builtin;
  std::vector<RowMeasurement> measurements;
  measurements.reserve(rows.size());
  RoundTripSettings form_settings = settings;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::optional<std::size_t> at = exported.read_at[i];
    if (!at) {
      // Both kinds of row lack a document; the characters recorded at export tell which reason
      // applies.
      measurements.push_back(exported.not_carried[i].empty()
                                 ? without_characters(std::move(exported.elements[i]))
                                 : not_exportable(exported.not_carried[i]));
      continue;
    }
    form_settings.export_form = rows[i].form;
    measurements.push_back(measurement_from(*rows[i].row, std::move(exported.elements[i]),
                                            readings[*at], form_settings));
    if (reader_is_builtin) {
      continue;
    }
    std::optional<std::vector<std::size_t>> worked_out;
    const std::optional<std::vector<std::size_t>>* starts = rows[i].document_clusters;
    // A null pointer means that the caller worked nothing out. A pointer to an empty optional
    // means that it tried and found nothing to choose by, so the reading is not repeated.
    if (starts == nullptr) {
      if (!builtin) {
        builtin.emplace();
      }
      worked_out = document_clusters(builtin->read_one(exported.documents[*at]));
      starts = &worked_out;
    }
    // Without the built-in reading there is nothing to choose by, and the reader's own clusters
    // stand.
    if (*starts) {
      keep_document_clusters(measurements.back(), **starts);
    }
  }
  return measurements;
}

}  // namespace

MeasureResult measure_batch(std::span<const RowToMeasure> rows, const RoundTripSettings& settings,
                            Reader& reader) {
  return measure_batch(rows, settings, reader, document_head(settings));
}

MeasureResult measure_batch(std::span<const RowToMeasure> rows, const RoundTripSettings& settings,
                            Reader& reader, const DocumentHead& head) {
  const std::span<const RowToMeasure> batches[] = {rows};
  // One batch gives exactly one result, a failure included, so front() is there even for a batch
  // without rows.
  return std::move(measure_batches(batches, settings, reader, head).front());
}

// Exports the batches first, has them read, then measures them in order. The result ends with the
// first failure, so it may be shorter than `batches`.
std::vector<MeasureResult> measure_batches(std::span<const std::span<const RowToMeasure>> batches,
                                           const RoundTripSettings& settings, Reader& reader,
                                           const DocumentHead& head) {
  std::vector<ExportedBatch> exported;
  exported.reserve(batches.size());
  // Batches that give the reader no document are not given to it; `given` counts the others.
  std::vector<std::span<const Document>> given;
  for (const std::span<const RowToMeasure> rows : batches) {
    exported.push_back(export_batch(rows, settings, head));
    if (!exported.back().documents.empty()) {
      // The span looks into documents owned by `exported`, which therefore has to live until the
      // reading is done.
      given.emplace_back(exported.back().documents);
    }
  }
  // One batch alone is read as a batch, which a reader may spread over all it has.
  std::vector<ReadResult> read;
  if (given.size() == 1) {
    read.push_back(reader.read(given.front()));
  } else if (!given.empty()) {
    read = reader.read_batches(given);
  }
  std::vector<MeasureResult> measured;
  measured.reserve(batches.size());
  std::size_t next_read = 0;
  for (std::size_t b = 0; b < batches.size(); ++b) {
    std::optional<ReadResult> own;
    if (!exported[b].documents.empty()) {
      if (next_read == read.size()) {
        // The reader failed on an earlier batch and read no more.
        break;
      }
      // Moves on just for batches that were given to the reader: if the second of three batches
      // has no document, the third takes read[1].
      own = std::move(read[next_read++]);
    }
    measured.push_back(
        measured_batch(batches[b], std::move(exported[b]), std::move(own), settings, reader));
    if (std::holds_alternative<ReaderFailure>(measured.back())) {
      break;
    }
  }
  return measured;
}

// Measures rows that share one font size and the settings' form. The batch holds pointers into
// `rows`, which must stay in place until the call returns.
MeasureResult measure_rows(std::span<const Row> rows, float font_size,
                           const RoundTripSettings& settings, Reader& reader) {
  std::vector<RowToMeasure> batch;
  batch.reserve(rows.size());
  for (const Row& row : rows) {
    batch.push_back(RowToMeasure{&row, font_size, settings.export_form});
  }
  return measure_batch(batch, settings, reader);
}

}  // namespace text_export_spike
