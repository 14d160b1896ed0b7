/*
 * Turns planned rows into a finished block in two stages. RowBuilder first builds each row alone,
 * in double-precision pixels: glyph positions, optional justification, snapping to the grid, the
 * row's height and then the baselines. build_block then aligns the rows, stacks them and converts
 * the results to float points. All rows are built before any is aligned, because without a finite
 * wrap width the frame is the widest visible row.
 */
#include "block_builder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace text_layout::detail {
namespace {

// The clamp keeps an overlarge quotient within float range, since converting an out-of-range
// double to float is undefined.
float to_points(double pixels, double pixels_per_point) {
  constexpr double LARGEST = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(pixels / pixels_per_point, -LARGEST, LARGEST));
}

// A row in pixels, before it is aligned and stacked.
struct PixelRow {
  LaidOutRow row;  // glyph x, y and advance still in pixels
  double width = 0.0;
  // The width that alignment and justification work with; it leaves out trailing white space
  // unless the settings keep it.
  double visible_width = 0.0;
  double height = 0.0;
};

class RowBuilder {
 public:
  RowBuilder(std::span<const LineMetrics> metrics, const BlockSettings& settings)
      : metrics_(metrics), settings_(settings) {}

  [[nodiscard]] PixelRow build(const RowPlan& plan, bool first_row) const {
    const ShapedParagraph& paragraph = *plan.paragraph;
    const RowSpan span = plan.span;
    const std::size_t visible =
        settings_.keep_trailing_whitespace_for_alignment ? span.end : visible_end(paragraph, span);
    // Pen positions run through the whole paragraph, so subtracting the slot of the row's first
    // character makes x count from the row's own left edge.
    const double origin = paragraph.slot[span.begin];
    PixelRow out;
    out.row.glyphs.reserve(span.end - span.begin + (plan.overflow ? 1 : 0));
    for (std::size_t i = span.begin; i < span.end; ++i) {
      out.row.glyphs.push_back(Glyph{.chr = paragraph.chars[i],
                                     .x = 0.0F,
                                     .y = 0.0F,
                                     .advance = 0.0F,
                                     .section = plan.first_section + paragraph.section[i]});
    }
    std::vector<double> xs(span.end - span.begin);
    for (std::size_t i = span.begin; i < span.end; ++i) {
      xs[i - span.begin] = paragraph.pen[i] - origin;
    }
    out.width = span_width(paragraph, span.begin, span.end);
    out.visible_width = span_width(paragraph, span.begin, visible);
    // The mark goes after the last kept character and counts as visible, so alignment takes it
    // into account.
    if (plan.overflow) {
      out.row.glyphs.push_back(Glyph{.chr = plan.overflow->chr, .section = plan.overflow->section});
      xs.push_back(out.width);
      out.width += plan.overflow->advance;
      out.visible_width = out.width;
    }
    // A paragraph's last row and a row cut by the limit keep their natural spacing, and an
    // infinite width leaves no room to share out.
    if (settings_.justify && !plan.ends_paragraph && !plan.overflow &&
        std::isfinite(settings_.max_width)) {
      justify(paragraph, span, visible, xs, out);
    }
    // Advances come from the unsnapped positions, so room added by justify ends up in the advance
    // of the space before it. With positions 0 and 5.3 and a width of 10.1, quarter-pixel snapping
    // gives x 0 and 5.25 but advances 5.3 and 4.8.
    for (std::size_t g = 0; g < xs.size(); ++g) {
      const double next = g + 1 < xs.size() ? xs[g + 1] : out.width;
      out.row.glyphs[g].x = static_cast<float>(snap(xs[g]));
      out.row.glyphs[g].advance = static_cast<float>(next - xs[g]);
    }
    out.width = snap(out.width);
    out.visible_width = snap(out.visible_width);
    out.height = row_height(plan, out.row.glyphs);
    if (first_row) {
      out.height = std::max(out.height, settings_.first_row_min_height);
    }
    // Rounding comes after the first-row minimum and before the baselines, which depend on the
    // final height.
    if (settings_.round_output_to_pixels) {
      out.height = std::ceil(out.height);
      out.width = std::ceil(out.width);
    }
    for (Glyph& glyph : out.row.glyphs) {
      glyph.y = static_cast<float>(baseline(metrics_[glyph.section], out.height));
    }
    return out;
  }

  // 3.3 becomes 3.25 with subpixel placement and 3 without it.
  [[nodiscard]] double snap(double x) const {
    return settings_.subpixel_placement ? std::round(x * 4.0) / 4.0 : std::round(x);
  }

