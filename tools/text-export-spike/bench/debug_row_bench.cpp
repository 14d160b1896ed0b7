// The end-to-end run on the recorded scene, and how its time splits between the stages:
//   set-up    creating the Layouter and the SVG reader's options (once per run)
//   harvest   reading and de-duplicating the labels
//   layout    laying out every kept label (one Layouter, as the program does)
//   export    text_element and svg for every row
//   parse     the SVG reader on every row's document, beside a plain XML parse of the same bytes
//   measure   svg_rows and the comparison for every row
// Each stage reports rows and the time per row (counter "per_row", in seconds); the end-to-end
// run also its page faults per row ("faults_per_row"). The benchmark keeps freed memory as the
// program does.
//
// Then the whole program as a process, beside a process that only builds, writes and reads each
// row's document once (the floor of a run that hands every row's document, font and all, to a
// reader): each reports the child's CPU time, user and system, from wait4, as its time, and its
// page faults per row.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <svg_reader/svg_reader.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/process_memory.hpp>
#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/svg_export.hpp>
#include <text_export_spike/svg_measure.hpp>

#include "plain_xml_parse.hpp"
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

long page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

void report_faults(benchmark::State& state, long faults, std::size_t rows) {
  state.counters["faults_per_row"] =
      static_cast<double>(faults) / static_cast<double>(state.iterations() * rows);
}

void BM_EndToEnd(benchmark::State& state) {
  long faults = 0;
  for (auto _ : state) {
    const long before = page_faults();
    auto result = debug_row::search(text_export_spike::DRAW_LIST_PATH);
    faults += page_faults() - before;
    benchmark::DoNotOptimize(result);
  }
  report_rows(state, scene_rows().size());
  report_faults(state, faults, scene_rows().size());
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

// The same documents through a plain XML parse, the peer that BM_Parse is measured against.
void BM_PugixmlParse(benchmark::State& state) {
  const auto& rows = scene_rows();
  for (auto _ : state) {
    for (const LaidRow& laid : rows) {
      state.PauseTiming();
      const std::string document = text_export_spike::svg(element_of(laid), 400.0F, 40.0F);
      state.ResumeTiming();
      if (!plain_xml_parse(document)) {
        state.SkipWithError("a row's document is not well-formed XML");
        return;
      }
    }
  }
  report_rows(state, rows.size());
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond)->Iterations(3);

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

struct ChildUsage {
  double cpu_seconds = 0;
  long faults = 0;
  bool succeeded = false;
};

ChildUsage wait_for(pid_t child) {
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      return {};
    }
  }
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
  };
  return ChildUsage{seconds(usage.ru_utime) + seconds(usage.ru_stime),
                    usage.ru_minflt + usage.ru_majflt,
                    WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// Runs each child that `start` makes once per iteration, with its CPU time as the iteration's.
template <typename Start>
void time_children(benchmark::State& state, const char* what, Start start) {
  long faults = 0;
  for (auto _ : state) {
    const pid_t child = start();
    const ChildUsage usage = child > 0 ? wait_for(child) : ChildUsage{};
    if (!usage.succeeded) {
      state.SkipWithError(what);
      return;
    }
    state.SetIterationTime(usage.cpu_seconds);
    faults += usage.faults;
  }
  report_rows(state, scene_rows().size());
  report_faults(state, faults, scene_rows().size());
}

void BM_DebugRowProcess(benchmark::State& state) {
  time_children(state, "debug_row failed", [] {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = DEBUG_ROW_PROGRAM;
    char* const arguments[] = {program, nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, program, &actions, nullptr, arguments, environ) != 0) {
      child = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
  });
}
BENCHMARK(BM_DebugRowProcess)->Unit(benchmark::kMillisecond)->UseManualTime();

// Every row's document built, written to a temporary file and read back into one buffer.
bool build_write_read(const std::vector<LaidRow>& rows) {
  const int file = open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (file < 0) {
    return false;
  }
  const text_export_spike::RoundTripSettings settings;
  std::string read_back;
  bool ok = true;
  for (const LaidRow& laid : rows) {
    const std::string document =
        text_export_spike::row_document(
            text_export_spike::row_element(laid.row, laid.font_size, settings), settings)
            .text();
    read_back.resize(document.size());
    ok = ok &&
         pwrite(file, document.data(), document.size(), 0) ==
             static_cast<ssize_t>(document.size()) &&
         pread(file, read_back.data(), read_back.size(), 0) ==
             static_cast<ssize_t>(read_back.size());
  }
  close(file);
  return ok;
}

void BM_BuildWriteReadProcess(benchmark::State& state) {
  const std::vector<LaidRow>& rows = scene_rows();  // laid out before, in the parent
  time_children(state, "building, writing or reading a document failed", [&rows] {
    const pid_t child = fork();
    if (child == 0) {
      _exit(build_write_read(rows) ? 0 : 1);
    }
    return child;
  });
}
BENCHMARK(BM_BuildWriteReadProcess)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  text_export_spike::keep_freed_memory();  // as debug_row runs
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
