// text-export-audit: how far SVG readers drift from the on-screen layout, over every row of the
// labels of any draw list. The command line only; the audit itself lives in text_export_audit.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <text_export_audit/audit.hpp>
#include <text_export_audit/interruption.hpp>
#include <text_export_audit/output_file.hpp>
#include <text_export_audit/report_mapping.hpp>
#include <text_export_audit/reports.hpp>
#include <text_export_audit/summary.hpp>
#include <text_export_report/html_report.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/process_memory.hpp>
#include <text_export_spike/write_all.hpp>
#include <text_layout/engine.hpp>

#include "progress_bar.hpp"

namespace {

constexpr int PASSED = 0;
constexpr int THRESHOLD_EXCEEDED = 1;
constexpr int BAD_USAGE = 2;
constexpr int INPUT_OUTPUT_FAILURE = 3;

struct CommandLine {
  std::vector<std::string> files;
  bool samples = false;
  std::string filter;
  float scale = 1.0F;
  float pixels_per_point = 8.0F;
  std::string hinting = "off";
  std::string export_form = "text-length";
  bool compare_exports = false;
  std::string readers = "builtin";
  std::optional<std::string> chromium_executable;
  std::optional<std::string> firefox_executable;
  std::size_t top = 10;
  std::optional<std::string> json;
  std::optional<std::string> junit;
  std::optional<std::string> report;
  std::optional<float> threshold;
  unsigned jobs = std::max(1U, std::thread::hardware_concurrency());
  std::uint64_t max_input_size = text_export_spike::DEFAULT_MAX_INPUT_SIZE;
  bool quiet = false;
  /// The words the program was run with, for the report's header.
  std::vector<std::string> arguments;
};

// ISO 8601, to the second.
std::string now_utc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, length);
}

int fail(int status, const std::string& message) {
  std::cerr << "text-export-audit: " << message << "\n";
  return status;
}

// Every name of `list` (comma separated) must be a known reader.
std::variant<std::vector<text_export_audit::KnownReader>, std::string> chosen_readers(
    const std::string& list, const text_export_audit::BrowserPrograms& programs) {
  const std::vector<text_export_audit::KnownReader> known =
      text_export_audit::known_readers(programs);
  std::string known_names;
  for (const auto& reader : known) {
    known_names += (known_names.empty() ? "" : ", ") + reader.name;
  }
  std::vector<text_export_audit::KnownReader> chosen;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string name = list.substr(start, comma - start);
    const auto found = std::find_if(known.begin(), known.end(),
                                    [&name](const auto& reader) { return reader.name == name; });
    if (found == known.end()) {
      return "--reader: unknown reader \"" + name + "\"; known readers: " + known_names;
    }
    const bool repeated = std::any_of(chosen.begin(), chosen.end(),
                                      [&name](const auto& reader) { return reader.name == name; });
    if (repeated) {
      return "--reader: \"" + name + "\" is named twice";
    }
    chosen.push_back(*found);
    start = comma + 1;
  }
  return chosen;
}

// Writes all of `text` to standard output; the system's reason on failure.
std::optional<std::string> write_stdout(std::string_view text) {
  if (const auto error = text_export_spike::write_all(STDOUT_FILENO, text)) {
    return std::string(std::strerror(*error));
  }
  return std::nullopt;
}

std::optional<std::string> write_output(const std::string& path, std::string_view content,
                                        text_export_audit::PendingFiles& pending) {
  if (path == "-") {
    if (auto error = write_stdout(content)) {
      return "cannot write to standard output: " + *error;
    }
    return std::nullopt;
  }
  return text_export_audit::write_output_file(path, content, pending);
}

// Every output path is checked before the run, so that a wrong one fails before anything is
// measured or written.
std::optional<std::string> output_problem(const CommandLine& line) {
  for (const auto& path : {line.json, line.junit, line.report}) {
    if (path && *path != "-") {
      if (auto problem = text_export_audit::check_output_path(*path)) {
        return problem;
      }
    }
  }
  return std::nullopt;
}

