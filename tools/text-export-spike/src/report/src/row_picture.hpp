#pragma once

#include <span>

#include <text_export_report/report_input.hpp>

#include "glyph_outlines.hpp"
#include "markup.hpp"
#include "row_figures.hpp"

namespace text_export_report {

/// How every picture of one report is drawn.
struct PictureStyle {
  /// Deviations are drawn this many times larger than they are.
  double exaggeration = 1.0;
  /// The deviation at which a tick turns red.
  float colour_reference = 0.0F;
};

/// The size in pixels at which a picture is shown; zero for a row drawn without one.
struct PictureSize {
  double width = 0.0;
  double height = 0.0;
};

/// The row as an inline SVG: its glyphs at the on-screen positions; under each character a tick
/// at the on-screen x and one per reader at the exaggerated reader x, coloured by deviation;
/// the worst character marked; a scale bar in points and the exaggeration stated. A row whose
/// font size cannot be drawn gets a one-line note instead.
PictureSize append_row_picture(Markup& markup, GlyphOutlines& outlines, const ReportRow& row,
                               const RowWorst& worst, std::span<const ReaderInfo> readers,
                               const PictureStyle& style);

}  // namespace text_export_report
