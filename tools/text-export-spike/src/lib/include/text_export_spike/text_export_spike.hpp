#pragma once

// The whole public API of the text_export_spike library.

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
