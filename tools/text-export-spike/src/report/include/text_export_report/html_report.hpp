#pragma once

// The audit's report as one self-contained HTML page.
//
// Contract:
// - The page makes no request of any kind: no external script, style, font or image, and a
//   Content-Security-Policy that forbids every fetch should a later change slip one in.
// - Every string of the input is escaped where it is written; no input can add markup or script.
// - Rows are listed worst first (ties keep the input order); the first `max_pictures` of them get
//   a picture drawn from the embedded font's outlines, each outline written once and reused.
//   Rows beyond that are listed with their figures and element but without a picture, and the
//   page says so. A picture waits in a template, in a slot of its size, until the page's script
//   draws it as its row comes near the window.
// - With several readers each has a column of its largest deviation in each row; the row's
//   deviation names the reader and the export form it comes from.
// - The same input gives the same bytes. Never fails.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <text_export_report/report_input.hpp>

namespace text_export_report {

struct ReportOptions {
  /// How many of the worst rows get a picture. A picture costs a few kilobytes, so the default
  /// keeps a 10,000-row report well under 25 MB while every row of the recorded scene, built-in
  /// samples included (about 1,600 rows), is drawn.
  std::size_t max_pictures = 2000;
};

[[nodiscard]] std::string html_report(const ReportInput& input, const ReportOptions& options = {});

/// html_report handed to `drain` in pieces as it is written, so that the page of a long label's
/// many rows is never held whole.
void write_html_report(const ReportInput& input, const std::function<void(std::string_view)>& drain,
                       const ReportOptions& options = {});

}  // namespace text_export_report
