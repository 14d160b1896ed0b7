#pragma once

// One row's round trip: export it as an SVG document, have a reader lay the document out, and
// compare where the reader put each cluster with where the on-screen layout put it.
//
// Contract
// - Positions are compared per cluster, at its first character, relative to the row's first
//   character on screen and to the element's x in the reader; distances are in points.
// - A document's own problem (refused, nothing laid out, the embedded font not used, an index
//   past the row) stays with its row's measurement; only a failure of the reader ends a batch.
// - Clusters that the embedded font lacks are measured and marked, never counted in a row's
//   deviation.
// - No document that is not well-formed XML is ever written: a row holding a character that XML
//   1.0 cannot carry is not exported, and its measurement says so.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/reader.hpp>
#include <text_export_spike/row.hpp>
#include <text_export_spike/svg_export.hpp>
#include <text_export_spike/svg_measure.hpp>

namespace text_export_spike {

/// How a row makes its round trip: the on-screen layout (scale, density, hinting), where its
/// element sits in a document of what size, and how the row is written. The defaults are
/// debug_row's.
struct RoundTripSettings {
  float scale = 1.0F;
  float pixels_per_point = 8.0F;
  bool hinting = false;
  float element_x = 10.0F;
  float element_y = 20.0F;
  float document_width = 400.0F;
  float document_height = 40.0F;
  ExportForm export_form = ExportForm::TextLength;
};

/// Why a label of this font size has nothing to compare, ready to show; nothing when it can be
/// drawn. The on-screen layout draws a size that is not finite or not positive at size 0 and caps
/// one above the text engine's largest pixel size, while the export writes the size as it
/// stands: the two layouts would differ by the tool's own doing, not the reader's. A size that
/// is not finite is named `as_written` when that is given (the number of a draw list that was
/// too large for a 32-bit float).
[[nodiscard]] std::optional<std::string> undrawable_size(
    float size, const RoundTripSettings& settings,
    std::optional<std::string_view> as_written = std::nullopt);

/// One cluster as both layouts placed it, in points: the index of its first character in the
/// row, where its characters lie in its row's RowMeasurement::cluster_texts (text_of), the
/// on-screen x relative to the row's first character, the reader's x relative to the element's
/// x, and the absolute difference of the two. A row's clusters share one string of their
/// characters rather than holding one each: a long label has millions of clusters, all kept
/// until the run's outputs are written.
struct ClusterMeasurement {
  std::size_t char_index = 0;
  /// 32 bits suffice: no row's characters come near 4 GiB (a draw list is at most 1 GiB).
  std::uint32_t text_offset = 0;
  std::uint32_t text_length = 0;
  float screen_x = 0.0F;
  float reader_x = 0.0F;
  float deviation = 0.0F;
  /// The embedded font lacks a character of the cluster: both layouts draw its missing-glyph
  /// box, where a real reader falls back to another font, so its deviation says nothing.
  bool missing_glyph = false;
  /// The cluster's position depends on the advance of a character the embedded font lacks (see
  /// leave_out_missing), so that it takes no part in any comparison. True for every cluster
  /// with `missing_glyph` that leave_out_missing has seen.
  bool left_out = false;
  /// The reader drew the cluster in another face than the embedded font's (it said so in
  /// DocumentReading::other_face), so that its position says nothing about the export.
  bool font_not_used = false;
};

/// Whether the cluster's deviation counts: neither missing from the font, left out, nor drawn
/// in another face.
[[nodiscard]] inline bool is_compared(const ClusterMeasurement& cluster) {
  return !cluster.missing_glyph && !cluster.left_out && !cluster.font_not_used;
}

enum class RowProblemKind {
  /// The reader reported a problem of the document (for the built-in reader: it was refused).
  Reader,
  /// The reader laid the text out in another font than the embedded one.
  FontNotUsed,
  /// The document gave no text node (a row of spaces only is trimmed to nothing).
  NoTextNode,
  /// The reader gave a character index past the row's characters.
  IndexPastRow,
  /// The reader laid out another number of characters than the row has, and they could not be
  /// mapped onto the row's characters; the message names the characters that did not map.
  NotMatched,
  /// The row holds characters that an XML 1.0 document cannot carry, so no document was
  /// written for it; the message names them.
  NotExportable,
  /// The row's form writes no characters (ExportForm::Outlines), so that no reader was asked
  /// where it put them; only the drawing's ink can tell.
  NoCharacters,
};

/// The message of a NoCharacters problem.
inline constexpr std::string_view NO_CHARACTERS_REASON =
    "the form draws the row as outlines, with no characters for a reader to place, and this "
    "reader draws no pixels to measure its ink in";

struct RowProblem {
  RowProblemKind kind = RowProblemKind::Reader;
  std::string message;
};

/// What the round trip of one row found.
struct RowMeasurement {
  /// The text element that was exported.
  std::string element;
  /// One entry per cluster that the reader placed, in the reader's order; measure_batch keeps
  /// those of the document's clusters (document_clusters).
  std::vector<ClusterMeasurement> clusters;
  /// The characters of every cluster, as the reader gave them, one after the other (see
  /// add_cluster); a cluster's own are text_of it.
  std::string cluster_texts;
  /// The row's characters that the embedded font lacks, in order, each as often as it occurs.
  std::u32string missing_characters;
  std::vector<RowProblem> problems;
  /// Why a reader may show this row in another visual order than the screen's logical one (it
  /// holds bidirectional controls or right-to-left characters), ready to show beside its
  /// figures; nothing for a row in logical order only.
  std::optional<std::string> reordering;
};

/// Adds `cluster` with its characters `text` at the end of the measurement's clusters.
void add_cluster(RowMeasurement& measurement, ClusterMeasurement cluster, std::string_view text);

/// The characters of a cluster of `measurement`.
[[nodiscard]] inline std::string_view text_of(const RowMeasurement& measurement,
                                              const ClusterMeasurement& cluster) {
  return std::string_view(measurement.cluster_texts)
      .substr(cluster.text_offset, cluster.text_length);
}

/// The cluster with the largest deviation among those compared (is_compared), the first of
/// equal ones; nothing when there is none. A NaN deviation never counts.
[[nodiscard]] std::optional<std::size_t> worst_cluster(const RowMeasurement& measurement);

/// The largest deviation of worst_cluster, or 0.
[[nodiscard]] float max_deviation(const RowMeasurement& measurement);

/// One entry per cluster: the first glyph met for each character index. A glyph without text
/// continues the cluster before it (a mark drawn by a glyph of its own) and is never a position
/// of its own, whatever index it carries.
[[nodiscard]] GlyphRow cluster_starts(const GlyphRow& glyphs);

/// Compares every cluster of `glyphs` (as read back, relative to `element_x`) with the on-screen
/// x of the same character, one position per cluster. Fills `clusters`, `missing_characters`,
/// and an IndexPastRow problem for every index past the row.
void compare_row(RowMeasurement& measurement, const Row& row, const GlyphRow& glyphs,
                 float element_x);

/// Marks `left_out` every cluster whose position, in a reader that draws a character the
/// embedded font lacks from another font with that font's advance, is moved by that advance:
/// the clusters of the character's grapheme in every form; with the plain text also every
/// cluster after it; with textLength every cluster of the row, since the reader spreads the
/// difference from the row's whole advance. An x list pins every other character. Every
/// reader's clusters of a row are marked alike, whatever the reader draws itself. With words, a
/// missing character moves the clusters after it in its word; clusters pin every one.
void leave_out_missing(RowMeasurement& measurement, const Row& row, ExportForm form);

/// The row's text element at the settings' place and form; the font size is scaled as the
/// on-screen layout scales it.
[[nodiscard]] std::string row_element(const Row& row, float font_size,
                                      const RoundTripSettings& settings);

/// The head of every document of the settings' size (document_head), to be shared by a run.
[[nodiscard]] DocumentHead document_head(const RoundTripSettings& settings);

/// The one-line SVG document of the settings' size around `element`, with a head of its own.
[[nodiscard]] Document row_document(std::string_view element, const RoundTripSettings& settings);

/// The measurement of a row holding `characters`, which an XML 1.0 document cannot carry, so
/// that no document was written for it: a NotExportable problem that names them.
[[nodiscard]] RowMeasurement not_exportable(std::u32string_view characters);

/// The clusters of a document that take part in every reader's comparison: the index of the
/// first character of each cluster of its first text node as the built-in reader shapes the
/// exported text with the embedded font. They depend on the document alone, so that a reader's
/// figures are the same whichever readers run beside it. Nothing when the built-in reader gives
/// no cluster (it refused the document, or the text is empty).
[[nodiscard]] std::optional<std::vector<std::size_t>> document_clusters(
    const DocumentReading& builtin_reading);

/// Keeps the clusters of `measurement` that start at one of `starts` (ascending): a browser
/// gives each character of a ligature or of a base with its marks a position of its own, and
/// only the first one is the cluster's.
void keep_document_clusters(RowMeasurement& measurement, std::span<const std::size_t> starts);

/// The measurement of one row from what a reader made of its document, with the clusters that
/// characters missing from the font move left out (leave_out_missing) and those the reader drew
/// in another face marked font_not_used.
[[nodiscard]] RowMeasurement measurement_from(const Row& row, std::string element,
                                              const DocumentReading& reading,
                                              const RoundTripSettings& settings);

using MeasureResult = std::variant<std::vector<RowMeasurement>, ReaderFailure>;

/// One row to measure: the label's font size and the form to write the row in.
struct RowToMeasure {
  const Row* row = nullptr;
  float font_size = 0.0F;
  ExportForm form = ExportForm::TextLength;
  /// The clusters of the row's document (row_document_clusters) when the caller worked them out
  /// beforehand, so that the readers of one row share them; otherwise measure_batch works them
  /// out itself.
  const std::optional<std::vector<std::size_t>>* document_clusters = nullptr;
};

/// The clusters of the document that measure_batch writes for `row` (document_clusters of
/// `builtin`'s reading of it); nothing for a row that gets no document. `head` is the head of
/// the settings' size.
[[nodiscard]] std::optional<std::vector<std::size_t>> row_document_clusters(
    const RowToMeasure& row, const RoundTripSettings& settings, const DocumentHead& head,
    BuiltinReader& builtin);

/// Exports every row in its own form, has `reader` read the documents as one batch, and
/// compares the document's clusters (document_clusters): the built-in reader's own, those the
/// row carries for another reader, or else those of a built-in reading of the document made
/// here. The settings' own export form is not used. A document's own problem stays with its row;
/// only a failure of the reader ends the batch. A row holding characters that XML cannot carry
/// (characters_xml_cannot_carry) gets no document and a NotExportable problem; a row in a form
/// that writes no characters (keeps_text) is not given to the reader and gets a NoCharacters
/// problem; a batch of such rows only never calls the reader.
[[nodiscard]] MeasureResult measure_batch(std::span<const RowToMeasure> rows,
                                          const RoundTripSettings& settings, Reader& reader);

/// The same with every document sharing `head`, the head of the settings' size, which a caller
/// of many batches makes once.
[[nodiscard]] MeasureResult measure_batch(std::span<const RowToMeasure> rows,
                                          const RoundTripSettings& settings, Reader& reader,
                                          const DocumentHead& head);

/// measure_batch of each batch in turn, the reader's documents given as `read_batches` of it;
/// one result per batch up to the first that failed, since a failed reader reads no more.
[[nodiscard]] std::vector<MeasureResult> measure_batches(
    std::span<const std::span<const RowToMeasure>> batches, const RoundTripSettings& settings,
    Reader& reader, const DocumentHead& head);

/// measure_batch of every row of a label (font size `font_size`) in the settings' form.
[[nodiscard]] MeasureResult measure_rows(std::span<const Row> rows, float font_size,
                                         const RoundTripSettings& settings, Reader& reader);

}  // namespace text_export_spike
