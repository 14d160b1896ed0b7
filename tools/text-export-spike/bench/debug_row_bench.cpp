// The end-to-end run on the recorded scene, and how its time splits between the stages:
//   set-up    creating the Layouter and the SVG reader's options (once per run)
//   harvest   reading and de-duplicating the labels
//   layout    laying out every kept label (one Layouter, as the program does)
//   export    text_element and svg for every row
//   parse     the SVG reader on every row's document
//   measure   svg_rows and the comparison for every row
// Each stage reports rows and the time per row (counter "per_row", in seconds).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <svg_reader/svg_reader.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/svg_export.hpp>
#include <text_export_spike/svg_measure.hpp>

#include "search.hpp"
#include "worst_row.hpp"

namespace {

using text_export_spike::Label;
using text_export_spike::Row;

struct LaidRow {
  Row row;
  float font_size;
};

std::vector<Label> kept_labels() {
  auto harvest = text_export_spike::labels();
  std::vector<Label> kept;
  for (Label& label : std::get<std::vector<Label>>(harvest)) {
    if (label.text.find("acceler") != std::string::npos) {
      kept.push_back(std::move(label));
    }
  }
  return kept;
}

std::vector<LaidRow> laid_rows(const std::vector<Label>& labels) {
  text_export_spike::Layouter layouter(true);
  std::vector<LaidRow> rows;
  for (const Label& label : labels) {
    for (Row& row : layouter.lay(label, 1.0F, 8.0F)) {
      rows.push_back(LaidRow{std::move(row), label.size});
    }
  }
  return rows;
}

std::string element_of(const LaidRow& laid) {
  return text_export_spike::text_element(laid.row, false, 10.0F, 20.0F, laid.font_size);
}

void report_rows(benchmark::State& state, std::size_t rows) {
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

const std::vector<LaidRow>& scene_rows() {
  static const std::vector<LaidRow> rows = laid_rows(kept_labels());
  return rows;
}

void BM_EndToEnd(benchmark::State& state) {
  for (auto _ : state) {
    auto result = debug_row::search(text_export_spike::DRAW_LIST_PATH);
    benchmark::DoNotOptimize(result);
  }
  report_rows(state, scene_rows().size());
}
BENCHMARK(BM_EndToEnd)->Unit(benchmark::kMillisecond);

void BM_SetUp(benchmark::State& state) {
  for (auto _ : state) {
    text_export_spike::Layouter layouter(true);
    const svg_reader::Options options = text_export_spike::svg_options();
    benchmark::DoNotOptimize(layouter);
    benchmark::DoNotOptimize(options);
  }
}
BENCHMARK(BM_SetUp)->Unit(benchmark::kMillisecond);

void BM_Harvest(benchmark::State& state) {
  for (auto _ : state) {
    auto harvest = text_export_spike::labels();
    benchmark::DoNotOptimize(harvest);
  }
  report_rows(state, scene_rows().size());
}
BENCHMARK(BM_Harvest)->Unit(benchmark::kMillisecond);

void BM_Layout(benchmark::State& state) {
  const std::vector<Label> labels = kept_labels();
  for (auto _ : state) {
    auto rows = laid_rows(labels);
    benchmark::DoNotOptimize(rows);
  }
  report_rows(state, scene_rows().size());
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state) {
  const auto& rows = scene_rows();
  for (auto _ : state) {
    for (const LaidRow& laid : rows) {
      auto document = text_export_spike::svg(element_of(laid), 400.0F, 40.0F);
      benchmark::DoNotOptimize(document);
    }
  }
  report_rows(state, rows.size());
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state) {
  const auto& rows = scene_rows();
  const svg_reader::Options options = text_export_spike::svg_options();
  // One document at a time, as the program holds them; building it is not timed.
  for (auto _ : state) {
    for (const LaidRow& laid : rows) {
      state.PauseTiming();
      const std::string document = text_export_spike::svg(element_of(laid), 400.0F, 40.0F);
      state.ResumeTiming();
      auto tree = svg_reader::parse(document, options);
      benchmark::DoNotOptimize(tree);
    }
  }
  report_rows(state, rows.size());
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Measure(benchmark::State& state) {
  const auto& rows = scene_rows();
  const svg_reader::Options options = text_export_spike::svg_options();
  std::vector<svg_reader::Tree> trees;
  std::vector<std::string> elements;
  for (const LaidRow& laid : rows) {
    elements.push_back(element_of(laid));
    trees.push_back(std::get<svg_reader::Tree>(
        svg_reader::parse(text_export_spike::svg(elements.back(), 400.0F, 40.0F), options)));
  }
  for (auto _ : state) {
    debug_row::WorstRow worst;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto glyph_rows = text_export_spike::svg_rows(trees[i]);
      if (!glyph_rows.empty()) {
        text_export_spike::RowMeasurement measurement;
        measurement.element = elements[i];
        text_export_spike::compare_row(measurement, rows[i].row, glyph_rows.front(), 10.0F);
        benchmark::DoNotOptimize(debug_row::consider_row(worst, rows[i].row, measurement));
      }
    }
    benchmark::DoNotOptimize(worst);
  }
  report_rows(state, rows.size());
}
BENCHMARK(BM_Measure)->Unit(benchmark::kMillisecond);

}  // namespace
