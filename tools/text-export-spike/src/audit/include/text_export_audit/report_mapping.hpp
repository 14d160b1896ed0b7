#pragma once

// The audit's results as the HTML report's input: the report computes nothing that the audit
// already knows, so everything it shows is filled in here.

#include <string>
#include <vector>

#include <text_export_audit/audit.hpp>
#include <text_export_audit/summary.hpp>
#include <text_export_report/report_input.hpp>

namespace text_export_audit {

/// What the run was that the report cannot learn from the results.
struct RunFacts {
  std::string command_line;
  /// When the audit ran, as the page shows it.
  std::string date;
};

/// The HTML report's view of an audit, about the first export form. Each label row that some
/// reader compared is one report row with every reader's placements; a reader that failed or
/// found a problem with the row's document places nothing there (as in the summary), and its
/// problems are listed with its name. Rows that no reader compared are only among the skipped.
[[nodiscard]] text_export_report::ReportInput report_input(const AuditResult& result,
                                                           const Summary& summary,
                                                           const AuditSettings& settings,
                                                           const RunFacts& facts);

/// The embedded font's family name, version string and SHA-256; worked out on first use.
[[nodiscard]] const text_export_report::FontInfo& embedded_font_info();

/// The arguments as one line a shell would read back to the same words.
[[nodiscard]] std::string command_line_text(const std::vector<std::string>& arguments);

}  // namespace text_export_audit
