// Layouter::lay over the sample labels (texts, sizes and the wrap-width sweep) at the tool's
// scale 1 and 8 pixels per point: a first pass through a fresh Layouter, and a cached pass in
// which every label is laid out again right after itself. Reported as labels per second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>

namespace text_export_spike {
namespace {

constexpr float PIXELS_PER_POINT = 8.0F;

const std::vector<Label>& sample_labels() {
  static const std::vector<Label> labels = [] {
    LabelHarvest harvest;
    add_sample_labels(harvest);
    return std::move(harvest).take_labels();
  }();
  return labels;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Building the Layouter (loading the font, the break iterator) is left out of the time.
void BM_LayFirstPass(benchmark::State& state) {
  const auto& labels = sample_labels();
  const bool no_hinting = state.range(0) != 0;
  for (auto _ : state) {
    Layouter layouter(no_hinting);
    const auto start = std::chrono::steady_clock::now();
    for (const Label& label : labels) {
      benchmark::DoNotOptimize(layouter.lay(label, 1.0F, PIXELS_PER_POINT));
    }
    state.SetIterationTime(seconds_since(start));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(labels.size()));
}

// Only the second lay of each label, which the engine serves from its block cache, is timed.
void BM_LayCachedPass(benchmark::State& state) {
  const auto& labels = sample_labels();
  Layouter layouter(state.range(0) != 0);
  for (auto _ : state) {
    double seconds = 0.0;
    for (const Label& label : labels) {
      benchmark::DoNotOptimize(layouter.lay(label, 1.0F, PIXELS_PER_POINT));
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(layouter.lay(label, 1.0F, PIXELS_PER_POINT));
      seconds += seconds_since(start);
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(labels.size()));
}

BENCHMARK(BM_LayFirstPass)->ArgName("no_hinting")->Arg(1)->Arg(0)->UseManualTime();
BENCHMARK(BM_LayCachedPass)->ArgName("no_hinting")->Arg(1)->Arg(0)->UseManualTime();

}  // namespace
}  // namespace text_export_spike
