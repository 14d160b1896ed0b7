// What only the Chromium reader is asked, against the real browser: its page processes can be
// found and crashed. What every browser reader is asked is in src/readers/tests. Where the
// browser is not installed the test skips itself with the reason, except under CI (CI=true),
// where that is a failure.
#include <text_export_spike/chromium_reader.hpp>

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <browser_test_support.hpp>
#include <reader_test_helpers.hpp>

namespace text_export_spike {
namespace {

using namespace std::chrono_literals;
using testing::read_all;
using testing::text_document;

const testing::BrowserCase& chromium() {
  static const testing::BrowserCase found = testing::browser_named("chromium");
  return found;
}

// The browser's page processes (renderers), but not the one that draws its own user interface.
std::vector<pid_t> page_processes(pid_t group) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream command_file(entry.path() / "cmdline");
    const std::string command((std::istreambuf_iterator<char>(command_file)), {});
    if (::getpgid(std::stoi(name)) == group &&
        command.find("--type=renderer") != std::string::npos &&
        command.find("--top-chrome-webui") == std::string::npos) {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

// A page that crashes in the middle of a read costs no document: each is read again on its own.
TEST(ChromiumReader, ReadsAgainWhatACrashedPageHeld) {
  SPIKE_REQUIRE_BROWSER(chromium());
  auto reader = testing::start(chromium(), chromium().defaults);
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(read_all(*reader, {text_document("warm", "")}).size(), 1U);
  const std::vector<pid_t> pages = page_processes(reader->browser_process());
  ASSERT_FALSE(pages.empty());
  for (const pid_t page : pages) {
    ASSERT_EQ(::kill(page, SIGSTOP), 0);
  }
  std::vector<DocumentReading> readings;
  std::thread reading([&] {
    readings = read_all(
        *reader, {text_document("one", ""), text_document("two", ""), text_document("three", "")});
  });
  std::this_thread::sleep_for(300ms);
  for (const pid_t page : pages) {
    ::kill(page, SIGKILL);
  }
  reading.join();
  ASSERT_EQ(readings.size(), 3U);
  for (const DocumentReading& done : readings) {
    EXPECT_TRUE(done.problems.empty()) << done.problems.front();
    ASSERT_EQ(done.text_nodes.size(), 1U);
    EXPECT_NEAR(done.text_nodes[0][0].x, 10.0, 1.0 / 64);
  }
}

}  // namespace
}  // namespace text_export_spike
