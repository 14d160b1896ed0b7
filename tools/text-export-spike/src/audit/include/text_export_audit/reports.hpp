#pragma once

// The audit's outputs: the summary for people, the JSON report and JUnit XML, each a rendering of
// the verdict and of nothing else. Each is a pure function of the verdict, so the same run gives
// the same bytes; none fails.

#include <string>
#include <string_view>

#include <text_export_audit/verdict.hpp>
#include <text_export_spike/output_text.hpp>
#include <text_export_spike/text_sink.hpp>

namespace text_export_audit {

/// The name under which every output presents the program.
inline constexpr std::string_view AUDIT_NAME = "text-export-audit";

/// The version of the JSON report's layout; it grows when a field changes meaning or goes away.
inline constexpr int JSON_SCHEMA_VERSION = 2;

using text_export_spike::code_point_text;
using text_export_spike::figure_text;
using text_export_spike::figure_text_at_least;
using text_export_spike::number_text;

/// How the summary is shown: `colour` marks each pass green and each failure (a bound exceeded,
/// a reader failed, nothing compared) red with terminal escapes; plain text otherwise.
struct SummaryStyle {
  bool colour = false;
};

/// The short summary for people: the run, rows by status and every row not measured with its
/// reason, the distribution and a histogram of the deviations, the characters the font lacks,
/// every export form × reader with its verdict, the pairs of readers, the worst rows over every
/// cell and the threshold's verdict. Measured figures are shown to FIGURE_DECIMALS places, the
/// smallest passing threshold rounded up so that it passes.
[[nodiscard]] std::string text_report(const Verdict& verdict, SummaryStyle style = {});

/// Every label, origin, row and cluster with every figure, and the verdict, as one JSON
/// document that json/audit-report.schema.json describes.
[[nodiscard]] std::string json_report(const Verdict& verdict);

/// json_report written into `out` as it is made, finished (TextSink::finish) at its end.
void write_json_report(const Verdict& verdict, text_export_spike::TextSink& out);

/// One test case per label for CI systems that read JUnit XML: failing when a measured row of
/// the label is above its reader's bound, skipped when no row of the label was measured; a
/// run that compared nothing or met a reader failure has one more case, in error.
[[nodiscard]] std::string junit_report(const Verdict& verdict);

/// junit_report written into `out` as it is made, finished at its end.
void write_junit_report(const Verdict& verdict, text_export_spike::TextSink& out);

/// What a cell measured by ink found, as every output words it: where the reader drew the
/// baselines and what it did not draw in the embedded font; with its DOM measured beside, how
/// far the DOM lies from the ink and on how many clusters it does not tell where it draws.
struct InkFindings {
  std::string baseline;
  std::optional<std::string> dom;
};

[[nodiscard]] InkFindings ink_findings(const Cell& cell);

/// "0.12 pt, firefox 0.2 pt".
[[nodiscard]] std::string threshold_text(const Threshold& threshold);

}  // namespace text_export_audit
