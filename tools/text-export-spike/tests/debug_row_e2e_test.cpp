// Runs the built program, as a user would, on draw lists of the test's own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <korvane_paint/record.hpp>

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

class DebugRowProgram : public ::testing::Test {
 protected:
  // Writes `draw_list` where the program reads it (nothing is written when it is absent) and
  // runs the program with standard output going to `stdout_sink` (a shell redirection).
  Outcome run(const std::optional<std::string>& draw_list,
              const std::string& stdout_sink = "") const {
    std::filesystem::remove(DEBUG_ROW_SUBJECT_DRAW_LIST);
    if (draw_list) {
      std::ofstream(DEBUG_ROW_SUBJECT_DRAW_LIST, std::ios::binary) << *draw_list;
    }
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir());
    const auto out = dir / "debug_row.out";
    const auto err = dir / "debug_row.err";
    const auto status = dir / "debug_row.status";
    const std::string sink = stdout_sink.empty() ? "> '" + out.string() + "'" : stdout_sink;
    const std::string command = "{ '" + std::string(DEBUG_ROW_SUBJECT) + "' 2> '" + err.string() +
                                "'; echo $? > '" + status.string() + "'; } " + sink;
    EXPECT_NE(std::system(command.c_str()), -1);
    Outcome outcome;
    outcome.status = std::stoi(slurp(status));
    outcome.out = stdout_sink.empty() ? slurp(out) : "";
    outcome.err = slurp(err);
    return outcome;
  }
};

TEST_F(DebugRowProgram, PrintsOneLineWithTheDescriptionEscapedTwice) {
  const Outcome got = run(
      R"([{"Text": {"rect": [[0, 0], [9, 9]], "anchor": ["Min", "Min"], "text": "Say \"accelerate\" \\ now", "font": [13, "Proportional"], "color": [0, 0, 0, 255]}}])");
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.err, "");
  // One line: a deviation in debug form, then the description as a quoted string whose own
  // quoted row text and element attributes are escaped once more.
  static const std::regex line(
      R"re(\((\d+\.\d+|\d(\.\d+)?e-?\d+), "\\".*\\" xs \[.*\] :: <text x=\\"10\\" y=\\"20\\" font-size=\\"\d+\\"( textLength=\\"[0-9.]+\\" lengthAdjust=\\"spacing\\")? xml:space=\\"preserve\\">.*</text>"\)\n)re");
  EXPECT_TRUE(std::regex_match(got.out, line)) << got.out;
  EXPECT_EQ(got.out.find('\n'), got.out.size() - 1);
}

TEST_F(DebugRowProgram, RefusedOrMissingDrawListsStopWithTheirMessage) {
  const std::string path = DEBUG_ROW_SUBJECT_DRAW_LIST;
  const std::string refused = R"({"Text": []})";
  struct Case {
    const char* what;
    std::optional<std::string> draw_list;
    std::string message;
  };
  const std::vector<Case> cases{
      {"missing", std::nullopt, path + ": No such file or directory (os error 2)\n"},
      {"not UTF-8", "[\"\xFF\"]", path + ": stream did not contain valid UTF-8\n"},
      {"not a draw list", refused,
       path + ": " +
           std::get<korvane_paint::DrawListError>(korvane_paint::read_draw_list(refused)).message +
           "\n"},
  };
  for (const Case& c : cases) {
    const Outcome got = run(c.draw_list);
    EXPECT_EQ(got.status, 101) << c.what;
    EXPECT_EQ(got.out, "") << c.what;
    EXPECT_EQ(got.err, c.message) << c.what;
  }
}

TEST_F(DebugRowProgram, AClosedPipeIsAWriteFailure) {
  const Outcome got = run("[]", "| true");
  EXPECT_EQ(got.status, 101);
  EXPECT_EQ(got.err, "failed printing to stdout: Broken pipe (os error 32)\n");
}

}  // namespace
