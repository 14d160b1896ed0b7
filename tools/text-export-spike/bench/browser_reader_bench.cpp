// Documents per second that each browser reader lays out, batched (many documents to a page, the
// font declared and loaded once per page) against the plain way (every document loaded as a page
// of its own, as a browser opens an exported file); and, beside the batched reading of the DOM,
// the same rows measured by their ink: drawn by the browser at the default device scale, and
// drawn and measured. Wall-clock time: most of the work happens in the browser, not in this
// process; the batched reading is timed with 1, 2, 4 and 8 pages at once, side by side, both as
// one read of all the documents and as the audit gives them (64-document batches, a whole one to
// each page), and tells beside its rate the CPU time this process spent a document. The
// browser's start is not timed. A browser that is not installed is reported as skipped, with the
// reason.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <browser_test_support.hpp>
#include <korvane_paint/font.hpp>
#include <text_export_spike/chromium_reader.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/row_ink.hpp>
#include <text_export_spike/svg_export.hpp>

namespace {

using text_export_spike::BrowserOptions;
using text_export_spike::ReaderFailure;
using text_export_spike::testing::BrowserCase;

// Exported documents of the recorded scene's rows, as the audit writes them, the scene repeated
// as often as it takes (as a draw list of many copies of it does).
std::vector<text_export_spike::Document> scene_documents(std::size_t count) {
  auto harvest = text_export_spike::labels();
  text_export_spike::Layouter layouter(true);
  const text_export_spike::DocumentHead head = text_export_spike::document_head(400.0F, 40.0F);
  std::vector<text_export_spike::Document> scene;
  for (const text_export_spike::Label& label :
       std::get<std::vector<text_export_spike::Label>>(harvest)) {
    for (const text_export_spike::Row& row : layouter.lay(label, 1.0F, 8.0F)) {
      scene.push_back(text_export_spike::svg_document(
          head, text_export_spike::text_element(row, false, 10.0F, 20.0F, label.size)));
    }
  }
  std::vector<text_export_spike::Document> documents;
  while (documents.size() < count) {
    documents.push_back(scene[documents.size() % scene.size()]);
  }
  return documents;
}

// The CPU time of this process, all its threads (the browsers are other processes): what
// feeding the browsers and reading their answers costs.
double process_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// How the documents are given to the reader.
enum class Feeding {
  // All in one read, shared out between the pages.
  one_read,
  // As the audit gives them: batches of AUDIT_BATCH documents, as many at once as the reader
  // reads (Reader::read_batches), each page a whole batch.
  audit_batches,
  // One read, every document loaded as a page of its own.
  one_page_each,
};

constexpr std::size_t AUDIT_BATCH = 64;

// The documents read as `feeding` says; false when the reader failed.
bool read_once(text_export_spike::BrowserReader& reader,
               const std::vector<text_export_spike::Document>& documents, Feeding feeding,
               benchmark::State& state) {
  if (feeding != Feeding::audit_batches) {
    auto result = reader.read(documents);
    if (const auto* failure = std::get_if<ReaderFailure>(&result)) {
      state.SkipWithError(failure->message.c_str());
      return false;
    }
    benchmark::DoNotOptimize(result);
    return true;
  }
  const std::size_t at_once = reader.batches_at_once();
  std::vector<std::span<const text_export_spike::Document>> batches;
  for (std::size_t first = 0; first < documents.size(); first += AUDIT_BATCH) {
    batches.emplace_back(documents.data() + first, std::min(AUDIT_BATCH, documents.size() - first));
    if (batches.size() == at_once || first + AUDIT_BATCH >= documents.size()) {
      auto results = reader.read_batches(batches);
      for (const auto& result : results) {
        if (const auto* failure = std::get_if<ReaderFailure>(&result)) {
          state.SkipWithError(failure->message.c_str());
          return false;
        }
      }
      if (results.size() != batches.size()) {
        state.SkipWithError("the reader read fewer batches than it was given");
        return false;
      }
      benchmark::DoNotOptimize(results);
      batches.clear();
    }
  }
  return true;
}

// state.range(0) documents, laid out by state.range(1) pages at once.
void read_documents(benchmark::State& state, const BrowserCase& browser, Feeding feeding) {
  if (const auto why_not = text_export_spike::testing::missing(browser)) {
    state.SkipWithError(why_not->c_str());
    return;
  }
  const std::vector<text_export_spike::Document> documents =
      scene_documents(static_cast<std::size_t>(state.range(0)));
  BrowserOptions options = browser.defaults;
  options.one_page_per_document = feeding == Feeding::one_page_each;
  options.pages = static_cast<std::size_t>(state.range(1));
  auto made = browser.make(options);
  if (const auto* failure = std::get_if<ReaderFailure>(&made)) {
    state.SkipWithError(failure->message.c_str());
    return;
  }
  auto& reader = *std::get<std::unique_ptr<text_export_spike::BrowserReader>>(made);
  // The pages are opened and the font loaded in each by the first read, which is not timed
  // either: it is part of the start, once per browser.
  if (!read_once(reader, documents, feeding, state)) {
    return;
  }
  const double cpu_before = process_cpu_seconds();
  for (auto _ : state) {
    if (!read_once(reader, documents, feeding, state)) {
      return;
    }
  }
  const double fed =
      static_cast<double>(documents.size()) * static_cast<double>(state.iterations());
  state.counters["documents_per_second"] = benchmark::Counter(
      static_cast<double>(documents.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["feeding_us_per_document"] = (process_cpu_seconds() - cpu_before) * 1e6 / fed;
}

// The first `count` rows of the recorded scene with their labels' sizes, as the audit lays
// them out.
struct SceneRows {
  std::vector<text_export_spike::Row> rows;
  std::vector<text_export_spike::RowToMeasure> to_measure;
};

SceneRows scene_rows(std::size_t count, const text_export_spike::RoundTripSettings& settings) {
  auto harvest = text_export_spike::labels();
  text_export_spike::Layouter layouter(!settings.hinting);
  SceneRows scene;
  std::vector<float> sizes;
  for (const text_export_spike::Label& label :
       std::get<std::vector<text_export_spike::Label>>(harvest)) {
    for (text_export_spike::Row& row :
         layouter.lay(label, settings.scale, settings.pixels_per_point)) {
      if (scene.rows.size() == count) {
        break;
      }
      scene.rows.push_back(std::move(row));
      sizes.push_back(label.size);
    }
  }
  for (std::size_t i = 0; i < scene.rows.size(); ++i) {
    scene.to_measure.push_back({&scene.rows[i], sizes[i], settings.export_form});
  }
  return scene;
}

// Chromium's pictures of the rows (`measure` false), or the pictures measured by their ink.
void ink_of_rows(benchmark::State& state, bool measure) {
  const BrowserCase& browser = text_export_spike::testing::browser_named("chromium");
  if (const auto why_not = text_export_spike::testing::missing(browser)) {
    state.SkipWithError(why_not->c_str());
    return;
  }
  const text_export_spike::RoundTripSettings settings;
  const SceneRows scene = scene_rows(static_cast<std::size_t>(state.range(0)), settings);
  std::vector<text_export_spike::Document> documents;
  for (const auto& row : scene.to_measure) {
    documents.push_back(text_export_spike::row_document(
        text_export_spike::row_element(*row.row, row.font_size, settings), settings));
  }
  auto made = browser.make(browser.defaults);
  if (const auto* failure = std::get_if<ReaderFailure>(&made)) {
    state.SkipWithError(failure->message.c_str());
    return;
  }
  auto& reader = *std::get<std::unique_ptr<text_export_spike::BrowserReader>>(made);
  auto measurer = std::get<ink_measure::InkMeasurer>(
      ink_measure::InkMeasurer::make(korvane_paint::ROBOTO, text_export_spike::BROWSER_INK_MODEL));
  for (auto _ : state) {
    if (measure) {
      auto result = text_export_spike::measure_ink(scene.to_measure, settings, reader, measurer);
      if (const auto* failure = std::get_if<ReaderFailure>(&result)) {
        state.SkipWithError(failure->message.c_str());
        return;
      }
      benchmark::DoNotOptimize(result);
    } else {
      auto result = reader.draw(documents, text_export_spike::DEFAULT_INK_SCALE);
      if (const auto* failure = std::get_if<ReaderFailure>(&result)) {
        state.SkipWithError(failure->message.c_str());
        return;
      }
      benchmark::DoNotOptimize(result);
    }
  }
  state.counters["documents_per_second"] = benchmark::Counter(
      static_cast<double>(documents.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Per browser: 800 documents in one read and 1024 as the audit's batches, by 1, 2, 4 and 8 pages
// at once (each in a browser of its own), three times each; 20 documents a page each, once.
// Chromium's 200 rows drawn, and drawn and measured by their ink, three times each. Registered from
// main: the list of browsers comes from the list of readers, another file's static data, which is
// not yet made while this file's statics are.
void register_benchmarks() {
  const std::pair<Feeding, const char*> feedings[] = {
      {Feeding::one_read, "BM_Batched/"},
      {Feeding::audit_batches, "BM_AuditBatches/"},
      {Feeding::one_page_each, "BM_OnePagePerDocument/"},
  };
  for (const BrowserCase& browser : text_export_spike::testing::browsers()) {
    for (const auto& [feeding, prefix] : feedings) {
      const std::string name = prefix + browser.name;
      auto* registered = benchmark::RegisterBenchmark(
          name.c_str(),
          [browser, feeding](benchmark::State& state) { read_documents(state, browser, feeding); });
      registered->ArgNames({"documents", "pages"})
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(feeding == Feeding::one_page_each ? 1 : 3);
      for (const int pages : {1, 2, 4, 8}) {
        if (feeding == Feeding::one_read) {
          registered->Args({800, pages});
        } else if (feeding == Feeding::audit_batches) {
          // 16 batches: whole rounds of batches for every number of pages.
          registered->Args({1024, pages});
        }
      }
      if (feeding == Feeding::one_page_each) {
        registered->Args({20, 1});
      }
    }
  }
  for (const bool measure : {false, true}) {
    benchmark::RegisterBenchmark(
        measure ? "BM_InkMeasured/chromium" : "BM_Pictures/chromium",
        [measure](benchmark::State& state) { ink_of_rows(state, measure); })
        ->Arg(200)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
