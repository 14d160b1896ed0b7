// The list of readers and how a reader's program is found: fixed paths first, then PATH, with a
// folder of the test's own standing in for the system's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include <text_export_spike/reader_list.hpp>

namespace text_export_spike {
namespace {

namespace fs = std::filesystem;

class ProgramSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("reader-list-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "other");
    fs::create_directories(root_ / "lib");
  }
  void TearDown() override { fs::remove_all(root_); }

  // A file at `path`, which may be run or not.
  static void make_file(const fs::path& path, bool executable) {
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read);
  }

  fs::path root_;
};

TEST_F(ProgramSearchTest, FindsTheFirstRunnableProgramInOrder) {
  make_file(root_ / "other" / "browser-b", true);
  make_file(root_ / "bin" / "browser-a", false);  // there, but it may not be run
  fs::create_symlink(root_ / "other" / "browser-b", root_ / "bin" / "browser-b");
  make_file(root_ / "lib" / "browser", true);
  const std::string path_variable = (root_ / "bin").string() + ":" + (root_ / "other").string();

  struct Case {
    ProgramSearch search;
    std::string path_variable;
    std::optional<fs::path> found;
  };
  const std::vector<Case> cases{
      // A fixed path comes before PATH.
      {{{root_ / "lib" / "browser"}, {"browser-b"}}, path_variable, root_ / "lib" / "browser"},
      // A fixed path that is missing gives way to PATH; the first folder holding the name wins,
      // through a symbolic link as well.
      {{{root_ / "lib" / "missing"}, {"browser-b"}}, path_variable, root_ / "bin" / "browser-b"},
      // A file that may not be run is passed over, for the next name.
      {{{}, {"browser-a", "browser-b"}}, path_variable, root_ / "bin" / "browser-b"},
      // The names are tried in order, each over every folder.
      {{{}, {"browser-b", "browser"}},
       (root_ / "lib").string() + ":" + path_variable,
       root_ / "bin" / "browser-b"},
      // A folder is not a program.
      {{{root_ / "lib"}, {"lib"}}, root_.string(), std::nullopt},
      {{{}, {"browser-b"}}, "", std::nullopt},
      {{{}, {"browser-c"}}, path_variable, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(find_program(cases[i].search, cases[i].path_variable), cases[i].found)
        << "case " << i;
  }
}

// An empty or relative folder of PATH would run what the current directory holds: it is skipped.
TEST_F(ProgramSearchTest, SearchesOnlyAbsoluteFolders) {
  make_file(root_ / "bin" / "browser", true);
  const fs::path before = fs::current_path();
  fs::current_path(root_);
  const ProgramSearch search{{}, {"browser"}};
  EXPECT_EQ(find_program(search, ":/nowhere"), std::nullopt);
  EXPECT_EQ(find_program(search, "bin"), std::nullopt);
  EXPECT_EQ(find_program(search, "/nowhere::"), std::nullopt);
  EXPECT_EQ(find_program(search, "./bin:" + (root_ / "bin").string()), root_ / "bin" / "browser");
  fs::current_path(before);
}

TEST_F(ProgramSearchTest, AGivenProgramIsKeptAndABuiltInReaderRunsNone) {
  const ReaderEntry* chromium = reader_named("chromium");
  ASSERT_NE(chromium, nullptr);
  const fs::path given = root_ / "no-such-program";
  EXPECT_EQ(program_for(*chromium, given, ""), given);
  const ReaderEntry* builtin = reader_named("builtin");
  ASSERT_NE(builtin, nullptr);
  EXPECT_FALSE(builtin->runs_program());
  EXPECT_EQ(program_for(*builtin, std::nullopt, (root_ / "bin").string()), std::nullopt);
}

TEST(ReaderList, NamesEveryReaderOnceTheBuiltInOneFirst) {
  ASSERT_FALSE(reader_list().empty());
  EXPECT_EQ(reader_list().front().name, "builtin");
  std::set<std::string_view> names;
  for (const ReaderEntry& entry : reader_list()) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_EQ(reader_named(entry.name), &entry);
    EXPECT_NE(entry.make, nullptr) << entry.name;
    // A reader that runs a program says which package installs it; every reader but the
    // built-in one says what it does otherwise.
    EXPECT_EQ(entry.runs_program(), !entry.package.empty()) << entry.name;
    EXPECT_EQ(entry.name != "builtin", !entry.differences.empty()) << entry.name;
    // A run divides the machine's memory by what a page of each reader made once per run is
    // given; drawing pictures takes at least what reading the DOM does.
    if (entry.one_per_run) {
      EXPECT_GT(entry.memory.reading, 0U) << entry.name;
      EXPECT_GE(entry.memory.drawing, entry.memory.reading) << entry.name;
    }
  }
  EXPECT_EQ(reader_named("Chromium"), nullptr);
  EXPECT_EQ(reader_named(""), nullptr);
  EXPECT_EQ(
      reader_names(),
      "builtin, chromium, firefox, webkit, librsvg, librsvg-system, inkscape, inkscape-system");
}

// A browser whose DOM tells where it draws is measured by it; WebKit's DOM leaves its kerning out,
// so its figures come from its pixels with the DOM beside; a reader without a DOM keeps its own
// reading. Each names what that reading is.
TEST(ReaderList, MeasuresEachReaderItsOwnWayByDefault) {
  struct Case {
    std::string_view name;
    MeasureBy measure;
    std::string_view reading;
  };
  for (const Case& c :
       {Case{"builtin", MeasureBy::Dom, "its own layout"},
        Case{"chromium", MeasureBy::Dom, "its DOM"}, Case{"firefox", MeasureBy::Dom, "its DOM"},
        Case{"webkit", MeasureBy::Both, "its DOM"},
        Case{"librsvg", MeasureBy::Dom, "its PDF's glyph origins"},
        Case{"librsvg-system", MeasureBy::Dom, "its PDF's glyph origins"},
        Case{"inkscape", MeasureBy::Dom, "its PDF's glyph origins"},
        Case{"inkscape-system", MeasureBy::Dom, "its PDF's glyph origins"}}) {
    const ReaderEntry* entry = reader_named(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->measure, c.measure) << c.name;
    EXPECT_EQ(entry->reading, c.reading) << c.name;
  }
}

TEST(ReaderList, SaysWhereItLookedForAMissingProgram) {
  EXPECT_EQ(not_found_message(*reader_named("chromium")),
            "chromium is not installed (no /usr/lib/chromium/chromium, no chromium, "
            "chromium-browser or google-chrome on PATH): install the Debian package \"chromium\"");
  EXPECT_EQ(not_found_message(*reader_named("firefox")),
            "firefox is not installed (no /usr/bin/firefox-esr, no firefox or firefox-esr on "
            "PATH): install the Debian package \"firefox-esr\"");
}

}  // namespace
}  // namespace text_export_spike
