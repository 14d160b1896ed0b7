#pragma once

// Where a reader's own pixels put every cluster of a row: the rows exported as the round trip
// exports them, drawn by the reader at a stated device scale, and each cluster's glyph origin
// and baseline found in the picture by the ink measurement (ink_measure.hpp says how, and how
// exactly). Positions are in points, as the round trip's.

#include <cstddef>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <ink_measure/ink_measure.hpp>
#include <text_export_spike/drawing_reader.hpp>
#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/row.hpp>

namespace text_export_spike {

/// Device pixels per point at which rows are drawn unless a caller says otherwise. At 8 a
/// glyph's stems are several pixels wide, which the fit needs to reach a few thousandths of a
/// point, while a row's picture stays small enough to measure in a few milliseconds.
inline constexpr double DEFAULT_INK_SCALE = 8.0;

/// One cluster as the reader drew it.
struct ClusterInkPosition {
  /// The index of the cluster's first character in the row.
  std::size_t char_index = 0;
  ink_measure::InkStatus status = ink_measure::InkStatus::Measured;
  /// The x of the cluster's glyph origin relative to the element's x, as ClusterMeasurement's
  /// reader_x; meaningful when Measured.
  float x = 0.0F;
  /// How far below the element's y the cluster's baseline was drawn (negative: above).
  float baseline = 0.0F;
  /// How well the ink matches the embedded font's glyph (ink_measure::ClusterInk).
  double score = 0.0;
};

/// What the pixels of one row showed.
struct RowInk {
  /// One entry per cluster of the embedded font's shaping of the row, in order; empty when the
  /// row has a problem.
  std::vector<ClusterInkPosition> clusters;
  /// Why the row was not measured, each a message ready to show.
  std::vector<std::string> problems;
};

using InkResult = std::variant<std::vector<RowInk>, ReaderFailure>;

/// The glyphs of the embedded font for `row` as exported (its trailing spaces dropped), shaped
/// with HarfBuzz, each cluster's origin where the on-screen layout put its first character,
/// relative to the element's place; the clusters are the rows' character indices.
[[nodiscard]] ink_measure::RowGlyphs row_glyphs(const Row& row, float font_size,
                                                const RoundTripSettings& settings);

/// The ink of one row from the reader's picture of its document (a picture's problems are the
/// row's): what measure_ink does for each row, apart from the drawing, so that a caller can fit
/// rows on other threads than the one that has the reader draw.
[[nodiscard]] RowInk measure_picture(const RowToMeasure& row, const DocumentPicture& picture,
                                     const RoundTripSettings& settings,
                                     ink_measure::InkMeasurer& measurer);

/// Exports every row in its own form (as measure_batch does), has `reader` draw the documents
/// as one batch at `scale` device pixels per point, and measures each row's ink with `measurer`
/// (made from the embedded font). A document's own problem stays with its row; only a failure
/// of the reader ends the batch.
[[nodiscard]] InkResult measure_ink(std::span<const RowToMeasure> rows,
                                    const RoundTripSettings& settings, DrawingReader& reader,
                                    ink_measure::InkMeasurer& measurer,
                                    double scale = DEFAULT_INK_SCALE);

}  // namespace text_export_spike
