#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <text_layout/block.hpp>
#include <text_layout/request.hpp>

#include "rows.hpp"
#include "shaped_paragraph.hpp"

namespace text_layout::detail {

/// A section's line at its size, in pixels; `descent` counts downward from the baseline.
struct LineMetrics {
  double ascent = 0.0;
  double descent = 0.0;
  double height = 0.0;  ///< the format's line height, or ascent + descent + line gap
  VerticalAlign valign = VerticalAlign::Bottom;
};

/// The character that ends a row cut by the row limit.
struct OverflowMark {
  char32_t chr = 0;
  double advance = 0.0;       ///< pixels
  std::uint32_t section = 0;  ///< index into the request's sections
};

/// One row to build: a span of a shaped paragraph whose section indices start at
/// `first_section`; an empty row takes its height from `empty_section` when it has one.
struct RowPlan {
  const ShapedParagraph* paragraph = nullptr;
  std::uint32_t first_section = 0;
  std::optional<std::uint32_t> empty_section;
  RowSpan span;
  bool ends_paragraph = false;
  std::optional<OverflowMark> overflow;
};

/// What the engine's policy and the request say about the grid and the rows, in pixels.
struct BlockSettings {
  double pixels_per_point = 1.0;
  bool subpixel_placement = true;
  double max_width = 0.0;  ///< may be infinite
  double first_row_min_height = 0.0;
  HorizontalAlign halign = HorizontalAlign::Left;
  bool justify = false;
  bool round_output_to_pixels = true;
  bool keep_trailing_whitespace_for_alignment = false;
};

/// Places the planned rows one below the other, aligns them and converts to points.
[[nodiscard]] LaidOutBlock build_block(LayoutRequest request, std::span<const RowPlan> rows,
                                       std::span<const LineMetrics> section_metrics,
                                       const BlockSettings& settings);

}  // namespace text_layout::detail
