// Inkscape's two ways with the embedded font, and its calls killed, hung or impossible: the
// reader fails naming the documents, and nothing it started is left running or on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <reader_test_helpers.hpp>
#include <text_export_spike/inkscape_reader.hpp>

namespace text_export_spike::testing {
namespace {

namespace fs = std::filesystem;

/// Skips the test where Inkscape is not installed, or fails it under CI.
#define REQUIRE_INKSCAPE()                                                     \
  do {                                                                         \
    if (!fs::exists(InkscapeOptions().executable)) {                           \
      if (in_ci()) {                                                           \
        FAIL() << "inkscape is required under CI: install the Debian package " \
                  "\"inkscape\"";                                              \
      }                                                                        \
      GTEST_SKIP() << "inkscape is not installed";                             \
    }                                                                          \
  } while (false)

// Makes a reader, or records the failure and returns null. FAIL cannot be used in a function that
// returns a value, so each caller has to assert that the pointer is not null before using it.
std::unique_ptr<Reader> made(const InkscapeOptions& options) {
  auto reader = make_inkscape_reader(options);
  if (auto* failure = std::get_if<ReaderFailure>(&reader)) {
    ADD_FAILURE() << failure->message;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<Reader>>(reader));
}

// The Inkscape processes this process started that are alive, with the folders their command
// lines name.
struct Started {
  pid_t pid;
  // One entry for each .svg argument, not one for each distinct folder: a call on 150 documents
  // gives 150 entries, all the same reader's home.
  std::vector<fs::path> folders;
};

// Looks through /proc for the children of this process. Processes come and go during the scan, so
// a file that can no longer be read skips its entry instead of failing the test.
std::vector<Started> inkscapes_of_this_process() {
  std::vector<Started> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only the entries of /proc whose names are all digits are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat_file(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(stat_file)), {});
    // The line reads "pid (name) state parent ...", and the name may itself hold spaces and
    // brackets. Counting from the last bracket keeps the fields right: "42 (a) b) S 7" gives state
    // S and parent 7.
    const std::size_t close = stat.rfind(')');
    char state = 0;
    long parent = 0;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) != 2 ||
        parent != ::getpid() || state == 'Z') {
      continue;
    }
    std::ifstream command_file(entry.path() / "cmdline");
    const std::string command((std::istreambuf_iterator<char>(command_file)), {});
    if (command.find("inkscape") == std::string::npos) {
      continue;
    }
    Started started{static_cast<pid_t>(std::stol(name)), {}};
    // Arguments in cmdline each end in a zero byte. For "inkscape" and "a.svg" the starts are 0
    // and 9, and the next would be 15, the size, which ends the loop.
    for (std::size_t at = 0; at < command.size(); at = command.find('\0', at) + 1) {
      const fs::path argument(command.c_str() + at);
      if (argument.extension() == ".svg") {
        // The file is at home/call-N/document-i.svg, so two steps up is the reader's temporary
        // home, the folder that has to be gone in the end.
        started.folders.push_back(argument.parent_path().parent_path());
      }
      // Without a closing zero byte, find gives npos, and npos + 1 wraps to 0: the loop would
      // start again from the first argument for ever.
      if (command.find('\0', at) == std::string::npos) {
        break;
      }
    }
    found.push_back(std::move(started));
  }
  return found;
}

// Gives each document a text of its own, "row 0", "row 1" and so on.
std::vector<Document> many_documents(std::size_t count) {
  std::vector<Document> documents;
  for (std::size_t i = 0; i < count; ++i) {
    documents.push_back(text_document("row " + std::to_string(i), ""));
  }
  return documents;
}

TEST(InkscapeReader, WithTheFontInstalledUsesItAndAsInstalledDoesNot) {
  REQUIRE_INKSCAPE();
  InkscapeOptions system;
  system.embedded_font_installed = false;
  const auto installed = made(InkscapeOptions());
  const auto as_installed = made(system);
  ASSERT_NE(installed, nullptr);
  ASSERT_NE(as_installed, nullptr);
  EXPECT_EQ(installed->identity().name, "inkscape");
  EXPECT_EQ(as_installed->identity().name, "inkscape-system");
  // Shows that the version was cut out of the banner, as "unknown" would not start with "1.".
  EXPECT_EQ(installed->identity().version.rfind("1.", 0), 0U) << installed->identity().version;
  const auto with_font = read_all(*installed, {text_document("ab c", "")});
  const auto without = read_all(*as_installed, {text_document("ab c", "")});
  ASSERT_EQ(with_font.size(), 1U);
  ASSERT_EQ(without.size(), 1U);
  EXPECT_TRUE(with_font[0].font_used);
  ASSERT_EQ(with_font[0].other_face.size(), 1U);
  // With the embedded font installed, no cluster of the row was drawn in another face.
  EXPECT_TRUE(with_font[0].other_face[0].empty());
  EXPECT_FALSE(without[0].font_used);
  ASSERT_EQ(without[0].other_face.size(), 1U);
  // Without it, the letters a, b and c at 0, 1 and 3 are marked as drawn in another face. The
  // space at 2 is not listed.
  EXPECT_EQ(without[0].other_face[0], (std::vector<std::size_t>{0, 1, 3}));
}