void define_options(CLI::App& app, CommandLine& line) {
  app.add_option("FILE", line.files,
                 "Draw lists to audit (default: the recorded scene); - reads standard input");
  app.add_flag("--samples", line.samples, "Add the built-in sample labels");
  app.add_option("--filter", line.filter, "Keep only labels whose text contains TEXT")
      ->type_name("TEXT");
  app.add_option("--scale", line.scale, "Scale of the on-screen layout")
      ->default_val(1.0F)
      ->check(CLI::PositiveNumber);
  app.add_option("--pixels-per-point", line.pixels_per_point, "Density of the on-screen layout")
      ->default_val(8.0F)
      ->check(CLI::Range(text_layout::MIN_PIXELS_PER_POINT, text_layout::MAX_PIXELS_PER_POINT));
  app.add_option("--hinting", line.hinting, "Font hinting of the on-screen layout")
      ->default_val("off")
      ->check(CLI::IsMember({"on", "off"}));
  app.add_option("--export", line.export_form, "How each row is written")
      ->default_val("text-length")
      ->check(CLI::IsMember({"text-length", "spacing-and-glyphs", "x-list", "none"}));
  app.add_flag("--compare-exports", line.compare_exports,
               "Measure every export form and compare their deviations");
  app.add_option("--reader", line.readers, "Readers to measure with, comma separated")
      ->default_val("builtin")
      ->type_name("NAMES");
  app.add_option("--chromium-executable", line.chromium_executable,
                 "The browser program the chromium reader runs (default: Debian's)")
      ->type_name("PATH");
  app.add_option("--firefox-executable", line.firefox_executable,
                 "The browser program the firefox reader runs (default: Debian's)")
      ->type_name("PATH");
  app.add_option("--top", line.top, "How many of the worst rows to list")->default_val(10);
  app.add_option("--json", line.json, "Write every label, row and cluster as JSON (- for stdout)")
      ->type_name("FILE");
  app.add_option("--junit", line.junit, "Write one JUnit test case per label (- for stdout)")
      ->type_name("FILE");
  app.add_option("--report", line.report, "Write a self-contained HTML report (- for stdout)")
      ->type_name("FILE.html");
  app.add_option("--threshold", line.threshold,
                 "Exit with status 1 when a deviation is above PT points")
      ->type_name("PT")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--jobs", line.jobs,
                 "Labels laid out and measured by the built-in reader in parallel (default: "
                 "hardware threads); each browser is started once and reads beside them")
      ->check(CLI::Range(1U, 4096U));
  app.add_option("--max-input-size", line.max_input_size,
                 "Refuse a draw list larger than BYTES (default: 1 GiB)")
      ->type_name("BYTES")
      ->check(CLI::PositiveNumber);
  app.add_flag("-q,--quiet", line.quiet, "No progress bar");
  app.set_version_flag(
      "--version", std::string(text_export_audit::AUDIT_NAME) + " " + TEXT_EXPORT_AUDIT_VERSION);
  app.footer(
      "Exit status: 0 within the threshold (or none given), 1 above it, 2 bad usage, 3 an input "
      "could not be read or an output written.");
}

// Parsed values CLI11 cannot check by itself.
std::optional<std::string> usage_problem(const CommandLine& line) {
  if (!std::isfinite(line.scale) || !std::isfinite(line.scale * line.pixels_per_point)) {
    return "--scale: must be a finite number";
  }
  if (line.threshold && !std::isfinite(*line.threshold)) {
    return "--threshold: must be a finite number";
  }
  const auto to_stdout = [](const std::optional<std::string>& path) { return path == "-"; };
  if (to_stdout(line.json) + to_stdout(line.junit) + to_stdout(line.report) > 1) {
    return "--json, --junit and --report cannot share standard output";
  }
  return std::nullopt;
}

