#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/row.hpp>
#include <text_export_spike/svg_export.hpp>

namespace text_export_spike {
namespace {

struct SampleRow {
  Row row;
  float font_size = 0.0F;
};

// Every row of the sample labels and their wrap-width sweep, laid out as the worst-row search
// lays them out: scale 1, 8 pixels per point, no hinting.
const std::vector<SampleRow>& sample_rows() {
  static const std::vector<SampleRow> rows = [] {
    LabelHarvest harvest;
    add_sample_labels(harvest);
    Layouter layouter(true);
    std::vector<SampleRow> laid_out;
    for (const Label& label : harvest.labels()) {
      for (Row& row : layouter.lay(label, 1.0F, 8.0F)) {
        laid_out.push_back({std::move(row), label.size});
      }
    }
    return laid_out;
  }();
  return rows;
}

// One document per iteration, cycling through the sample rows: items are documents, bytes are
// the documents' characters.
void BM_ExportSampleRow(benchmark::State& state) {
  const std::vector<SampleRow>& rows = sample_rows();
  std::size_t next = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const SampleRow& sample = rows[next];
    const std::string document =
        svg(text_element(sample.row, false, 10.0F, 20.0F, sample.font_size), 400.0F, 40.0F);
    benchmark::DoNotOptimize(document.data());
    bytes += document.size();
    next = next + 1 == rows.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_ExportSampleRow);

}  // namespace
}  // namespace text_export_spike
