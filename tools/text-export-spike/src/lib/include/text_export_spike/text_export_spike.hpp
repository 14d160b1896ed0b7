#pragma once

// The whole public API of the text_export_spike library.
//
// From draw list to deviation: the harvest (labels.hpp) reads the draw lists and adds the
// built-in samples (sample_labels.hpp), each label once; the Layouter (layouter.hpp) lays a label
// out into rows as the product does on screen, one x per character; the export (svg_export.hpp)
// writes each row as a one-line SVG document that embeds the same font, the row's advance pinned
// by textLength or its positions listed; a Reader (reader.hpp: the built-in one in
// builtin_reader.hpp, or a browser) lays that document out again and tells where each character
// went; the round trip (round_trip.hpp) compares the two per cluster, relative to the row's
// start, and the largest difference in points is the row's deviation. debug_row keeps the worst
// row of the recorded scene; the audit keeps every figure.

#include <text_export_spike/base64.hpp>
#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/debug_form.hpp>
#include <text_export_spike/font_coverage.hpp>
#include <text_export_spike/label.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/number_format.hpp>
#include <text_export_spike/reader.hpp>
#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/row.hpp>
#include <text_export_spike/sample_labels.hpp>
#include <text_export_spike/svg_export.hpp>
#include <text_export_spike/svg_measure.hpp>
#include <text_export_spike/write_all.hpp>
