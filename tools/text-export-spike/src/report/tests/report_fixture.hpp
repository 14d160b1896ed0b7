#pragma once

// Small report inputs made in code, shared by the report's tests.

#include <cstddef>
#include <string>
#include <vector>

#include <text_export_report/report_input.hpp>

namespace text_export_report::testing {

/// A row of `text` (one character per byte: ASCII only) at `font_size`, its characters 0.55 em
/// apart, each reader off the screen by `deviations[reader][character]`.
ReportRow make_row(std::string source, const std::string& text, float font_size,
                   const std::vector<std::vector<float>>& deviations);

/// Three rows, two readers, a threshold of 0.1 that one row exceeds, one skipped row and one
/// character missing from the font. `date` and `draw_list` vary from run to run.
ReportInput tiny_input(const std::string& date, const std::string& draw_list);

/// `rows` rows of `length` characters cycling through letters and digits, with two readers and
/// deviations that differ from row to row.
ReportInput large_input(std::size_t rows, std::size_t length);

/// How often `needle` occurs in `haystack`, without overlaps.
std::size_t occurrences(const std::string& haystack, const std::string& needle);

}  // namespace text_export_report::testing
