#pragma once

#include <optional>
#include <span>

#include <text_export_report/report_input.hpp>

#include "markup.hpp"

namespace text_export_report {

/// The deviation histogram as an inline SVG: one bar per bin on a linear deviation axis, the
/// threshold as a red line (at the edge, with an arrow, when it lies outside the bins). Bins whose
/// bounds are not finite are left out; without bins it is a one-line note.
void append_histogram(Markup& markup, std::span<const HistogramBin> bins,
                      std::optional<float> threshold);

}  // namespace text_export_report
