// text-export-audit: how far SVG readers drift from the on-screen layout, over every row of the
// labels of any draw list. The command line only; the audit itself lives in text_export_audit.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <text_export_audit/audit.hpp>
#include <text_export_audit/baseline.hpp>
#include <text_export_audit/interruption.hpp>
#include <text_export_audit/output_file.hpp>
#include <text_export_audit/report_mapping.hpp>
#include <text_export_audit/reports.hpp>
#include <text_export_audit/verdict.hpp>
#include <text_export_spike/browser_memory.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/process_memory.hpp>
#include <text_export_spike/reader_list.hpp>
#include <text_export_spike/text_sink.hpp>
#include <text_export_spike/write_all.hpp>
#include <text_layout/engine.hpp>

#include "colour_choice.hpp"
#include "progress_bar.hpp"

namespace {

// These numbers are the process's exit statuses and are spelled out again in the help footer, so
// the two must change together.
constexpr int PASSED = 0;
constexpr int THRESHOLD_EXCEEDED = 1;
constexpr int BAD_USAGE = 2;
constexpr int INPUT_OUTPUT_FAILURE = 3;
constexpr int NOTHING_COMPARED = 4;

// Holds the options as typed, before audit turns them into settings. CLI11 writes into these
// fields directly. The optional fields keep "not given" apart from any value, which the checks on
// combinations rely on.
struct CommandLine {
  // Stays empty when no FILE is given; audit then puts in the recorded scene.
  std::vector<std::string> files;
  bool samples = false;
  std::string filter;
  bool filter_exact_case = false;
  float scale = 1.0F;
  float pixels_per_point = 8.0F;
  std::string hinting = "off";
  std::string export_form = "text-length";
  bool compare_exports = false;
  std::string readers = "builtin";
  /// Each "NAME=PATH".
  std::vector<std::string> reader_programs;
  /// Each "NAME=COMMAND".
  std::vector<std::string> reader_commands;
  // This path and Firefox's are turned into NAME=PATH settings by given_programs, so they pass the
  // same checks as --reader-program.
  std::optional<std::string> chromium_executable;
  std::optional<std::string> firefox_executable;
  std::optional<std::string> measure;
  double ink_scale = text_export_spike::DEFAULT_INK_SCALE;
  std::size_t top = 10;
  std::optional<std::string> json;
  std::optional<std::string> junit;
  std::optional<std::string> report;
  /// Each "PT" or "READER=PT".
  std::vector<std::string> thresholds;
  std::optional<std::string> baseline;
  // Left unset rather than holding the default, so that usage_problem can refuse a tolerance given
  // without a baseline.
  std::optional<float> tolerance;
  std::optional<std::string> write_baseline;
  bool allow_font_change = false;
  /// The same for the baseline deviation.
  std::vector<std::string> thresholds_y;
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of one job.
  unsigned jobs = std::max(1U, std::thread::hardware_concurrency());
  std::uint64_t max_input_size = text_export_spike::DEFAULT_MAX_INPUT_SIZE;
  bool quiet = false;
  text_export_audit_app::ColourWhen colour = text_export_audit_app::ColourWhen::Auto;
  /// The words the program was run with, for the report's header.
  std::vector<std::string> arguments;
};

// Every output file the program can write: its option, where the command line keeps its path,
// its help and how it renders the verdict. The summary goes to standard output unless one of
// these takes it.
struct OutputOption {
  const char* option;
  // A pointer to member, not to a field of one object: the table is a constant, and
  // line.*output.path picks the field of whichever CommandLine is at hand.
  std::optional<std::string> CommandLine::*path;
  const char* type_name;
  const char* help;
  void (*write)(const text_export_audit::Verdict&, text_export_spike::TextSink&);
};

// Defining the options, checking their paths, counting those sent to standard output and writing
// them all loop over this table. A new format therefore needs a field in CommandLine and an entry
// here, and the files are written in this order.
const std::array<OutputOption, 3> OUTPUTS{{
    {"--json", &CommandLine::json, "FILE",
     "Write every label, row and cluster as JSON (- for stdout)",
     text_export_audit::write_json_report},
    {"--junit", &CommandLine::junit, "FILE", "Write one JUnit test case per label (- for stdout)",
     text_export_audit::write_junit_report},
    {"--report", &CommandLine::report, "FILE.html",
     "Write a self-contained HTML report (- for stdout)", text_export_audit::write_html_page},
}};

// ISO 8601, to the second.
std::string now_utc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  // The text takes 20 characters for a four-digit year, well within the buffer. strftime returns 0
  // when the result does not fit, which would make the string empty.
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, length);
}

