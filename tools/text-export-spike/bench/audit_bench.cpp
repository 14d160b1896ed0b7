// The audit end to end (harvest, layout, export, the built-in reader, comparison) on the recorded
// scene and on a scene 100 times as large with distinct labels, with 1 and 2 jobs. Reported:
//   rows_per_s   rows measured per second of wall time
//   cpu_per_row  CPU time of the whole process per row, in seconds (flat as the scene grows)
//   peak_rss_MiB the process's peak resident memory so far
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <ctime>
#include <string>
#include <variant>

#include <text_export_audit/audit.hpp>
#include <text_export_spike/labels.hpp>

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

void run(benchmark::State& state, const std::string& scene) {
  text_export_audit::AuditSettings settings;
  settings.files = {scene};
  settings.harvest.samples = false;
  settings.readers = {text_export_audit::known_readers().front()};  // the built-in reader
  settings.jobs = static_cast<unsigned>(state.range(0));
  std::size_t rows = 0;
  double cpu = 0.0;
  for (auto _ : state) {
    const double cpu_before = process_cpu_seconds();
    auto result = text_export_audit::run_audit(settings, {});
    cpu += process_cpu_seconds() - cpu_before;
    if (auto* failure = std::get_if<text_export_audit::AuditFailure>(&result)) {
      state.SkipWithError(failure->message.c_str());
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
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_AuditRecordedScene(benchmark::State& state) {
  run(state, std::string(text_export_spike::DRAW_LIST_PATH));
}
BENCHMARK(BM_AuditRecordedScene)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AuditScene100(benchmark::State& state) {
  run(state, AUDIT_BENCH_SCENE_X100);
}
BENCHMARK(BM_AuditScene100)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
