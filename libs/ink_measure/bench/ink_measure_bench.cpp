// The cost of measuring one row's ink at the default scale: a row of the recorded scene's kind
// (a sentence at 14 units), drawn a third of a pixel off its expected place.
#include <ink_measure/ink_measure.hpp>

#include <benchmark/benchmark.h>

#include <korvane_paint/font.hpp>

#include "../tests/shaped_row.hpp"

namespace {

using namespace ink_measure;

void BM_MeasureRow(benchmark::State& state) {
  const double font_size = static_cast<double>(state.range(0));
  const RasterPlacement placement{};
  auto measurer = std::get<InkMeasurer>(InkMeasurer::make(korvane_paint::ROBOTO));
  const RowGlyphs expected = testing::shaped_row(
      korvane_paint::ROBOTO, "The accelerated rendering moves every glyph of the row", font_size,
      2.0, font_size * 1.2);
  RowGlyphs drawn = expected;
  for (PlacedGlyph& glyph : drawn.glyphs) {
    glyph.x += 0.33 / placement.scale;
    glyph.y += 0.2 / placement.scale;
  }
  const double width = drawn.glyphs.back().x + font_size * 2.0;
  const Raster raster =
      measurer.draw(drawn, static_cast<int>(width * placement.scale),
                    static_cast<int>(font_size * 1.6 * placement.scale), placement);
  for (auto _ : state) {
    auto found = measurer.measure(expected, raster, placement);
    benchmark::DoNotOptimize(found);
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeasureRow)->Arg(10)->Arg(14)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
