/*
 * Draws the deviation counts as bars in a fixed-size SVG. Undrawable bins are dropped first, the
 * rest is trimmed to the range worth showing, and the counts are regrouped into one or more
 * series, from which the bar widths and the vertical scale follow. Bars, axis labels and the
 * threshold line all place themselves by bin index times the same step, so a change to that step
 * or to the margins has to reach all of them.
 */
#include "histogram.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace text_export_report {
namespace {

constexpr double WIDTH = 640.0;
constexpr double HEIGHT = 200.0;
constexpr double LEFT = 48.0;
constexpr double RIGHT = 16.0;
constexpr double TOP = 24.0;
constexpr double BOTTOM = 30.0;
// With the margins above, the plot is 640 - 48 - 16 = 576 wide and 200 - 24 - 30 = 146 high.
constexpr double PLOT_WIDTH = WIDTH - LEFT - RIGHT;
constexpr double PLOT_HEIGHT = HEIGHT - TOP - BOTTOM;

// Indexed modulo its size by both the legend and the bars, so they agree; a seventh reader gets
// the first colour again.
constexpr std::array<const char*, 6> SERIES_COLOURS = {"#4575b4", "#f46d43", "#1a9850",
                                                       "#984ea3", "#a6761d", "#666666"};

// An infinite upper end passes, as the last bin may have one. A NaN bound or an infinite lower end
// would leave the axis without a usable label or position.
bool drawable(const HistogramBin& bin) {
  return std::isfinite(bin.low) && !std::isnan(bin.high) && bin.high >= bin.low;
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

// One series of counts per bin: by reader when every bin counts by reader, else the totals.
struct Series {
  std::string name;
  std::vector<std::size_t> counts;
};

std::vector<Series> series_of(std::span<const HistogramBin* const> bins,
                              std::span<const ReaderInfo> readers) {
  // A single bin without a full set of reader counts sends the whole histogram back to totals,
  // because a series needs a count for every bin. It also makes the indexing by reader below
  // valid.
  const bool by_reader =
      readers.size() > 1 && std::all_of(bins.begin(), bins.end(), [&](const HistogramBin* bin) {
        return bin->by_reader.size() == readers.size();
      });
  std::vector<Series> series;
  if (!by_reader) {
    // The empty name marks the totals, and the bar tooltips then leave out the reader prefix.
    Series all{"", {}};
    for (const HistogramBin* bin : bins) {
      all.counts.push_back(bin->count);
    }
    series.push_back(std::move(all));
    return series;
  }
  for (std::size_t r = 0; r < readers.size(); ++r) {
    Series one{readers[r].name, {}};
    for (const HistogramBin* bin : bins) {
      one.counts.push_back(bin->by_reader[r]);
    }
    series.push_back(std::move(one));
  }
  return series;
}

// Where `value` lies on the axis of `bins` drawn `step` apart, or nothing outside them.
std::optional<double> x_of(std::span<const HistogramBin* const> bins, double step, double value) {
  for (std::size_t i = 0; i < bins.size(); ++i) {
    const double low = bins[i]->low;
    const double high = bins[i]->high;
    if (value >= low && value < high) {
      // A position within a bin is linear, but a bin without an upper end has no scale, so the
      // value sits at its left edge. With four bins the step is 144, and 0.05 in a second bin
      // [0.01, 0.1) lies at 48 + (1 + 0.04 / 0.09) * 144 = 256.
      const double within = std::isinf(high) || high <= low ? 0.0 : (value - low) / (high - low);
      return LEFT + (static_cast<double>(i) + within) * step;
    }
  }
  return std::nullopt;
}

void append_threshold(Markup& markup, std::span<const HistogramBin* const> bins, double step,
                      float threshold) {
  const double value = static_cast<double>(threshold);
  const std::optional<double> inside = x_of(bins, step, value);
  // The drawn range already includes the bin that holds the threshold, if there is one, so a value
  // not found here lies in no drawable bin. It goes to the left edge when it is below the first
  // bin, else to the right edge.
  const bool below = !inside && value < bins.front()->low;
  const double x = inside ? *inside : (below ? LEFT : LEFT + PLOT_WIDTH);
  markup.raw("<path id=\"threshold\" stroke=\"#d73027\" stroke-width=\"2\" d=\"M")
      .coordinate(x)
      .raw(" ")
      .coordinate(TOP - 6.0)
      .raw("V")
      .coordinate(TOP + PLOT_HEIGHT)
      .raw("\"/>");
  // The label grows towards the middle of the plot, so a line near the right edge does not push
  // its text out of the picture.
  append_text(markup, x, TOP - 9.0, x > LEFT + PLOT_WIDTH / 2.0 ? "end" : "start");
  markup.raw(below ? "\xE2\x86\x90 " : "")
      .raw("threshold ")
      .number(threshold)
      .raw(" pt")
      .raw(!inside && !below ? " \xE2\x86\x92" : "")
      .raw("</text>");
}

}  // namespace

void append_histogram(Markup& markup, std::span<const HistogramBin> all_bins,
                      std::span<const ReaderInfo> readers, std::optional<float> threshold) {
  std::vector<const HistogramBin*> drawn;
  for (const HistogramBin& bin : all_bins) {
    if (drawable(bin)) {
      drawn.push_back(&bin);
    }
  }
  // From the first to the last bin with a deviation, and the threshold's bin.
  std::size_t first = drawn.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const bool holds_threshold = threshold && *threshold >= drawn[i]->low &&
                                 static_cast<double>(*threshold) < drawn[i]->high;
    if (drawn[i]->count > 0 || holds_threshold) {
      first = std::min(first, i);
      last = i;
    }
  }
  // The threshold alone can set the range above, so the counts are asked separately. Once one bin
  // has a count, first <= last holds and the span below is valid.
  const bool any = std::any_of(drawn.begin(), drawn.end(),
                               [](const HistogramBin* bin) { return bin->count > 0; });
  if (!any) {
    markup.raw("<p class=\"note\">No deviations to draw.</p>");
    return;
  }
  const std::span<const HistogramBin* const> bins(drawn.data() + first, last - first + 1);
  const std::vector<Series> series = series_of(bins, readers);
  std::size_t most = 0;
  for (const Series& one : series) {
    most = std::max(most, *std::max_element(one.counts.begin(), one.counts.end()));
  }
  const double step = PLOT_WIDTH / static_cast<double>(bins.size());
  // Each bin keeps 3 units free on either side and its series share the rest: with four bins and
  // two readers, (144 - 6) / 2 = 69 per bar.
  const double bar_width = (step - 6.0) / static_cast<double>(series.size());
  // The tallest single bar fills the plot height: with a largest count of 40, a count of 10 is
  // 36.5 high. The largest can be 0 when the reader counts are all zero although a bin's total is
  // not, hence the guard against dividing by it.
  const double per_count = most > 0 ? PLOT_HEIGHT / static_cast<double>(most) : 0.0;

