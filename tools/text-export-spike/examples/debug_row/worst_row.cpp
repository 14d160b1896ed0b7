#include "worst_row.hpp"

#include <cmath>

#include <text_export_spike/debug_form.hpp>
#include <text_export_spike/number_format.hpp>

namespace debug_row {

std::optional<std::string> consider_row(WorstRow& worst, const text_export_spike::Row& row,
                                        const text_export_spike::GlyphRow& glyphs,
                                        std::string_view element) {
  for (const text_export_spike::GlyphEntry& glyph : glyphs) {
    if (glyph.char_index >= row.xs.size()) {
      return "index out of bounds: the len is " + std::to_string(row.xs.size()) +
             " but the index is " + std::to_string(glyph.char_index);
    }
    // Single precision, one rounding per operation, in this order.
    const float svg_offset = glyph.x - ELEMENT_X;
    const float layout_offset = row.xs[0] - row.xs[glyph.char_index];
    const float sum = svg_offset + layout_offset;
    const float deviation = std::fabs(sum);
    if (deviation > worst.deviation) {
      worst.deviation = deviation;
      worst.description.clear();
      text_export_spike::append_debug_string(worst.description, row.text);
      worst.description += " xs ";
      text_export_spike::append_debug_float_list(worst.description, row.xs);
      worst.description += " :: ";
      worst.description += element;
    }
  }
  return std::nullopt;
}

std::string result_line(const WorstRow& worst) {
  std::string line = "(";
  text_export_spike::append_debug_float(line, worst.deviation);
  line += ", ";
  text_export_spike::append_debug_string(line, worst.description);
  line += ")\n";
  return line;
}

}  // namespace debug_row
