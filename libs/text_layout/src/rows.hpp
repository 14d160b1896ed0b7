#pragma once

#include <cstddef>
#include <vector>

#include "shaped_paragraph.hpp"

namespace text_layout::detail {

/// Characters [begin, end) of a paragraph that make one row.
struct RowSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

/// The end of the row once trailing white space is left out.
[[nodiscard]] std::size_t visible_end(const ShapedParagraph& paragraph, RowSpan row);

/// The room that characters [begin, end) take, in pixels, before snapping.
[[nodiscard]] double span_width(const ShapedParagraph& paragraph, std::size_t begin,
                                std::size_t end);

/// Greedy wrapping: each row takes as many break opportunities as fit in `max_width` pixels
/// (trailing white space not counted); a row that fits none takes the first one, so a word
/// wider than the width overflows on a row of its own. Opportunities are the UAX #14 ones, and
/// every grapheme cluster boundary as well with `break_anywhere`; no row starts inside a
/// shaping cluster. An empty paragraph gives one empty row.
[[nodiscard]] std::vector<RowSpan> wrap_paragraph(const ShapedParagraph& paragraph,
                                                  double max_width, bool break_anywhere);

}  // namespace text_layout::detail
