#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <text_layout/font_set.hpp>

namespace text_layout::detail {

/// A run of a paragraph's characters in one section, with its lengths already in pixels.
struct SectionSpan {
  std::size_t begin = 0;  ///< first character, counted from the paragraph's start
  std::size_t end = 0;
  FontFamily family = FontFamily::Proportional;
  std::int64_t font_pixels_26_6 = 0;  ///< 0: the characters take no room
  double letter_spacing = 0.0;
  double leading_space = 0.0;  ///< in front of `begin`; 0 when the section began earlier
};

/// One paragraph (text between line feeds) shaped on a single row, positions in pixels from
/// the paragraph's start, not yet snapped to the pixel grid.
struct ShapedParagraph {
  std::vector<char32_t> chars;
  /// Per character, index into the paragraph's section spans.
  std::vector<std::uint32_t> section;
  /// Size chars + 1. `slot[i]` is where character i's room begins (before its section's
  /// leading space); `slot[size]` is the paragraph's end.
  std::vector<double> slot;
  /// Per character, its pen position (after any leading space).
  std::vector<double> pen;
  /// Size chars + 1: a UAX #14 line-break opportunity before character i.
  std::vector<bool> line_break_before;
  /// Size chars + 1: character i starts a grapheme cluster and a shaping cluster, so a row may
  /// start there when breaking anywhere.
  std::vector<bool> cluster_before;
  std::vector<bool> whitespace;
};

}  // namespace text_layout::detail
