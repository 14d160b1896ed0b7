/*
 * Runs the audit program through the shell and collects what it printed and how it ended, with
 * helpers that write draw lists and check JSON reports. A test writes its input with draw_list()
 * and passes the returned path to run(), which leaves stdout, stderr and status files in dir_ and
 * reads them back. Reports that the run wrote go through schema_problems(). SetUp() must have made
 * dir_ before either method is used.
 */
#include "audit_program.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>

namespace audit_program {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::size_t entries_in(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
// one and reopens: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

// Matches do not overlap: "aa" occurs once in "aaa". The needle must not be empty, since the
// search advances by its length.
std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

// Both values go in unescaped: `text` must already be valid inside a JSON string, and `size` is a
// bare number, which lets a test write 1e39.
std::string text_op(const std::string& text, const std::string& size) {
  return R"({"Text": {"rect": [[0, 0], [1, 1]], "anchor": ["Min", "Min"], "text": ")" + text +
         R"(", "font": [)" + size + R"(, "Proportional"], "color": [0, 0, 0, 255]}})";
}

// The size 1e39 is valid JSON but beyond the range of a 32-bit float, about 3.4e38.
std::string mixed_draw_list() {
  return std::string("[") + text_op("Connector J2 (4-pin)", "10") + ",\n" +
         text_op("Gain stage", "12") + ",\n" + text_op("Huge title", "3000") + ",\n" +
         text_op("Lost", "1e39") + ",\n" + text_op("\u2300 12 bore", "9") + ",\n" +
         text_op("High acceleration \u26A0\uFE0F", "10") + ",\n" +
         text_op("accelerometer reading for l\u01D8", "10") + "]";
}

std::string schema_problems(const fs::path& path) {
  // The validator's findings go to a file beside the report's directory, not into it: tests
  // count the files a run leaves.
  const fs::path findings = fs::path(::testing::TempDir()) /
                            ("schema-" + path.filename().string() + "-" +
                             std::to_string(std::hash<std::string>{}(path.string())) + ".txt");
  const std::string command = quoted(AUDIT_SCHEMA_PYTHON) + " " + quoted(AUDIT_SCHEMA_VALIDATOR) +
                              " " + quoted(AUDIT_JSON_SCHEMA) + " " + quoted(path.string()) +
                              " > " + quoted(findings.string()) + " 2>&1";
  const int status = std::system(command.c_str());
  std::string problems = slurp(findings);
  fs::remove(findings);
  // An empty result means a valid report, so a validator that fails silently needs a message here.
  if (status != 0 && problems.empty()) {
    problems = "the validator failed with status " + std::to_string(status);
  }
  return status == 0 ? std::string() : problems;
}

void Audit::SetUp() {
  // The process id too: other checkouts on the machine run the same tests at the same time.
  dir_ = fs::path(::testing::TempDir()) /
         ("audit-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
          "-" + std::to_string(::getpid()));
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

void Audit::TearDown() {
  fs::remove_all(dir_);
}

std::string Audit::draw_list(const std::string& name, const std::string& content) const {
  const fs::path path = dir_ / name;
  // The temporary stream closes at the end of this statement, so the content is on disk before a
  // program reads it.
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

// `prefix` and `stdout_sink` are shell text and go in unquoted; the prefix needs its own trailing
// space, and the sink its own operator, such as > or |.
Outcome Audit::run(const std::vector<std::string>& arguments, const std::string& prefix,
                   const std::string& stdout_sink) const {
  const fs::path out = dir_ / "stdout";
  const fs::path err = dir_ / "stderr";
  const fs::path status = dir_ / "status";
  // The JSON reports the run is asked for, and what each file held before it: a run that fails
  // leaves an earlier file as it was, and that one is not the run's to check.
  std::vector<std::pair<fs::path, std::optional<std::string>>> reports;
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    // With a sink, a report sent to "-" ends up outside the stdout file, so there is nothing to
    // check.
    if (arguments[i] == "--json" && !(arguments[i + 1] == "-" && !stdout_sink.empty())) {
      const fs::path report = arguments[i + 1] == "-" ? out : fs::path(arguments[i + 1]);
      reports.emplace_back(report, fs::is_regular_file(report) && arguments[i + 1] != "-"
                                       ? std::optional(slurp(report))
                                       : std::nullopt);
    }
  }
  std::string command = prefix + quoted(TEXT_EXPORT_AUDIT);
  for (const std::string& argument : arguments) {
    command.append(" ").append(quoted(argument));
  }
  const std::string sink =
      stdout_sink.empty() ? std::string("> ") + quoted(out.string()) : stdout_sink;
  // The status is saved inside the braces, so with a pipe as sink it is still the program's and
  // not that of the pipe's last command.
  command = std::string("{ ") + command + " 2> " + quoted(err.string()) + "; echo $? > " +
            quoted(status.string()) + "; } " + sink;
  // Only a failure to start the shell gives -1; the program's own exit status is left for the test
  // to judge.
  EXPECT_NE(std::system(command.c_str()), -1);
  Outcome outcome;
  outcome.status = std::stoi(slurp(status));
  outcome.out = stdout_sink.empty() ? slurp(out) : "";
  outcome.err = slurp(err);

  for (const auto& [report, before] : reports) {
    // A report counts as written when it is not empty and differs from its earlier content; one
    // rewritten with the same bytes is not checked.
    const bool written = fs::is_regular_file(report) && fs::file_size(report) > 0 &&
                         (!before || slurp(report) != *before);
    if (written) {
      EXPECT_EQ(schema_problems(report), "") << report;
    }
  }
  return outcome;
}

}  // namespace audit_program