 private:
  // Spreads the room left in the row over the spaces before its trailing white space.
  void justify(const ShapedParagraph& paragraph, RowSpan span, std::size_t visible,
               std::vector<double>& xs, PixelRow& out) const {
    std::size_t spaces = 0;
    for (std::size_t i = span.begin; i < visible; ++i) {
      spaces += paragraph.whitespace[i] ? 1 : 0;
    }
    const double room = settings_.max_width - out.visible_width;
    // The negated comparison also returns for a NaN room.
    if (spaces == 0 || !(room > 0.0)) {
      return;
    }
    const double extra = room / static_cast<double>(spaces);
    std::size_t seen = 0;
    // Each character moves by the spaces before it. With 10 pixels of room and two spaces, extra
    // is 5: characters after the first space move by 5, and those after the second, trailing white
    // space included, by 10.
    for (std::size_t i = span.begin; i < span.end; ++i) {
      xs[i - span.begin] += extra * static_cast<double>(seen);
      seen += (i < visible && paragraph.whitespace[i]) ? 1 : 0;
    }
    out.width += room;
    out.visible_width += room;
  }

  [[nodiscard]] double row_height(const RowPlan& plan, const std::vector<Glyph>& glyphs) const {
    if (glyphs.empty()) {
      return plan.empty_section ? metrics_[*plan.empty_section].height : 0.0;
    }
    double height = 0.0;
    for (const Glyph& glyph : glyphs) {
      height = std::max(height, metrics_[glyph.section].height);
    }
    return height;
  }

  // For ascent 10, descent 4 and a row height of 20, Top gives 10, Center 13 and Bottom 16,
  // measured down from the row's top.
  [[nodiscard]] double baseline(const LineMetrics& line, double row_height) const {
    double y = line.ascent;
    switch (line.valign) {
      case VerticalAlign::Top:
        break;
      case VerticalAlign::Center:
        y = (row_height - line.ascent - line.descent) / 2.0 + line.ascent;
        break;
      case VerticalAlign::Bottom:
        y = row_height - line.descent;
        break;
    }
    return settings_.round_output_to_pixels ? std::round(y) : y;
  }

  std::span<const LineMetrics> metrics_;
  const BlockSettings& settings_;
};

}  // namespace

LaidOutBlock build_block(LayoutRequest request, std::span<const RowPlan> rows,
                         std::span<const LineMetrics> section_metrics,
                         const BlockSettings& settings) {
  const RowBuilder builder(section_metrics, settings);
  std::vector<PixelRow> built;
  built.reserve(rows.size());
  double widest_visible = 0.0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    built.push_back(builder.build(rows[r], r == 0));
    widest_visible = std::max(widest_visible, built.back().visible_width);
  }
  const double frame = std::isfinite(settings.max_width) ? settings.max_width : widest_visible;
  const double ppp = settings.pixels_per_point;

  LaidOutBlock block;
  block.request = std::move(request);
  block.pixels_per_point = static_cast<float>(ppp);
  block.rows.reserve(built.size());
  double top = 0.0;
  double left_edge = 0.0;
  double right_edge = 0.0;
  for (PixelRow& pixel_row : built) {
    // A row wider than the frame gets a negative offset when centred or right-aligned: a frame of
    // 50 and a visible width of 60 give -10 on the right.
    double left = 0.0;
    switch (settings.halign) {
      case HorizontalAlign::Left:
        break;
      case HorizontalAlign::Center:
        left = builder.snap((frame - pixel_row.visible_width) / 2.0);
        break;
      case HorizontalAlign::Right:
        left = builder.snap(frame - pixel_row.visible_width);
        break;
    }
    LaidOutRow& row = pixel_row.row;
    row.offset = Vec2{to_points(left, ppp), to_points(top, ppp)};
    row.size = Vec2{to_points(pixel_row.width, ppp), to_points(pixel_row.height, ppp)};
    for (Glyph& glyph : row.glyphs) {
      glyph.x = to_points(glyph.x, ppp);
      glyph.y = to_points(glyph.y, ppp);
      glyph.advance = to_points(glyph.advance, ppp);
    }
    // Both edges start at zero, so the block's width covers the origin as well as rows that stick
    // out on either side, trailing white space included.
    left_edge = std::min(left_edge, left);
    right_edge = std::max(right_edge, left + pixel_row.width);
    // The running top stays in double pixels, so float rounding does not add up from row to row.
    top += pixel_row.height;
    block.rows.push_back(std::move(row));
  }
  block.size = Vec2{to_points(right_edge - left_edge, ppp), to_points(top, ppp)};
  return block;
}

}  // namespace text_layout::detail
