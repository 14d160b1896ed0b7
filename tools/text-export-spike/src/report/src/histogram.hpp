#pragma once

#include <optional>
#include <span>

#include <text_export_report/report_input.hpp>

#include "markup.hpp"

namespace text_export_report {

/// The deviation histogram as an inline SVG. Bins are drawn side by side at one width whatever
/// their span, since the audit's bins grow roughly tenfold, and only from the first to the last
/// bin that holds a deviation (or the threshold), so that the data fill the axis. Each bin has
/// one bar per reader where the bins count by reader, with a legend; otherwise one bar. The
/// threshold is a red line within its bin (at the edge, with an arrow, when it lies outside the
/// bins drawn). Bins with a bound that is not a number, or whose low end is infinite, are left
/// out; without a deviation to draw it is a one-line note.
void append_histogram(Markup& markup, std::span<const HistogramBin> bins,
                      std::span<const ReaderInfo> readers, std::optional<float> threshold);

}  // namespace text_export_report
