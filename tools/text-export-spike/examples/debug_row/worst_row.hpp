#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <text_export_spike/row.hpp>
#include <text_export_spike/svg_measure.hpp>

namespace debug_row {

/// Where each row's text element starts in its document; every glyph x read back is taken
/// relative to it.
inline constexpr float ELEMENT_X = 10.0F;

/// The running result of the search: the largest absolute deviation met so far (never
/// negative) and the description of the row where it was met.
struct WorstRow {
  float deviation = 0.0F;
  std::string description;
};

/// Compares every glyph the SVG reader placed with the layout's x of the same character and
/// keeps the row if it deviates strictly more than the worst so far, so ties keep the earlier
/// row and a NaN deviation never counts. Fails, with the message to stop on, when a glyph's
/// character index is not below the number of x positions.
[[nodiscard]] std::optional<std::string> consider_row(WorstRow& worst,
                                                      const text_export_spike::Row& row,
                                                      const text_export_spike::GlyphRow& glyphs,
                                                      std::string_view element);

/// The one output line, line feed included: "(deviation, description)" in debug form.
[[nodiscard]] std::string result_line(const WorstRow& worst);

}  // namespace debug_row
