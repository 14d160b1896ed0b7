#pragma once

#include <text_export_report/report_input.hpp>

#include "markup.hpp"

namespace text_export_report {

/// A section of its own for the input's ink strips (none without any): per strip, the row as
/// the embedded font draws it, and under it the reader's own pixels at the same scale, each an
/// inline PNG so that the page makes no request.
void append_ink_strips(Markup& page, const ReportInput& input);

}  // namespace text_export_report
