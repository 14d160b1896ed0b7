/*
 * Splits a shaped paragraph into rows by scanning break opportunities from each row's start and
 * comparing the visible width with the limit. It only reads what shaping filled in, so a paragraph
 * can be wrapped again at another width without reshaping.
 */
#include "rows.hpp"

namespace text_layout::detail {

std::size_t visible_end(const ShapedParagraph& paragraph, RowSpan row) {
  std::size_t end = row.end;
  while (end > row.begin && paragraph.whitespace[end - 1]) {
    --end;
  }
  return end;
}

double span_width(const ShapedParagraph& paragraph, std::size_t begin, std::size_t end) {
  return end > begin ? paragraph.slot[end] - paragraph.slot[begin] : 0.0;
}

std::vector<RowSpan> wrap_paragraph(const ShapedParagraph& paragraph, double max_width,
                                    bool break_anywhere) {
  const std::size_t size = paragraph.chars.size();
  std::vector<RowSpan> rows;
  if (size == 0) {
    rows.push_back(RowSpan{0, 0});
    return rows;
  }
  const auto is_opportunity = [&](std::size_t i) {
    // The paragraph's end counts as an opportunity, so a scan finds at least one and each row
    // moves forward.
    return i == size ||
           (paragraph.cluster_before[i] && (break_anywhere || paragraph.line_break_before[i]));
  };
  std::size_t begin = 0;
  while (begin < size) {
    std::size_t best = 0;
    std::size_t first = 0;
    std::size_t visible = begin;  // end of [begin, i) without its trailing white space
    for (std::size_t i = begin + 1; i <= size; ++i) {
      if (!paragraph.whitespace[i - 1]) {
        visible = i;
      }
      if (!is_opportunity(i)) {
        continue;
      }
      if (first == 0) {
        first = i;
      }
      // The negated comparison makes a NaN width stop the scan too.
      if (!(span_width(paragraph, begin, visible) <= max_width)) {
        break;
      }
      best = i;
    }
    // With opportunities at 2 and 5, 20 and 50 pixels wide, a limit of 30 ends the row at 2
    // through best, and a limit of 10 ends it there through first.
    const std::size_t end = best != 0 ? best : first;
    rows.push_back(RowSpan{begin, end});
    begin = end;
  }
  return rows;
}

}  // namespace text_layout::detail