  if (series.size() > 1) {
    markup.raw("<ul class=\"legend\">");
    for (std::size_t s = 0; s < series.size(); ++s) {
      markup.raw("<li><span style=\"background: ")
          .raw(SERIES_COLOURS[s % SERIES_COLOURS.size()])
          .raw("\"></span>")
          .text(series[s].name)
          .raw("</li>");
    }
    markup.raw("</ul>");
  }
  // The size is spelled out in the markup and has to change together with WIDTH and HEIGHT.
  markup.raw(
      "<svg id=\"histogram\" width=\"640\" height=\"200\" "
      "viewBox=\"0 0 640 200\" font-size=\"11\">");
  markup.raw("<path stroke=\"#000\" fill=\"none\" d=\"M")
      .coordinate(LEFT)
      .raw(" ")
      .coordinate(TOP)
      .raw("V")
      .coordinate(TOP + PLOT_HEIGHT)
      .raw("H")
      .coordinate(LEFT + PLOT_WIDTH)
      .raw("\"/>");
  for (std::size_t i = 0; i < bins.size(); ++i) {
    for (std::size_t s = 0; s < series.size(); ++s) {
      const std::size_t count = series[s].counts[i];
      const double bar = static_cast<double>(count) * per_count;
      const double x =
          LEFT + static_cast<double>(i) * step + 3.0 + static_cast<double>(s) * bar_width;
      markup.raw("<rect class=\"bar\" fill=\"")
          .raw(SERIES_COLOURS[s % SERIES_COLOURS.size()])
          .raw("\" x=\"")
          .coordinate(x)
          .raw("\" y=\"")
          .coordinate(TOP + PLOT_HEIGHT - bar)
          .raw("\" width=\"")
          .coordinate(std::max(bar_width - 1.0, 1.0))
          .raw("\" height=\"")
          .coordinate(bar)
          .raw("\"><title>");
      if (!series[s].name.empty()) {
        markup.text(series[s].name).raw(" ");
      }
      markup.raw("[").number(bins[i]->low).raw(", ");
      if (std::isinf(bins[i]->high)) {
        markup.raw("\xE2\x80\xA6");
      } else {
        markup.number(bins[i]->high);
      }
      markup.raw(") pt: ").count(count).raw("</title></rect>");
      if (count > 0) {
        append_text(markup, x + bar_width / 2.0, TOP + PLOT_HEIGHT - bar - 2.0, "middle");
        markup.raw("<tspan font-size=\"9\">").count(count).raw("</tspan></text>");
      }
    }
    append_text(markup, LEFT + static_cast<double>(i) * step, HEIGHT - 16.0, "middle");
    markup.number(bins[i]->low).raw("</text>");
  }
  // The loop labels only lower bounds, so the end of the axis needs its own label, unless the last
  // bin has no upper end.
  if (!std::isinf(bins.back()->high)) {
    append_text(markup, LEFT + PLOT_WIDTH, HEIGHT - 16.0, "middle");
    markup.number(bins.back()->high).raw("</text>");
  }
  append_text(markup, LEFT + PLOT_WIDTH, HEIGHT - 2.0, "end");
  markup.raw("deviation, pt (bins of unequal width)</text>");
  append_text(markup, LEFT - 4.0, TOP + 4.0, "end");
  markup.count(most).raw("</text>");
  append_text(markup, LEFT - 4.0, TOP + PLOT_HEIGHT, "end");
  markup.raw("0</text>");
  if (threshold && std::isfinite(*threshold)) {
    append_threshold(markup, bins, step, *threshold);
  }
  markup.raw("</svg>");
}

}  // namespace text_export_report
