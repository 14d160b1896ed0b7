// The audit end to end (harvest, layout, export, the built-in reader, comparison) on the recorded
// scene, on the scene with the built-in samples (every label of both kept), with 1 and 2 jobs,
// and on a scene 100 times as large with distinct labels, with 1, 2 and 8 jobs. The benchmark keeps
// freed memory as the program does. Reported:
//   rows_per_s   rows measured per second of wall time
//   cpu_per_row  CPU time of the whole process per row, in seconds (flat as the scene grows)
//   faults_per_row page faults of the process per row, while the audit runs
//   peak_rss_MiB the process's peak resident memory so far
// Chromium measured by its DOM, by its ink and by both on the scene with the samples, side by
// side, with 4 jobs: cpu_per_row is this process's (the ink fit runs here), not the browser's.
// Then the harvest of the large scene (reading the file, its text operations and the labels) on
// 1 and 8 threads, beside korvane_paint's read_draw_list alone on the same bytes, already in
// memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include <korvane_paint/record.hpp>

#include <text_export_audit/audit.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/process_memory.hpp>

namespace {

double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::size_t rows_of(const text_export_audit::AuditResult& result) {
  std::size_t rows = 0;
  for (const auto& label : result.labels) {
    rows += label.rows.size();
  }
  return rows;
}

long page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// `reader` names one of known_readers (the built-in one by default), measured as `measure`.
void run(benchmark::State& state, const std::string& scene, bool samples,
         const std::string& reader = "builtin",
         text_export_audit::MeasureBy measure = text_export_audit::MeasureBy::Dom) {
  text_export_audit::AuditSettings settings;
  settings.files = {scene};
  settings.harvest.samples = samples;
  settings.jobs = static_cast<unsigned>(state.range(0));
  text_export_audit::ReaderPrograms programs;
  if (const char* path = std::getenv("PATH")) {
    programs.path_variable = path;
  }
  programs.pages = settings.jobs;
  for (auto& known : text_export_audit::known_readers(programs)) {
    if (known.name == reader) {
      settings.readers.push_back(std::move(known));
    }
  }
  settings.measure = measure;
  std::size_t rows = 0;
  double cpu = 0.0;
  long faults = 0;
  for (auto _ : state) {
    const double cpu_before = process_cpu_seconds();
    const long faults_before = page_faults();
    auto result = text_export_audit::run_audit(settings, {});
    cpu += process_cpu_seconds() - cpu_before;
    faults += page_faults() - faults_before;
    if (auto* failure = std::get_if<text_export_audit::AuditFailure>(&result)) {
      state.SkipWithError(failure->message.c_str());
      return;
    }
    if (const auto& failures = std::get<text_export_audit::AuditResult>(result).reader_failures;
        !failures.empty()) {
      state.SkipWithError(failures.front().c_str());
      return;
    }
    rows += rows_of(std::get<text_export_audit::AuditResult>(result));
    benchmark::DoNotOptimize(result);
  }
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  state.counters["cpu_per_row"] = cpu / static_cast<double>(rows);
  state.counters["faults_per_row"] = static_cast<double>(faults) / static_cast<double>(rows);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_AuditRecordedScene(benchmark::State& state) {
  run(state, std::string(text_export_spike::DRAW_LIST_PATH), false);
}
BENCHMARK(BM_AuditRecordedScene)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AuditSceneAndSamples(benchmark::State& state) {
  run(state, std::string(text_export_spike::DRAW_LIST_PATH), true);
}
BENCHMARK(BM_AuditSceneAndSamples)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Chromium on the scene with the samples, measured by its DOM, by its ink and by both, side by
// side: what drawing every row and fitting its glyphs costs beside reading the DOM (the
// browser's start counted in each).
void BM_AuditChromiumByDom(benchmark::State& state) {
  run(state, std::string(text_export_spike::DRAW_LIST_PATH), true, "chromium");
}
void BM_AuditChromiumByInk(benchmark::State& state) {
  run(state, std::string(text_export_spike::DRAW_LIST_PATH), true, "chromium",
      text_export_audit::MeasureBy::Ink);
}
void BM_AuditChromiumByBoth(benchmark::State& state) {
  run(state, std::string(text_export_spike::DRAW_LIST_PATH), true, "chromium",
      text_export_audit::MeasureBy::Both);
}
BENCHMARK(BM_AuditChromiumByDom)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_AuditChromiumByInk)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_AuditChromiumByBoth)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_AuditScene100(benchmark::State& state) {
  run(state, AUDIT_BENCH_SCENE_X100, false);
}
BENCHMARK(BM_AuditScene100)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_HarvestScene100(benchmark::State& state) {
  const std::string path = AUDIT_BENCH_SCENE_X100;
  text_export_spike::HarvestSettings settings;
  settings.samples = false;
  settings.jobs = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    auto result = text_export_spike::harvest({&path, 1}, settings);
    if (auto* error = std::get_if<text_export_spike::HarvestError>(&result)) {
      state.SkipWithError(error->message.c_str());
      return;
    }
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_HarvestScene100)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadDrawListScene100(benchmark::State& state) {
  std::ifstream file(AUDIT_BENCH_SCENE_X100, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    auto result = korvane_paint::read_draw_list(text);
    if (auto* error = std::get_if<korvane_paint::DrawListError>(&result)) {
      state.SkipWithError(error->message.c_str());
      return;
    }
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ReadDrawListScene100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  text_export_spike::keep_freed_memory();  // as text-export-audit runs
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
