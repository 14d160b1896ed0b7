#pragma once

// A row measured by its ink alone: the clusters a reader's pixels show drawn in the embedded
// font, compared with the screen as a reading's are.

#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/row_ink.hpp>

namespace text_export_audit {

/// The measurement of `row` from the ink of its document: a cluster the ink found drawn in the
/// embedded font is placed at its ink x, one drawn in another font or not drawn at all is not
/// placed (the ink keeps why), and the ink's problems are the row's. The clusters are then those
/// of the document (RowToMeasure::document_clusters), as for any reader.
[[nodiscard]] text_export_spike::RowMeasurement measurement_from_ink(
    const text_export_spike::RowToMeasure& row, const text_export_spike::RowInk& ink,
    const text_export_spike::RoundTripSettings& settings);

}  // namespace text_export_audit
