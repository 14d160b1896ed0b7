/*
 * Checks Interruption by what it leaves on disk, in the environment and in the exit status. The
 * fixture gives each test its own directory and points TMPDIR at an empty "tmp" inside it, so
 * whatever a run makes there can be found afterwards. One test lets the object go out of scope
 * normally; the other ends a child process by signal and inspects the same directory from the
 * parent.
 */
#include <text_export_audit/interruption.hpp>

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace text_export_audit {
namespace {

namespace fs = std::filesystem;

class InterruptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("interruption-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Files left by an earlier run that died before TearDown would otherwise be counted as this
    // run's.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    ASSERT_EQ(::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1), 0);
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }

  fs::path dir_;
};

// What the run made lives in one directory of its own, named in TMPDIR while the run lasts.
TEST_F(InterruptionTest, NamesTheRunsDirectoryInTmpdirAndRemovesItAtTheEnd) {
  // Declared outside the block so that the path outlives the object whose destruction is checked.
  fs::path made;
  {
    auto begun = Interruption::begin("probe");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Interruption>>(begun));
    const Interruption& interruption = *std::get<std::unique_ptr<Interruption>>(begun);
    made = interruption.temporary_directory();
    EXPECT_EQ(made.parent_path(), dir_ / "tmp");
    EXPECT_EQ(made.filename().string().rfind("probe-", 0), 0u) << made;
    EXPECT_EQ(std::string(std::getenv("TMPDIR")), made.string());
    std::ofstream(made / "left by a browser") << "x";
  }
  EXPECT_FALSE(fs::exists(made));
  // The value from SetUp has to be back, not merely unset.
  EXPECT_EQ(std::string(std::getenv("TMPDIR")), (dir_ / "tmp").string());
}

// The signal comes while an output's temporary file and a browser's files exist: both go, the
// program says so and exits 128 + the signal.
TEST_F(InterruptionTest, ASignalRemovesTheRunsFilesAndExitsWithItsStatus) {
  struct Case {
    int signal;
    int status;
    const char* message;
  };
  // The status is 128 plus the signal's number: SIGINT is 2, hence 130. The anchors make the
  // message the whole of standard error.
  for (const Case& c : {Case{SIGINT, 130, "^probe: interrupted by SIGINT\n$"},
                        Case{SIGTERM, 143, "^probe: interrupted by SIGTERM\n$"},
                        Case{SIGHUP, 129, "^probe: interrupted by SIGHUP\n$"}}) {
    const fs::path pending = dir_ / "report.json.tmp-half";
    // The statement runs in a child process, which waits in pause() because returning from the
    // statement would fail the test.
    EXPECT_EXIT(
        {
          auto begun = Interruption::begin("probe");
          Interruption& interruption = *std::get<std::unique_ptr<Interruption>>(begun);
          std::ofstream(interruption.temporary_directory() / "profile") << "x";
          {
            const std::lock_guard lock(interruption.pending_files().mutex);
            std::ofstream(pending) << "half a report";
            interruption.pending_files().paths.push_back(pending.string());
          }
          ::kill(::getpid(), c.signal);
          for (;;) {
            ::pause();
          }
        },
        ::testing::ExitedWithCode(c.status), c.message);
    EXPECT_FALSE(fs::exists(pending)) << c.message;
    // Even an empty directory left by the run counts as a failure here.
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "tmp")) {
      ADD_FAILURE() << c.message << ": " << entry.path() << " is left";
    }
  }
}

}  // namespace
}  // namespace text_export_audit
