#pragma once

// The figures of an audit: counts, what was skipped and why, the distribution of the deviations,
// the characters the font lacks, the worst rows and the threshold's verdict.
//
// Contract: the summary refers to the audit's result by index (RowRef, Skipped) and is only
// meaningful with that result. Percentiles are nearest-rank; the deviation of a cluster that the
// font lacks counts nowhere.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <text_export_audit/audit.hpp>
#include <text_export_audit/reader_comparison.hpp>

namespace text_export_audit {

/// A row result, by its label's index in AuditResult::labels and its index in the label's rows.
struct RowRef {
  std::size_t label = 0;
  std::size_t row = 0;
};

/// A label or row that has nothing to compare, and why.
struct Skipped {
  std::size_t label = 0;
  /// Absent when the whole label was skipped.
  std::optional<std::size_t> row;
  std::string reason;
};

/// Nearest-rank percentiles of a set of deviations, in points.
struct Distribution {
  std::size_t count = 0;
  float median = 0.0F;
  float p95 = 0.0F;
  float p99 = 0.0F;
  float max = 0.0F;
};

/// Deviations from `lower` (included) up to `upper` (excluded; the last bin has no upper end).
struct HistogramBin {
  float lower = 0.0F;
  std::optional<float> upper;
  std::size_t count = 0;
};

/// A character the embedded font lacks, and in how many places of the audited rows it occurs.
struct MissingCharacter {
  char32_t character = 0;
  std::size_t occurrences = 0;
};

/// The deviations of one export form and one reader over every audited row.
struct Breakdown {
  text_export_spike::ExportForm form = text_export_spike::ExportForm::TextLength;
  std::size_t reader = 0;
  Distribution deviation;
  /// The clusters of the compared rows that were left out of the comparison.
  std::size_t left_out = 0;
};

/// How far two readers placed the clusters of the first export form apart, over every row both
/// compared: the distribution of |x_first - x_second| per cluster, and the row where the largest
/// occurs.
struct ReadersApart {
  /// Indexes into AuditResult::readers, `first` before `second`.
  std::size_t first = 0;
  std::size_t second = 0;
  Distribution deviation;
  /// The label and the row within it (a row's index, not a result's); absent when no cluster
  /// was compared by both.
  std::optional<std::size_t> worst_label;
  std::size_t worst_row = 0;
};

/// The figures of an audit, about the first export form and the first reader unless said
/// otherwise. Deviations of clusters the font lacks are left out everywhere.
struct Summary {
  std::size_t labels = 0;
  std::size_t rows = 0;
  std::size_t clusters = 0;
  /// Clusters of the compared rows left out of the comparison: characters the font lacks, and
  /// what they move, or positions that not every reader gave.
  std::size_t left_out = 0;
  std::vector<Skipped> skipped;
  Distribution deviation;
  std::vector<HistogramBin> histogram;
  /// By code point.
  std::vector<MissingCharacter> missing;
  /// The rows with the largest deviation, largest first, earlier first among equal ones.
  std::vector<RowRef> worst;
  /// Every export form with the first reader, then every other reader with the first form.
  std::vector<Breakdown> breakdowns;
  /// With several readers, every pair of them in the first export form.
  std::vector<ReadersApart> readers_apart;
  std::optional<float> threshold;
  /// True when no deviation of the first form, through any reader, is above the threshold
  /// (always true without one).
  bool passed = true;
  /// The smallest threshold that passes: the largest deviation of the first form over every
  /// reader.
  float smallest_passing_threshold = 0.0F;
};

[[nodiscard]] Summary summarize(const AuditResult& result, const AuditSettings& settings,
                                std::size_t top, std::optional<float> threshold);

/// Nearest-rank percentiles; all zero when `deviations` is empty. Sorts its argument.
[[nodiscard]] Distribution distribution_of(std::vector<float>& deviations);

/// Whether a row result was compared (no reader failure, no problem).
[[nodiscard]] bool compared(const RowResult& row);

/// The largest deviation of a label's rows in the first export form, over every reader; 0
/// when there is none.
[[nodiscard]] float label_deviation(const LabelResult& label, const AuditSettings& settings);

/// Why a row result was not compared; empty when it was.
[[nodiscard]] std::string skip_reason(const RowResult& row);

}  // namespace text_export_audit
