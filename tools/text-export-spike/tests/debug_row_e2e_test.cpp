// Runs the built program, as a user would, on draw lists of the test's own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
  Outcome run(const std::optional<std::string>& draw_list, const std::string& stdout_sink = "",
              const std::string& arguments = "") const {
    std::filesystem::remove(DEBUG_ROW_SUBJECT_DRAW_LIST);
    if (draw_list) {
      std::ofstream(DEBUG_ROW_SUBJECT_DRAW_LIST, std::ios::binary) << *draw_list;
    }
    // The process id keeps runs of other build trees on the same machine apart.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                      ("debug_row_e2e-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto out = dir / "debug_row.out";
    const auto err = dir / "debug_row.err";
    const auto status = dir / "debug_row.status";
    const std::string sink = stdout_sink.empty() ? "> '" + out.string() + "'" : stdout_sink;
    const std::string command = "{ '" + std::string(DEBUG_ROW_SUBJECT) + "'" + arguments + " 2> '" +
                                err.string() + "'; echo $? > '" + status.string() + "'; } " + sink;
    EXPECT_NE(std::system(command.c_str()), -1);
    Outcome outcome;
    outcome.status = std::stoi(slurp(status));
    outcome.out = stdout_sink.empty() ? slurp(out) : "";
    outcome.err = slurp(err);
    std::filesystem::remove_all(dir);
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
      {"not UTF-8", "[\"\xFF\"]",
       path + ": stream did not contain valid UTF-8 at line 1 column 3\n"},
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

TEST_F(DebugRowProgram, AnyArgumentGetsTheUsageAndStatusTwo) {
  for (const char* arguments : {" --help", " drawlist.json", " -"}) {
    const Outcome got = run("[]", "", arguments);
    EXPECT_EQ(got.status, 2) << arguments;
    EXPECT_EQ(got.out, "") << arguments;
    EXPECT_EQ(got.err.substr(0, 17), "usage: debug_row\n") << arguments;
    EXPECT_NE(got.err.find("text-export-audit"), std::string::npos) << arguments;
  }
}

std::string text_operation(const std::string& text, int size) {
  return R"({"Text": {"rect": [[0, 0], [9, 9]], "anchor": ["Min", "Min"], "text": ")" + text +
         R"(", "font": [)" + std::to_string(size) +
         R"(, "Proportional"], "color": [0, 0, 0, 255]}})";
}

// The deviation of the one output line.
float deviation_of(const std::string& line) {
  return std::stof(line.substr(1, line.find(',') - 1));
}

TEST_F(DebugRowProgram, OrdinaryTextWithClustersNeverStopsTheRun) {
  struct Case {
    const char* what;
    std::string text;
    int size;
  };
  const std::vector<Case> cases{
      {"an emoji with U+FE0F at the end", "High acceleration \u26A0\uFE0F", 10},
      {"a decomposed accent at the end", "accelerometer reading for l\u01D8", 10},
      {"a combining mark inside", "acceler q\u0303 x", 16},
      {"a ligature", "acceler office fluff", 14},
      {"a ZWJ sequence", "acceler \U0001F469\u200D\U0001F4BB", 12},
  };
  for (const Case& c : cases) {
    // Appended piece by piece, here and below: GCC 12 at -O3 warns of an impossible overlap
    // (-Wrestrict) in `"[" + std::string`.
    std::string list = "[";
    list += text_operation(c.text, c.size);
    list += ']';
    const Outcome got = run(list);
    EXPECT_EQ(got.status, 0) << c.what << ": " << got.err;
    EXPECT_EQ(got.err, "") << c.what;
    ASSERT_FALSE(got.out.empty()) << c.what;
    // The sample rows' worst stays below this; a mark compared with the next character's x
    // once gave 0.4547.
    EXPECT_LT(deviation_of(got.out), 0.2F) << c.what << ": " << got.out;
  }
}

TEST_F(DebugRowProgram, UndrawableSizesAreSkipped) {
  std::string list = "[";
  list += text_operation("acceler huge", 3000);
  list +=
      ","
      R"({"Text": {"rect": [[0, 0], [9, 9]], "anchor": ["Min", "Min"], )"
      R"("text": "acceler lost", "font": [1e39, "Proportional"], )"
      R"("color": [0, 0, 0, 255]}}])";
  const Outcome got = run(list);
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out.find("acceler huge"), std::string::npos) << got.out;
  EXPECT_EQ(got.out.find("acceler lost"), std::string::npos) << got.out;
  EXPECT_LT(deviation_of(got.out), 0.2F) << got.out;
}

}  // namespace
