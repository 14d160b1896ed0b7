#pragma once

#include <text_export_report/report_input.hpp>

#include "markup.hpp"

namespace text_export_report {

/// The section that compares the export forms: one row per form, one column per reader with its
/// largest and 95th-percentile deviation on a background coloured by the largest against
/// `colour_reference` (as the pictures colour their ticks), the document size, whether the text
/// stays text, and the recommendation line. Writes nothing when the input compares no forms.
void append_export_forms(Markup& page, const ReportInput& input, float colour_reference);

}  // namespace text_export_report
