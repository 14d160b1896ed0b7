// Documents per second that the Firefox reader lays out, batched (many documents to a page, the
// font declared and loaded once per page) against the plain way (every document loaded as a
// page of its own, as a browser opens an exported file). Wall-clock time: the work happens in
// the browser, not in this process. The browser's start is not timed.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>
#include <vector>

#include <text_export_spike/firefox_reader.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/svg_export.hpp>

namespace {

using text_export_spike::FirefoxOptions;
using text_export_spike::FirefoxReader;
using text_export_spike::ReaderFailure;

// Exported documents of the recorded scene's rows, as the audit writes them.
std::vector<std::string> scene_documents(std::size_t count) {
  auto harvest = text_export_spike::labels();
  text_export_spike::Layouter layouter(true);
  std::vector<std::string> documents;
  for (const text_export_spike::Label& label :
       std::get<std::vector<text_export_spike::Label>>(harvest)) {
    for (const text_export_spike::Row& row : layouter.lay(label, 1.0F, 8.0F)) {
      if (documents.size() == count) {
        return documents;
      }
      documents.push_back(text_export_spike::svg(
          text_export_spike::text_element(row, false, 10.0F, 20.0F, label.size), 400.0F, 40.0F));
    }
  }
  return documents;
}

void read_documents(benchmark::State& state, const FirefoxOptions& options) {
  const std::vector<std::string> documents =
      scene_documents(static_cast<std::size_t>(state.range(0)));
  auto made = text_export_spike::make_firefox_reader(options);
  if (std::holds_alternative<ReaderFailure>(made)) {
    state.SkipWithError(std::get<ReaderFailure>(made).message.c_str());
    return;
  }
  FirefoxReader& reader = *std::get<std::unique_ptr<FirefoxReader>>(made);
  for (auto _ : state) {
    auto result = reader.read(documents);
    if (std::holds_alternative<ReaderFailure>(result)) {
      state.SkipWithError(std::get<ReaderFailure>(result).message.c_str());
      return;
    }
    benchmark::DoNotOptimize(result);
  }
  state.counters["documents_per_second"] = benchmark::Counter(
      static_cast<double>(documents.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FirefoxBatched(benchmark::State& state) {
  read_documents(state, {});
}
BENCHMARK(BM_FirefoxBatched)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FirefoxOnePagePerDocument(benchmark::State& state) {
  FirefoxOptions options;
  options.one_page_per_document = true;
  read_documents(state, options);
}
BENCHMARK(BM_FirefoxOnePagePerDocument)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
