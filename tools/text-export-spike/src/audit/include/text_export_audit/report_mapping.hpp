#pragma once

// The verdict as the HTML report's input: the report computes nothing that the verdict already
// knows, so everything it shows is filled in here.

#include <string>

#include <text_export_audit/verdict.hpp>
#include <text_export_report/report_input.hpp>
#include <text_export_spike/text_sink.hpp>

namespace text_export_audit {

/// The HTML report's view of a verdict. Each label row in each export form that some reader
/// measured is one report row with every reader's placements; a reader that did not measure it
/// places nothing there, and its status and reason are listed with its name. Rows that no
/// reader measured are only among the rows not measured. Long texts are shortened.
[[nodiscard]] text_export_report::ReportInput report_input(const Verdict& verdict);

/// The self-contained HTML report of the verdict.
[[nodiscard]] std::string html_page(const Verdict& verdict);

/// html_page written into `out` as it is made, finished at its end.
void write_html_page(const Verdict& verdict, text_export_spike::TextSink& out);

}  // namespace text_export_audit
