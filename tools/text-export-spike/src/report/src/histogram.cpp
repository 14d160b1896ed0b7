/*
 * Draws the deviation bins as an SVG bar chart in two passes over the same bins. The first finds
 * the value range and the largest count, which fix the two scales; the second draws the bars. Both
 * passes skip the same bins, so a skipped bin cannot stretch the axis. Axis labels and the
 * threshold line follow on the same scales, and the line comes last so that it lies over the bars.
 */
#include "histogram.hpp"

#include <algorithm>
#include <cmath>

namespace text_export_report {
namespace {

constexpr double WIDTH = 640.0;
constexpr double HEIGHT = 180.0;
constexpr double LEFT = 48.0;
constexpr double RIGHT = 16.0;
constexpr double TOP = 20.0;
constexpr double BOTTOM = 28.0;
constexpr double PLOT_WIDTH = WIDTH - LEFT - RIGHT;
constexpr double PLOT_HEIGHT = HEIGHT - TOP - BOTTOM;

// A bin of zero width passes; NaN or infinite bounds and reversed ones do not.
bool drawable(const HistogramBin& bin) {
  return std::isfinite(bin.low) && std::isfinite(bin.high) && bin.high >= bin.low;
}

// Leaves the text element open: the caller writes the content and the closing tag.
void append_text(Markup& markup, double x, double y, const char* anchor) {
  markup.raw("<text x=\"")
      .coordinate(x)
      .raw("\" y=\"")
      .coordinate(y)
      .raw("\" text-anchor=\"")
      .raw(anchor)
      .raw("\">");
}

}  // namespace

void append_histogram(Markup& markup, std::span<const HistogramBin> bins,
                      std::optional<float> threshold) {
  double low = 0.0;
  double high = 0.0;
  std::size_t most = 0;
  bool any = false;
  for (const HistogramBin& bin : bins) {
    if (!drawable(bin)) {
      continue;
    }
    // The first drawable bin sets the range, so that bins from 2 to 5 give an axis from 2 and not
    // from 0.
    low = any ? std::min(low, static_cast<double>(bin.low)) : static_cast<double>(bin.low);
    high = any ? std::max(high, static_cast<double>(bin.high)) : static_cast<double>(bin.high);
    most = std::max(most, bin.count);
    any = true;
  }
  if (!any) {
    markup.raw("<p class=\"note\">No deviations to draw.</p>");
    return;
  }
  // A range of zero width counts as 1, which keeps x_of from dividing by zero.
  const double span = high > low ? high - low : 1.0;
  // The plot is 640 - 48 - 16 = 576 wide, so with bins from 0 to 2 the value 0.5 lands at 48 +
  // 0.25 * 576 = 192.
  const auto x_of = [&](double value) { return LEFT + (value - low) / span * PLOT_WIDTH; };
  const double per_count = most > 0 ? PLOT_HEIGHT / static_cast<double>(most) : 0.0;

  // The size is repeated here as text and must change together with WIDTH and HEIGHT.
  markup.raw(
      "<svg id=\"histogram\" width=\"640\" height=\"180\" "
      "viewBox=\"0 0 640 180\" font-size=\"11\">");
  markup.raw("<path stroke=\"#000\" fill=\"none\" d=\"M")
      .coordinate(LEFT)
      .raw(" ")
      .coordinate(TOP)
      .raw("V")
      .coordinate(TOP + PLOT_HEIGHT)
      .raw("H")
      .coordinate(LEFT + PLOT_WIDTH)
      .raw("\"/>");
  for (const HistogramBin& bin : bins) {
    if (!drawable(bin)) {
      continue;
    }
    // With a largest count of 10, a bin of 5 is 66 of the 132 units high and starts at y = 86.
    const double bar = static_cast<double>(bin.count) * per_count;
    markup.raw("<rect fill=\"#4575b4\" x=\"")
        .coordinate(x_of(bin.low))
        .raw("\" y=\"")
        .coordinate(TOP + PLOT_HEIGHT - bar)
        .raw("\" width=\"")
        .coordinate(std::max(x_of(bin.high) - x_of(bin.low) - 1.0, 1.0))
        .raw("\" height=\"")
        .coordinate(bar)
        .raw("\"><title>[")
        .number(bin.low)
        .raw(", ")
        .number(bin.high)
        .raw("): ")
        .count(bin.count)
        .raw("</title></rect>");
  }
  append_text(markup, LEFT, HEIGHT - 12.0, "start");
  markup.number(static_cast<float>(low)).raw("</text>");
  append_text(markup, LEFT + PLOT_WIDTH, HEIGHT - 12.0, "end");
  markup.number(static_cast<float>(high)).raw(" pt</text>");
  append_text(markup, LEFT - 4.0, TOP + 4.0, "end");
  markup.count(most).raw("</text>");
  append_text(markup, LEFT - 4.0, TOP + PLOT_HEIGHT, "end");
  markup.raw("0</text>");

  if (threshold && std::isfinite(*threshold)) {
    const double value = static_cast<double>(*threshold);
    // A threshold outside the bins is drawn at the nearer edge, and an arrow in its label points
    // to where it really lies.
    const double x = std::clamp(x_of(value), LEFT, LEFT + PLOT_WIDTH);
    const char* arrow = value > high ? " \xE2\x86\x92" : "";
    const char* const back_arrow = value < low ? "\xE2\x86\x90 " : "";
    markup.raw("<path id=\"threshold\" stroke=\"#d73027\" stroke-width=\"2\" d=\"M")
        .coordinate(x)
        .raw(" ")
        .coordinate(TOP - 6.0)
        .raw("V")
        .coordinate(TOP + PLOT_HEIGHT)
        .raw("\"/>");
    // In the right half the label runs leftward from the line, which keeps it from running off the
    // right edge.
    append_text(markup, x, TOP - 8.0, x > LEFT + PLOT_WIDTH / 2.0 ? "end" : "start");
    markup.raw(back_arrow)
        .raw("threshold ")
        .number(*threshold)
        .raw(" pt")
        .raw(arrow)
        .raw("</text>");
  }
  markup.raw("</svg>");
}

}  // namespace text_export_report
