#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/row.hpp>

namespace debug_row {

/// The running result of the search: the largest absolute deviation met so far (never
/// negative) and the description of the row where it was met.
struct WorstRow {
  float deviation = 0.0F;
  std::string description;
};

/// Keeps the row if its largest deviation (over the clusters the embedded font draws) is
/// strictly more than the worst so far, so ties keep the earlier row and a NaN deviation never
/// counts. A row the reader could not place (no text node, an index past the row) has nothing to
/// compare and is passed over; a document the reader refused stops the search with the message
/// returned.
[[nodiscard]] std::optional<std::string> consider_row(
    WorstRow& worst, const text_export_spike::Row& row,
    const text_export_spike::RowMeasurement& measurement);

/// The one output line, line feed included: "(deviation, description)" in debug form.
[[nodiscard]] std::string result_line(const WorstRow& worst);

}  // namespace debug_row