int audit(const CommandLine& line, text_export_audit::PendingFiles& pending) {
  text_export_audit::BrowserPrograms programs;
  if (line.chromium_executable) {
    programs.chromium = *line.chromium_executable;
  }
  if (line.firefox_executable) {
    programs.firefox = *line.firefox_executable;
  }
  programs.pages = line.jobs;
  auto readers = chosen_readers(line.readers, programs);
  if (auto* problem = std::get_if<std::string>(&readers)) {
    return fail(BAD_USAGE, *problem);
  }
  text_export_audit::AuditSettings settings;
  settings.files = line.files.empty()
                       ? std::vector<std::string>{text_export_spike::recorded_scene_path()}
                       : line.files;
  settings.harvest.samples = line.samples;
  settings.harvest.max_input_size = line.max_input_size;
  settings.filter = line.filter;
  settings.round_trip.scale = line.scale;
  settings.round_trip.pixels_per_point = line.pixels_per_point;
  settings.round_trip.hinting = line.hinting == "on";
  settings.forms = {*text_export_audit::form_named(line.export_form)};
  if (line.compare_exports) {
    for (const char* name : {"text-length", "spacing-and-glyphs", "x-list", "none"}) {
      const auto form = *text_export_audit::form_named(name);
      if (form != settings.forms.front()) {
        settings.forms.push_back(form);
      }
    }
  }
  settings.readers = std::move(std::get<std::vector<text_export_audit::KnownReader>>(readers));
  settings.jobs = line.jobs;
  if (auto problem = output_problem(line)) {
    return fail(INPUT_OUTPUT_FAILURE, *problem);
  }

  std::optional<text_export_audit_app::ProgressBar> bar;
  if (!line.quiet && ::isatty(STDERR_FILENO) != 0) {
    bar.emplace();
  }
  auto outcome =
      text_export_audit::run_audit(settings, [&bar](std::size_t done, std::size_t total) {
        if (bar) {
          bar->update(done, total);
        }
      });
  bar.reset();
  if (auto* failure = std::get_if<text_export_audit::AuditFailure>(&outcome)) {
    return fail(INPUT_OUTPUT_FAILURE, failure->message);
  }
  const auto& result = std::get<text_export_audit::AuditResult>(outcome);
  const auto summary = text_export_audit::summarize(result, settings, line.top, line.threshold);

  // The reports first: a failure to write one is reported before the summary claims success.
  if (line.json) {
    const std::string report =
        text_export_audit::json_report(result, summary, settings, TEXT_EXPORT_AUDIT_VERSION);
    if (auto error = write_output(*line.json, report, pending)) {
      return fail(INPUT_OUTPUT_FAILURE, *error);
    }
  }
  if (line.junit) {
    if (auto error = write_output(
            *line.junit, text_export_audit::junit_report(result, summary, settings), pending)) {
      return fail(INPUT_OUTPUT_FAILURE, *error);
    }
  }
  if (line.report) {
    const text_export_audit::RunFacts facts{text_export_audit::command_line_text(line.arguments),
                                            now_utc()};
    const std::string page = text_export_report::html_report(
        text_export_audit::report_input(result, summary, settings, facts));
    if (auto error = write_output(*line.report, page, pending)) {
      return fail(INPUT_OUTPUT_FAILURE, *error);
    }
  }
  const bool stdout_taken = line.json == "-" || line.junit == "-" || line.report == "-";
  if (!stdout_taken) {
    const std::string report =
        text_export_audit::text_report(result, summary, settings, TEXT_EXPORT_AUDIT_VERSION);
    if (auto error = write_stdout(report)) {
      return fail(INPUT_OUTPUT_FAILURE, "cannot write to standard output: " + *error);
    }
  }
  if (!result.reader_failures.empty()) {
    for (const std::string& failure : result.reader_failures) {
      fail(INPUT_OUTPUT_FAILURE, failure);
    }
    return INPUT_OUTPUT_FAILURE;
  }
  return summary.passed ? PASSED : THRESHOLD_EXCEEDED;
}

}  // namespace

int main(int argc, char** argv) {
  text_export_spike::keep_freed_memory();
  // A closed pipe must become a write error with a message, not a silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app(
      "Measures how far SVG readers place exported text from where the on-screen layout put it, "
      "for every row of every label of the given draw lists.",
      std::string(text_export_audit::AUDIT_NAME));
  CommandLine line;
  line.arguments.assign(argv, argv + argc);
  define_options(app, line);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return PASSED;
  } catch (const CLI::CallForVersion&) {
    std::cout << app.version() << "\n";
    return PASSED;
  } catch (const CLI::ParseError& error) {
    std::cerr << "text-export-audit: " << error.what()
              << "\nRun with --help for more information.\n";
    return BAD_USAGE;
  }
  if (auto problem = usage_problem(line)) {
    return fail(BAD_USAGE, *problem);
  }
  // Before any thread starts, so that only the interruption's watcher takes the signals.
  auto interruption = text_export_audit::Interruption::begin(text_export_audit::AUDIT_NAME);
  if (auto* problem = std::get_if<std::string>(&interruption)) {
    return fail(INPUT_OUTPUT_FAILURE, *problem);
  }
  return audit(
      line,
      std::get<std::unique_ptr<text_export_audit::Interruption>>(interruption)->pending_files());
}
