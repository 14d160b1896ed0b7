// A base letter followed by a long run of combining marks, generated here, and the time the
// engine takes to lay it out. Such a cluster once took time that grew with the square of its
// length; the cases measure the promises that came of it:
//
// - "40,000 marks take well under a second":   marks/40000
// - "any input of 1 MB within a few seconds":  marks/500000 (U+0301 is two bytes)
//
// The engine is made once, as a program that lays out many texts makes it; its cache is emptied
// before every layout so that each one shapes afresh.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include <text_layout/engine.hpp>

#include "roboto_engine.hpp"

namespace {

void marks(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string text = "a";
  for (std::size_t i = 0; i < count; ++i) {
    text += "\xCC\x81";  // U+0301 COMBINING ACUTE ACCENT
  }
  text += "b";
  text_layout::TextFormat format;
  format.size = 12.0F;
  text_layout::Engine engine = text_layout::testing::roboto_engine(text_layout::EngineOptions{});
  for (auto _ : state) {
    // A pass keeps what the previous one used: two empty passes leave nothing cached.
    engine.begin_pass(text_layout::EngineOptions{});
    engine.begin_pass(text_layout::EngineOptions{});
    if (engine.cached_block_count() != 0) {
      state.SkipWithError("the engine kept a laid-out block across two passes");
      return;
    }
    text_layout::LayoutRequest request;
    request.append(text, 0.0F, format);
    const auto block = engine.layout(std::move(request), 8.0F, true);
    if (block->rows.size() != 1 || block->rows[0].glyphs.size() != count + 2) {
      state.SkipWithError("the marks were not laid out one glyph per character on one row");
      return;
    }
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(marks)->Arg(40000)->Arg(500000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