TEST(InkscapeReader, AMissingProgramNamesItsPackage) {
  // Needs no Inkscape, so this test also runs where the others are skipped.
  InkscapeOptions options;
  options.executable = "/nonexistent/inkscape";
  auto reader = make_inkscape_reader(options);
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(reader));
  EXPECT_EQ(std::get<ReaderFailure>(reader).message,
            "inkscape is not installed (/nonexistent/inkscape is missing); install the Debian "
            "package \"inkscape\"");
}

// Inkscape killed in the middle of a call: the reader fails naming the call's documents, stays
// failed, and leaves no process and, once gone, no folder behind.
TEST(InkscapeReader, KilledMidRunFailsNamingTheDocumentsAndLeavesNothingBehind) {
  REQUIRE_INKSCAPE();
  InkscapeOptions options;
  // 300 documents make two calls of 150. The kill is meant for the first, hence "documents 0 to
  // 149" below, and a call that large gives the polling time to see it running.
  options.documents_per_call = 150;
  auto reader = made(options);
  ASSERT_NE(reader, nullptr);
  const std::vector<Document> documents = many_documents(300);
  ReadResult result;
  // read blocks until its calls are over, so it runs on a thread while this one looks for the
  // process. `result` may be looked at only after the join.
  std::thread reading([&] { result = reader->read(documents); });
  std::optional<Started> killed;
  // Polls every 5 ms, for at least 10 seconds in all, before giving up.
  for (int tries = 0; tries < 2000 && !killed; ++tries) {
    for (const Started& started : inkscapes_of_this_process()) {
      // A process whose command line names no document is passed over, since the test needs the
      // folder as well as the process.
      if (!started.folders.empty()) {
        killed = started;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(killed.has_value()) << "no inkscape call was seen";
  ::kill(killed->pid, SIGKILL);
  reading.join();
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(result));
  const ReaderFailure& failure = std::get<ReaderFailure>(result);
  EXPECT_EQ(failure.message, "inkscape was killed by signal 9 while reading documents 0 to 149");
  ASSERT_TRUE(failure.documents.has_value());
  EXPECT_EQ(failure.documents->indices.size(), 150U);
  // The second read has a single document, yet its message still names documents 0 to 149: the
  // stored failure is returned and no new call is made.
  const ReadResult again = reader->read(many_documents(1));
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(again));
  EXPECT_EQ(std::get<ReaderFailure>(again).message, failure.message);
  EXPECT_TRUE(inkscapes_of_this_process().empty());
  ASSERT_EQ(killed->folders.size(), 150U);
  const fs::path home = killed->folders.front();
  // A failed call's files stay while the reader lives. Checking that the folder is there first
  // gives meaning to the check that it is gone after the reset.
  EXPECT_TRUE(fs::exists(home));
  reader.reset();
  EXPECT_FALSE(fs::exists(home)) << home;
}

// A call that writes PDFs and one that writes pictures alike: killed at their time limit, named,
// and nothing left running.
TEST(InkscapeReader, ACallOverItsTimeLimitIsKilledAndNamed) {
  REQUIRE_INKSCAPE();
  InkscapeOptions options;
  // Far too short for Inkscape to write anything. Only the calls get this limit: the version
  // question has its own, so the reader can still be made.
  options.call_time_limit = std::chrono::milliseconds(1);
  struct Case {
    const char* call;
    std::string message;
  };
  for (const Case& c : {Case{"read",
                             "inkscape wrote no PDF within 1 ms while reading documents 0 "
                             "to 1"},
                        Case{"draw",
                             "inkscape wrote no picture within 1 ms while reading "
                             "documents 0 to 1"}}) {
    // Each case needs a new reader, because a failure sticks: the draw case would otherwise get
    // the message of the read case.
    auto reader = made(options);
    ASSERT_NE(reader, nullptr);
    // The factory returns a plain Reader, and drawing is reached through the derived interface.
    auto* drawer = dynamic_cast<DrawingReader*>(reader.get());
    ASSERT_NE(drawer, nullptr);
    const std::vector<Document> documents = many_documents(2);
    // The two calls return different result types, so the failure is moved out here and checked
    // the same way for both.
    std::optional<ReaderFailure> failure;
    if (std::string_view(c.call) == "read") {
      ReadResult result = reader->read(documents);
      if (auto* failed = std::get_if<ReaderFailure>(&result)) {
        failure = std::move(*failed);
      }
    } else {
      // The scale has to be one that can be drawn. A refused scale would give pictures with
      // problems and never start a process.
      DrawResult result = drawer->draw(documents, 8.0);
      if (auto* failed = std::get_if<ReaderFailure>(&result)) {
        failure = std::move(*failed);
      }
    }
    ASSERT_TRUE(failure.has_value()) << c.call;
    EXPECT_EQ(failure->message, c.message);
    EXPECT_TRUE(inkscapes_of_this_process().empty()) << c.call;
  }
}

}  // namespace
}  // namespace text_export_spike::testing