// Writes to standard error, so that a report going to standard output is not mixed with messages.
// It returns the status it was given, which lets callers fail in one statement; audit also calls
// it for the message alone and ignores the result.
int fail(int status, const std::string& message) {
  std::cerr << "text-export-audit: " << message << "\n";
  return status;
}

// "builtin, chromium, firefox".
std::string names_of(const std::vector<text_export_audit::KnownReader>& readers) {
  std::string names;
  for (const auto& reader : readers) {
    names += (names.empty() ? "" : ", ") + reader.name;
  }
  return names;
}

// `text` without the spaces and tabs around it.
std::string trimmed(std::string_view text) {
  // Two leading blanks before "chromium" give first = 2 and a last character at 9, so 9 - 2 + 1 =
  // 8 characters are kept.
  const std::size_t first = text.find_first_not_of(" \t");
  // Empty or all-blank text has no first character to keep, and substr would throw on npos.
  if (first == std::string_view::npos) {
    return "";
  }
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The programs given to readers: each of `line.reader_programs` and the two browsers' own options,
// each naming a reader of the list that runs one, at most once.
std::variant<text_export_audit::ReaderPrograms, std::string> given_programs(
    const CommandLine& line) {
  // Works on a copy, so that the two browsers' own options can join the list and go through the
  // same loop without changing the command line.
  std::vector<std::string> settings = line.reader_programs;
  if (line.chromium_executable) {
    settings.push_back("chromium=" + *line.chromium_executable);
  }
  if (line.firefox_executable) {
    settings.push_back("firefox=" + *line.firefox_executable);
  }
  text_export_audit::ReaderPrograms programs;
  // Made without any programs, since only the names are wanted, for the message about an unknown
  // reader.
  const std::string known = names_of(text_export_audit::known_readers({}));
  for (const std::string& setting : settings) {
    // Only the first equals sign divides the setting, so a path may contain others. Without one,
    // substr takes the whole text as the name and the check below refuses the setting.
    const std::size_t equals = setting.find('=');
    const std::string name = trimmed(std::string_view(setting).substr(0, equals));
    // An empty path is refused as well: in "chromium=" the sign is at 8 and the size is 9.
    if (equals == std::string::npos || setting.size() == equals + 1) {
      return "--reader-program: \"" + setting + "\" is not NAME=PATH";
    }
    const text_export_spike::ReaderEntry* entry = text_export_spike::reader_named(name);
    if (entry == nullptr) {
      return "--reader-program: unknown reader \"" + name + "\"; known readers: " + known;
    }
    if (!entry->runs_program()) {
      return "--reader-program: the " + name + " reader runs no program";
    }
    // emplace leaves an existing entry alone and reports false, so a second program for the same
    // reader is an error and does not silently replace the first. This also catches
    // --chromium-executable used together with --reader-program chromium=PATH.
    if (!programs.given.emplace(name, setting.substr(equals + 1)).second) {
      return "--reader-program: the program of " + name + " is given twice";
    }
  }
  // getenv returns null when PATH is unset, and a string must not be assigned from null.
  if (const char* path = std::getenv("PATH")) {
    programs.path_variable = path;
  }
  // Starts with one page per job; audit lowers this when memory does not allow so many.
  programs.pages = line.jobs;
  return programs;
}

// The readers by command of `line.reader_commands`, each named once.
std::variant<std::vector<text_export_audit::KnownReader>, std::string> command_readers(
    const CommandLine& line, const std::string& path_variable) {
  std::vector<text_export_audit::KnownReader> readers;
  for (const std::string& setting : line.reader_commands) {
    const std::size_t equals = setting.find('=');
    if (equals == std::string::npos) {
      return "--reader-command: \"" + setting + "\" is not NAME=COMMAND";
    }
    const std::string name = trimmed(std::string_view(setting).substr(0, equals));
    // Everything after the first equals sign is the command, further equals signs included.
    // Splitting it and judging it is left to command_reader, which answers with a reader or a
    // problem.
    auto made = text_export_audit::command_reader(
        name, std::string_view(setting).substr(equals + 1), path_variable);
    if (auto* problem = std::get_if<std::string>(&made)) {
      return "--reader-command: " + *problem;
    }
    // Compares only with the commands accepted so far, so the second use of a name is the one
    // reported.
    const bool repeated = std::any_of(readers.begin(), readers.end(),
                                      [&name](const auto& reader) { return reader.name == name; });
    if (repeated) {
      return "--reader-command: \"" + name + "\" is named twice";
    }
    readers.push_back(std::get<text_export_audit::KnownReader>(std::move(made)));
  }
  return readers;
}

// Every name of `list` (comma separated, spaces around a name allowed) must be a known reader or
// one of `commands`; the readers by command that `list` does not name follow those it does.
std::variant<std::vector<text_export_audit::KnownReader>, std::string> chosen_readers(
    const std::string& list, const text_export_audit::ReaderPrograms& programs,
    const std::vector<text_export_audit::KnownReader>& commands) {
  // Looks each name up in one list of built-in readers and commands, so --reader can also place a
  // command among the others. The result keeps the order of the names in the list, which is the
  // order the settings and the reader names take over.
  std::vector<text_export_audit::KnownReader> known = text_export_audit::known_readers(programs);
  known.insert(known.end(), commands.begin(), commands.end());
  const std::string known_names = names_of(known);
  std::vector<text_export_audit::KnownReader> chosen;
  std::size_t start = 0;
  // The bound includes the size, so that the piece after a trailing comma is looked up as an empty
  // name and not dropped: "builtin," has size 8, and its second piece starts at 8. After the last
  // piece start becomes size + 1, which ends the loop.
  while (start <= list.size()) {
    // With no further comma find returns npos, and min turns that into the end of the list.
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string name = trimmed(std::string_view(list).substr(start, comma - start));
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
  // A command given on the command line is measured even when --reader does not mention it; one
  // already chosen is skipped, so that it is not measured twice.
  for (const text_export_audit::KnownReader& command : commands) {
    const bool named = std::any_of(chosen.begin(), chosen.end(), [&command](const auto& reader) {
      return reader.name == command.name;
    });
    if (!named) {
      chosen.push_back(command);
    }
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

// Writes an output as it is made, so that none is held whole: a long label's JSON is many
// times its input.
std::optional<std::string> write_output(const std::string& path,
                                        const text_export_audit::OutputWriter& write,
                                        text_export_audit::PendingFiles& pending) {
  if (path == "-") {
    std::optional<std::string> error;
    // Keeps the first error and drops every later piece, so the message gives the original reason
    // and nothing is written after a gap.
    text_export_spike::TextSink out([&error](std::string_view piece) {
      if (!error) {
        error = write_stdout(piece);
      }
    });
    write(out);
    // The error is looked at only after finish, so that a failure on a piece handed over at this
    // point counts too.
    out.finish();
    if (error) {
      return "cannot write to standard output: " + *error;
    }
    return std::nullopt;
  }
  return text_export_audit::write_output_file(path, write, pending);
}

// Every output path is checked before the run, so that a wrong one fails before anything is
// measured or written.
std::optional<std::string> output_problem(const CommandLine& line) {
  // No exception for "-" is needed here, since usage_problem has already refused it for the
  // baseline.
  if (line.write_baseline) {
    if (auto problem = text_export_audit::check_output_path(*line.write_baseline)) {
      return problem;
    }
  }
  for (const OutputOption& output : OUTPUTS) {
    const std::optional<std::string>& path = line.*output.path;
    if (path && *path != "-") {
      if (auto problem = text_export_audit::check_output_path(*path)) {
        return problem;
      }
    }
  }
  return std::nullopt;
}

// Binds each option to a field of the command line. CLI11 keeps references to those fields, so the
// object must still exist when the app parses. The checks attached here look at one value at a
// time; combinations are left to usage_problem, and names that depend on the chosen readers to
// audit.
void define_options(CLI::App& app, CommandLine& line) {
  app.add_option("FILE", line.files,
                 "Draw lists to audit (default: the recorded scene); - reads standard input");
  app.add_flag("--samples", line.samples, "Add the built-in sample labels");
  app.add_option("--filter", line.filter,
                 "Keep only labels whose text contains TEXT, in any case (as the report's filter)")
      ->type_name("TEXT");
  app.add_flag("--filter-case", line.filter_exact_case, "Match --filter's TEXT in its case only");
  app.add_option("--scale", line.scale, "Scale of the on-screen layout")
      ->default_val(1.0F)
      ->check(CLI::PositiveNumber);
  app.add_option("--pixels-per-point", line.pixels_per_point, "Density of the on-screen layout")
      ->default_val(8.0F)
      ->check(CLI::Range(text_layout::MIN_PIXELS_PER_POINT, text_layout::MAX_PIXELS_PER_POINT));
  app.add_option("--hinting", line.hinting, "Font hinting of the on-screen layout")
      ->default_val("off")
      ->check(CLI::IsMember({"on", "off"}));
  // This membership check is what lets audit dereference the result of form_named without testing
  // it.
  app.add_option("--export", line.export_form, "How each row is written")
      ->default_val("text-length")
      ->check(CLI::IsMember(text_export_audit::form_names()));
  app.add_flag("--compare-exports", line.compare_exports,
               "Measure every export form and compare their deviations");
  app.add_option("--reader", line.readers,
                 "Readers to measure with, comma separated: " +
                     names_of(text_export_audit::known_readers({})))
      ->default_val("builtin")
      ->type_name("NAMES");
  // An option bound to a vector would otherwise go on taking the words that follow it. Turning
  // extra arguments off makes each use take one value, so a FILE written after it is still read as
  // a draw list.
  app.add_option("--reader-program", line.reader_programs,
                 "The program reader NAME runs (repeatable; default: the first found of its "
                 "Debian path and its names on PATH)")
      ->type_name("NAME=PATH")
      ->allow_extra_args(false);
  app.add_option("--reader-command", line.reader_commands,
                 "Measure with a renderer of your own too, named NAME: COMMAND draws the SVG file "
                 "{in} into a PNG or a PDF {out}, both the tool's own temporary files; split into "
                 "words without a shell ('...' and \"...\" quote, \\ escapes); a PNG is measured "
                 "by the ink of the glyphs, a PDF by its glyphs' origins (repeatable)")
      ->type_name("NAME=COMMAND")
      ->allow_extra_args(false);
  app.add_option("--chromium-executable", line.chromium_executable,
                 "The same as --reader-program chromium=PATH")
      ->type_name("PATH");
  app.add_option("--firefox-executable", line.firefox_executable,
                 "The same as --reader-program firefox=PATH")
      ->type_name("PATH");
  app.add_option("--measure", line.measure,
                 "How every reader that draws is measured: by its own reading (a browser's DOM, "
                 "a PDF's glyph origins), by where its own pixels put each glyph, or both (the "
                 "figures from the pixels, the reading beside them). Default: each reader its "
                 "own way, Chromium and Firefox by their DOM, WebKit both, librsvg and Inkscape "
                 "by their PDF; the built-in reader and --reader-command keep their own reading. "
                 "Rows of the outlines form are measured by ink in every reader that draws")
      ->type_name("dom|ink|both")
      ->check(CLI::IsMember({"dom", "ink", "both"}));
  app.add_option("--ink-scale", line.ink_scale,
                 "Device pixels per point at which the readers draw rows to be measured by ink")
      ->default_val(text_export_spike::DEFAULT_INK_SCALE)
      ->check(CLI::Range(1.0, 64.0));
  app.add_option("--top", line.top, "How many of the worst rows to list")->default_val(10);
  // Each option is bound straight to the optional its table entry points at, so an option that is
  // not used leaves the field unset.
  for (const OutputOption& output : OUTPUTS) {
    app.add_option(output.option, line.*output.path, output.help)->type_name(output.type_name);
  }
  app.add_option("--threshold", line.thresholds,
                 "Exit with status 1 when a deviation of any export form and reader is above PT "
                 "points; READER=PT sets that reader's own bound (repeatable)")
      ->type_name("[READER=]PT")
      ->allow_extra_args(false);
  app.add_option("--baseline", line.baseline,
                 "Compare with an earlier run's --json report: exit with status 1 when a row got "
                 "worse by more than the tolerance")
      ->type_name("OLD.json");
  app.add_option("--tolerance", line.tolerance,
                 "How much worse than the baseline a row may get, in points (default: 0.01)")
      ->type_name("PT")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--write-baseline", line.write_baseline,
                 "Write this run's JSON report as the baseline to compare later runs with; not "
                 "written when a reader failed or nothing was compared")
      ->type_name("FILE");
  app.add_flag("--allow-font-change", line.allow_font_change,
               "Compare with a baseline made with another font");
  app.add_option("--threshold-y", line.thresholds_y,
                 "Exit with status 1 when a baseline of any export form and reader measured by "
                 "ink is further than PT points from where the document puts it; READER=PT sets "
                 "that reader's own bound (repeatable)")
      ->type_name("[READER=]PT")
      ->allow_extra_args(false);
  // The range refuses 0, which keeps the promise of at least one job made by the field's default.
  app.add_option("--jobs", line.jobs,
                 "Labels laid out and measured by the built-in reader in parallel (default: "
                 "hardware threads); each browser reader starts as many browsers, which read "
                 "shares of every batch at once beside them")
      ->check(CLI::Range(1U, 4096U));
  app.add_option("--max-input-size", line.max_input_size,
                 "Refuse a draw list larger than BYTES (default: 1 GiB)")
      ->type_name("BYTES")
      ->check(CLI::PositiveNumber);
  app.add_flag("-q,--quiet", line.quiet, "No progress bar");
  const std::map<std::string, text_export_audit_app::ColourWhen> colour_words{
      {"never", text_export_audit_app::ColourWhen::Never},
      {"auto", text_export_audit_app::ColourWhen::Auto},
      {"always", text_export_audit_app::ColourWhen::Always}};
  // The transformer replaces the word by its enum value, in any letter case. default_str is only
  // the text shown in the help; the default itself is the field's initial value.
  app.add_option("--color", line.colour,
                 "Colour the summary's passes and failures: auto (only on a terminal, unless "
                 "NO_COLOR is set or TERM is dumb), always or never")
      ->type_name("WHEN")
      ->default_str("auto")
      ->transform(CLI::CheckedTransformer(colour_words, CLI::ignore_case));
  app.set_version_flag(
      "-V,--version", std::string(text_export_audit::AUDIT_NAME) + " " + TEXT_EXPORT_AUDIT_VERSION);
  app.footer(
      "Exit status: 0 within the threshold (or none given), 1 above it or a row worse than the "
      "baseline, 2 bad usage, 3 an input (the baseline too) could not be read, an output not "
      "written or a reader failed, 4 nothing was compared.");
}

// Parsed values CLI11 cannot check by itself.
std::optional<std::string> usage_problem(const CommandLine& line) {
  // The product is tested as well, because two finite factors can overflow a float: a scale of
  // 1e38 at 8 pixels per point gives 8e38, above the largest float of about 3.4e38.
  if (!std::isfinite(line.scale) || !std::isfinite(line.scale * line.pixels_per_point)) {
    return "--scale: must be a finite number";
  }
  std::size_t to_stdout = 0;
  for (const OutputOption& output : OUTPUTS) {
    // An unset optional compares unequal to "-", so only outputs that were asked for are counted.
    to_stdout += line.*output.path == "-" ? 1 : 0;
  }
  if (to_stdout > 1) {
    return "--json, --junit and --report cannot share standard output";
  }
  if (line.tolerance && !std::isfinite(*line.tolerance)) {
    return "--tolerance: must be a finite number";
  }
  // Both options only adjust a comparison with a baseline. When both are given without one, the
  // message names --tolerance.
  if (!line.baseline && (line.tolerance || line.allow_font_change)) {
    return std::string(line.tolerance ? "--tolerance" : "--allow-font-change") +
           " needs --baseline";
  }
  if (line.write_baseline == "-") {
    return "--write-baseline: needs a file (--json - writes the same report to standard output)";
  }
  return std::nullopt;
}

// Takes a parsed command line through the whole run and returns the exit status. Readers,
// thresholds, output paths and the baseline are settled first, so that a mistake in them costs no
// measuring. Then come the run, the verdict, the output files, the new baseline and the summary.
// The status is decided last, from the verdict and the reader failures.
int audit(const CommandLine& line, text_export_audit::PendingFiles& pending) {
  auto programs = given_programs(line);
  if (auto* problem = std::get_if<std::string>(&programs)) {
    return fail(BAD_USAGE, *problem);
  }
  // A reference into the variant, not a copy: the page count is changed through it below, and the
  // same object is then used to choose the readers again.
  auto& reader_programs = std::get<text_export_audit::ReaderPrograms>(programs);
  auto commands = command_readers(line, reader_programs.path_variable);
  if (auto* problem = std::get_if<std::string>(&commands)) {
    return fail(BAD_USAGE, *problem);
  }
  auto readers = chosen_readers(line.readers, reader_programs,
                                std::get<std::vector<text_export_audit::KnownReader>>(commands));
  if (auto* problem = std::get_if<std::string>(&readers)) {
    return fail(BAD_USAGE, *problem);
  }
  // A reader made once per run starts a program per page, as many as the cores, unless the
  // memory holds fewer of them for every such reader chosen, as each is measured.
  const auto& chosen = std::get<std::vector<text_export_audit::KnownReader>>(readers);
  // Rows of the outlines form are drawn whatever the measure.
  const bool outlines_drawn = line.compare_exports || line.export_form == "outlines";
  // Adds up what one page costs in every chosen reader that is made once per run. If one needs 300
  // MB and another 200 MB, each further page is reckoned at 500 MB.
  std::uint64_t bytes_per_page = 0;
  for (const text_export_audit::KnownReader& reader : chosen) {
    if (reader.one_per_run) {
      // A measure given on the command line takes the place of the reader's own here, as it does
      // in the settings below.
      const auto measure =
          line.measure ? text_export_audit::measure_named(*line.measure) : reader.measure;
      // The smaller figure for reading applies only when the measure is the DOM and no row of the
      // outlines form occurs, since such rows are drawn anyway.
      const bool draws = outlines_drawn || measure != text_export_audit::MeasureBy::Dom;
      bytes_per_page += draws ? reader.memory.drawing : reader.memory.reading;
    }
  }
  const std::size_t pages = text_export_spike::pages_memory_allows(
      line.jobs, bytes_per_page, text_export_spike::available_memory());
  // The readers were made from the old page count, so a different one means making them again.
  // Nothing else differs from the first call, whose names were accepted.
  if (pages != reader_programs.pages) {
    reader_programs.pages = pages;
    readers = chosen_readers(line.readers, reader_programs,
                             std::get<std::vector<text_export_audit::KnownReader>>(commands));
  }
  text_export_audit::AuditSettings settings;
  settings.files = line.files.empty()
                       ? std::vector<std::string>{text_export_spike::recorded_scene_path()}
                       : line.files;
  settings.harvest.samples = line.samples;
  settings.harvest.max_input_size = line.max_input_size;
  settings.filter = line.filter;
  settings.filter_exact_case = line.filter_exact_case;
  settings.round_trip.scale = line.scale;
  settings.round_trip.pixels_per_point = line.pixels_per_point;
  settings.round_trip.hinting = line.hinting == "on";
  // The chosen form comes first. The loop below adds the others in their listed order and skips
  // this one, so that no form is measured twice.
  settings.forms = {*text_export_audit::form_named(line.export_form)};
  if (line.compare_exports) {
    for (const auto form : text_export_spike::EXPORT_FORMS) {
      if (form != settings.forms.front()) {
        settings.forms.push_back(form);
      }
    }
  }
  // Moves the readers out. The reference named chosen points into the same variant, so it must not
  // be used from here on.
  settings.readers = std::move(std::get<std::vector<text_export_audit::KnownReader>>(readers));
  settings.jobs = line.jobs;
  // Without --measure the setting is left as it is, and each reader is measured in its own way.
  if (line.measure) {
    settings.measure = text_export_audit::measure_named(*line.measure);
  }
  settings.ink_scale = line.ink_scale;
  // Only the page shows what the readers drew, for its worst rows.
  settings.rows_pictured = line.report ? line.top : 0;
  // Taken from the final list of readers, because both thresholds are parsed against these names
  // and the progress bar is built from them.
  std::vector<std::string> reader_names;
  for (const auto& reader : settings.readers) {
    reader_names.push_back(reader.name);
  }
  auto parsed = text_export_audit::parse_threshold(line.thresholds, reader_names);
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    return fail(BAD_USAGE, *problem);
  }
  auto threshold = std::get<text_export_audit::Threshold>(std::move(parsed));
  auto parsed_y =
      text_export_audit::parse_threshold(line.thresholds_y, reader_names, "--threshold-y");
  if (auto* problem = std::get_if<std::string>(&parsed_y)) {
    return fail(BAD_USAGE, *problem);
  }
  // Comes after the checks that end in a usage error, so a command line with both kinds of mistake
  // reports the usage error and status 2.
  if (auto problem = output_problem(line)) {
    return fail(INPUT_OUTPUT_FAILURE, *problem);
  }
  // Read before the run, so that a wrong baseline fails before anything is measured.
  std::optional<text_export_audit::BaselineCheck> baseline;
  if (line.baseline) {
    // The limit on the size of a draw list applies to the baseline file as well.
    auto read = text_export_audit::read_baseline(*line.baseline, line.max_input_size);
    if (auto* problem = std::get_if<std::string>(&read)) {
      return fail(INPUT_OUTPUT_FAILURE, *problem);
    }
    // The default tolerance is filled in only here, once a baseline is known to be there.
    baseline.emplace(text_export_audit::BaselineCheck{
        std::get<text_export_audit::Baseline>(std::move(read)),
        line.tolerance.value_or(text_export_audit::DEFAULT_BASELINE_TOLERANCE)});
    // Runs before the measuring for the same reason as the reading: a baseline made with another
    // font is refused early, unless the option allows it.
    if (auto problem = text_export_audit::baseline_font_problem(
            baseline->baseline, text_export_audit::embedded_font().sha256,
            line.allow_font_change)) {
      return fail(INPUT_OUTPUT_FAILURE, *problem);
    }
  }

  // Stays empty with --quiet or when standard error is not a terminal, so logs and pipes get no
  // bar. The callback below is passed either way and tests for it.
  std::optional<text_export_audit_app::ProgressBar> bar;
  if (!line.quiet && ::isatty(STDERR_FILENO) != 0) {
    bar.emplace(reader_names);
  }
  auto outcome =
      text_export_audit::run_audit(settings, [&bar](const text_export_audit::RunProgress& now) {
        if (bar) {
          bar->update(now);
        }
      });
  // Ends the bar before the code below can write a message to the same standard error.
  bar.reset();
  if (auto* failure = std::get_if<text_export_audit::AuditFailure>(&outcome)) {
    return fail(INPUT_OUTPUT_FAILURE, failure->message);
  }
  // The result and both thresholds are moved in and are not used again. The baseline is passed as
  // a pointer, null when none was given, while the object itself stays in this function.
  const text_export_audit::Verdict verdict = text_export_audit::build_verdict(
      std::get<text_export_audit::AuditResult>(std::move(outcome)), settings, std::move(threshold),
      line.top,
      {TEXT_EXPORT_AUDIT_VERSION, text_export_audit::command_line_text(line.arguments), now_utc()},
      std::get<text_export_audit::Threshold>(std::move(parsed_y)), baseline ? &*baseline : nullptr);

  // The outputs first: a failure to write one is reported before the summary claims success.
  bool stdout_taken = false;
  // The first output that cannot be written ends the program with status 3, before the new
  // baseline and the summary.
  for (const OutputOption& output : OUTPUTS) {
    if (const std::optional<std::string>& path = line.*output.path) {
      const auto write = [&verdict, &output](text_export_spike::TextSink& out) {
        output.write(verdict, out);
      };
      if (auto error = write_output(*path, write, pending)) {
        return fail(INPUT_OUTPUT_FAILURE, *error);
      }
      // Once one report has gone to standard output, the summary is left out, so that the JSON,
      // XML or HTML there stays well-formed.
      stdout_taken = stdout_taken || *path == "-";
    }
  }
  // A run that failed is no state to accept: the earlier baseline stays as it was.
  const bool run_failed = verdict.outcome == text_export_audit::Outcome::NothingCompared ||
                          !verdict.reader_failures.empty();
  // Only a failed run holds the baseline back. Rows above a threshold or worse than the old
  // baseline do not, so this is also how a changed state gets accepted. The old baseline was read
  // before the run, so both options may name the same file.
  if (line.write_baseline && !run_failed) {
    if (auto error = write_output(
            *line.write_baseline,
            [&verdict](text_export_spike::TextSink& out) {
              text_export_audit::write_json_report(verdict, out);
            },
            pending)) {
      return fail(INPUT_OUTPUT_FAILURE, *error);
    }
  }
  if (!stdout_taken) {
    // The terminal test is made on standard output, where the summary goes, not on standard error
    // as for the bar. Unset variables arrive as null.
    const text_export_audit::SummaryStyle style{text_export_audit_app::summary_in_colour(
        line.colour, ::isatty(STDOUT_FILENO) != 0, std::getenv("NO_COLOR"), std::getenv("TERM"))};
    if (auto error = write_stdout(text_export_audit::text_report(verdict, style))) {
      return fail(INPUT_OUTPUT_FAILURE, "cannot write to standard output: " + *error);
    }
  }
  // Printed after the summary, for the message alone; the status is decided by the checks that
  // follow.
  if (line.write_baseline && run_failed) {
    fail(INPUT_OUTPUT_FAILURE, "--write-baseline: " + *line.write_baseline +
                                   " not written, since the run failed; it stays as it was");
  }
  // Lists every failure before any return below, so that none is hidden by the status chosen.
  for (const std::string& failure : verdict.reader_failures) {
    fail(INPUT_OUTPUT_FAILURE, failure);
  }
  // Tested before the reader failures, so a run in which readers failed and nothing was compared
  // ends with 4, not 3.
  if (verdict.outcome == text_export_audit::Outcome::NothingCompared) {
    return fail(NOTHING_COMPARED, "nothing was compared");
  }
  if (!verdict.reader_failures.empty()) {
    return INPUT_OUTPUT_FAILURE;
  }
  // Reached only when something was compared and no reader failed; any outcome other than a pass
  // then counts as exceeded.
  return verdict.outcome == text_export_audit::Outcome::Passed ? PASSED : THRESHOLD_EXCEEDED;
}

}  // namespace

// Prepares the process, parses and checks the command line, and hands over to audit. Help, version
// and usage errors return before the interruption handling starts.
int main(int argc, char** argv) {
  text_export_spike::keep_freed_memory();
  // A closed pipe must become a write error with a message, not a silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app(
      "Measures how far SVG readers place exported text from where the on-screen layout put it, "
      "for every row of every label of the given draw lists.",
      std::string(text_export_audit::AUDIT_NAME));
  CommandLine line;
  // Keeps the words exactly as they came, the program's name included, before CLI11 interprets
  // them.
  line.arguments.assign(argv, argv + argc);
  define_options(app, line);
  try {
    // CLI11 reports help and version requests as exceptions derived from ParseError, so their
    // handlers must come first; otherwise asking for help would end with status 2.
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
  // The interruption stays in main until audit has returned, so the pending files taken from it
  // remain usable for the whole run.
  return audit(
      line,
      std::get<std::unique_ptr<text_export_audit::Interruption>>(interruption)->pending_files());
}
