#pragma once

#include <text_export_report/report_input.hpp>

#include "markup.hpp"

namespace text_export_report {

/// The comparison with a baseline, at the top of the page: what changed for many rows at once,
/// the counts, and every row that got worse, got better, is new or is gone, with before and
/// after. Nothing without a baseline.
void append_baseline(Markup& page, const ReportInput& input);

}  // namespace text_export_report
