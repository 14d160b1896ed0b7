#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include <text_export_report/report_input.hpp>

namespace text_export_report {

/// A row's largest deviation and where it occurred; characters that the font lacks take no part.
struct RowWorst {
  /// Magnitude of the largest deviation; NaN when any deviation is NaN, since a broken
  /// measurement says more than any figure. Absent when no reader placed any character.
  std::optional<float> deviation;
  std::size_t character = 0;
  std::size_t reader = 0;
};

[[nodiscard]] RowWorst row_worst(const ReportRow& row);

/// The order in which rows are listed: NaN and infinity first, then by descending deviation,
/// rows without a deviation last; ties keep the input order.
[[nodiscard]] std::vector<std::size_t> worst_first(std::span<const RowWorst> worsts);

/// The key by which the page sorts rows by deviation, as a JavaScript number would read it.
[[nodiscard]] double sort_key(const RowWorst& worst);

/// How much the pictures magnify deviations: the largest of 1, 2, 5, 10, 20, 50, ... 10000 at
/// which the report's largest finite deviation stays within 3 points, so that a tick never
/// strays far past its neighbours yet a deviation of a hundredth of a point still shows.
[[nodiscard]] double exaggeration(std::span<const RowWorst> worsts);

/// The colour of a deviation's tick: green when it is small next to `reference` (the threshold,
/// or without one the largest deviation), through amber, to red at or above it.
[[nodiscard]] const char* deviation_colour(float deviation, float reference);

}  // namespace text_export_report
