#pragma once

// The phrases in which every output tells the comparison with a baseline, so that the summary,
// JUnit and the HTML report say it in the same words.

#include <string>
#include <vector>

#include <text_export_audit/verdict.hpp>

namespace text_export_audit {

/// "0.35 pt", or the row's status when it has no deviation ("not matched").
[[nodiscard]] std::string measured_text(const std::optional<float>& deviation,
                                        const std::string& status);

/// "0.01 pt in the baseline, 0.35 pt now".
[[nodiscard]] std::string change_text(const Verdict& verdict, const ChangedRow& change);

/// What moves many rows at once, each said once: every reader whose version changed, with both
/// versions, and the font when it changed.
[[nodiscard]] std::vector<std::string> baseline_notices(const BaselineComparison& comparison);

/// "1 regression, 0 improvements, 2 new rows, 1 gone row, 40 unchanged".
[[nodiscard]] std::string baseline_counts_text(const BaselineComparison& comparison);

/// "FORM / READER".
[[nodiscard]] std::string cell_text(const Verdict& verdict, const RowVerdict& row);

/// A row only the baseline has: "ORIGIN row R, FORM / READER: was 0.2 pt", its text apart.
[[nodiscard]] std::string gone_row_text(const BaselineRow& row);

}  // namespace text_export_audit
