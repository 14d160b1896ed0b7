#pragma once

// The readers of a run side by side: each row in each export form, as every reader that
// compared it placed it.

#include <cstddef>
#include <optional>
#include <vector>

#include <text_export_audit/audit.hpp>

namespace text_export_audit {

/// Whether a reader placed the row: it had not failed, and found no problem with the row's
/// document.
[[nodiscard]] bool compared(const RowResult& row);

/// How far two readers placed one row apart in one export form.
struct ReaderDifference {
  /// The row's index within its label.
  std::size_t row = 0;
  text_export_spike::ExportForm form = text_export_spike::ExportForm::TextLength;
  /// Indexes into AuditResult::readers, `first` before `second`.
  std::size_t first = 0;
  std::size_t second = 0;
  /// The clusters that both readers compared (at the same character).
  std::size_t clusters = 0;
  /// The largest |x_first - x_second| over those clusters, in points; 0 when there is none.
  float deviation = 0.0F;
  /// The character where it occurs, the first of equal ones; nothing when there is none.
  std::optional<std::size_t> char_index;
  /// Every cluster's difference, in the first reader's order.
  std::vector<float> differences;
};

/// For every row and export form of the label that two or more readers compared, each pair of
/// those readers (every pair, not each against the first: the browsers are compared with each
/// other too). In the order of the label's rows, then of its forms, then of the pairs.
[[nodiscard]] std::vector<ReaderDifference> reader_differences(const LabelResult& label);

}  // namespace text_export_audit
