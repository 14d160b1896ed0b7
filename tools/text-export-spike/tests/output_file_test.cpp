/*
 * Exercises write_output_file and check_output_path against real filesystem objects: regular
 * files, directories, devices, a FIFO and a symbolic link. Each test gets its own scratch
 * directory and its own PendingFiles, the record through which a temporary file can be seen while
 * it is being written. After a write the tests compare the returned error, if any, then the
 * target's content. They also look for leftovers, by counting directory entries or searching for
 * temporary names.
 */
#include <text_export_audit/output_file.hpp>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <text_export_spike/text_sink.hpp>

namespace text_export_audit {
namespace {

namespace fs = std::filesystem;

// Reads until end of file, so on a FIFO it returns once the writer has closed. A file that cannot
// be opened gives an empty string, just as an empty file does.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Counts direct children only; a subdirectory is one entry whatever it holds.
std::size_t entries_in(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("output-file-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run of the same test may have left, which would upset the
    // entry counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A character device of the test's own with the numbers of `device` (made as root, where the
  // test may not touch the system's node), or the system's node itself, which no other user can
  // replace.
  std::string device_like(const std::string& device) const {
    struct stat system {};
    if (::stat(device.c_str(), &system) != 0) {
      // ASSERT macros return without a value, so they cannot be used in a function that returns a
      // string.
      ADD_FAILURE() << device << " is missing";
      return device;
    }
    const fs::path own = dir_ / fs::path(device).filename();
    if (::mknod(own.c_str(), S_IFCHR | 0666, system.st_rdev) == 0) {
      return own.string();
    }
    return device;
  }

  fs::path dir_;
  PendingFiles pending_;
};

TEST_F(OutputFile, ReplacesARegularFileWholeAndLeavesNoTemporaryFile) {
  const std::string path = (dir_ / "report.txt").string();
  // The unnamed stream closes at the end of the statement, so the old content is on disk before
  // the write. Being longer than "new", it would leave a tail if it were overwritten without
  // truncation.
  std::ofstream(path) << "old and longer content";
  ASSERT_EQ(write_output_file(path, "new", pending_), std::nullopt);
  EXPECT_EQ(slurp(path), "new");
  EXPECT_EQ(entries_in(dir_), 1u);
  EXPECT_TRUE(pending_.paths.empty());

  const std::string fresh = (dir_ / "fresh.txt").string();
  ASSERT_EQ(write_output_file(fresh, "made", pending_), std::nullopt);
  EXPECT_EQ(slurp(fresh), "made");
  EXPECT_EQ(entries_in(dir_), 2u);
}

// An output written as it is made reaches its temporary file while it is still being made, so
// that it is never held whole; the file appears only once it is complete.
TEST_F(OutputFile, AnOutputWrittenAsItIsMadeReachesTheFileBeforeItIsComplete) {
  const std::string path = (dir_ / "report.json").string();
  const std::string line(1000, 'x');
  // Both starting values fail the expectations below, so a callback that never reaches the midway
  // point cannot pass.
  std::uintmax_t on_disk_midway = 0;
  bool existed_midway = true;
  const auto write = [&](text_export_spike::TextSink& out) {
    for (int i = 0; i < 300; ++i) {
      out += line;
      out += '\n';
      if (i == 200) {
        // Taken inside the callback, so write_output_file must not be holding this mutex while it
        // runs the callback.
        const std::lock_guard lock(pending_.mutex);
        on_disk_midway = pending_.paths.size() == 1 ? fs::file_size(pending_.paths[0]) : 0;
        existed_midway = fs::exists(path);
      }
    }
  };
  ASSERT_EQ(write_output_file(path, write, pending_), std::nullopt);
  // By then 201 lines of 1001 bytes, 201201 in all, have been appended; the bound allows for one
  // piece still held in the sink.
  EXPECT_GE(on_disk_midway, 200 * 1000 - text_export_spike::TextSink::PIECE_SIZE);
  EXPECT_FALSE(existed_midway);
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    expected += line + "\n";
  }
  EXPECT_EQ(slurp(path), expected);
  EXPECT_EQ(entries_in(dir_), 1u);
  EXPECT_TRUE(pending_.paths.empty());

  // A device that takes nothing fails the write however the output is made, and the rest of
  // the output is made to no harm.
  const std::string full = device_like("/dev/full");
  // Runs the callback again and overwrites both midway values, so they have to be checked before
  // this.
  EXPECT_EQ(write_output_file(full, write, pending_),
            "cannot write " + full + ": No space left on device");
}

TEST_F(OutputFile, FailuresNameThePathAndTheReasonAndLeaveNothing) {
  std::filesystem::create_directories(dir_ / "taken");
  std::ofstream(dir_ / "plain") << "x";
  struct Case {
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases{
      {(dir_ / "missing" / "r.txt").string(), "No such file or directory"},
      {(dir_ / "taken").string(), "Is a directory"},
      {(dir_ / "plain" / "r.txt").string(), "Not a directory"},
  };
  for (const Case& c : cases) {
    const std::string expected = "cannot write " + c.path + ": " + c.reason;
    EXPECT_EQ(check_output_path(c.path), expected);
    EXPECT_EQ(write_output_file(c.path, "x", pending_), expected);
  }
  // Just "taken" and "plain": the missing parent directory was not created.
  EXPECT_EQ(entries_in(dir_), 2u);
  EXPECT_TRUE(pending_.paths.empty());
}

TEST_F(OutputFile, AWritablePathPassesTheCheck) {
  std::ofstream(dir_ / "old.json") << "x";
  for (const fs::path& path : {dir_ / "new.json", dir_ / "old.json", fs::path("/dev/null")}) {
    EXPECT_EQ(check_output_path(path.string()), std::nullopt) << path;
  }
  // Only old.json: checking new.json must not create it.
  EXPECT_EQ(entries_in(dir_), 1u);
}

// A device is written as a device: the node stays, and a device that takes nothing is an error.
TEST_F(OutputFile, WritesADeviceDirectlyAndReportsItsWriteError) {
  const std::string null = device_like("/dev/null");
  EXPECT_EQ(write_output_file(null, "content", pending_), std::nullopt);
  const std::string full = device_like("/dev/full");
  EXPECT_EQ(write_output_file(full, "content", pending_),
            "cannot write " + full + ": No space left on device");
  for (const std::string& device : {null, full}) {
    struct stat after {};
    ASSERT_EQ(::stat(device.c_str(), &after), 0) << device;
    EXPECT_TRUE(S_ISCHR(after.st_mode)) << device << " is no longer a device";
  }
  EXPECT_TRUE(pending_.paths.empty());
  // Names are searched instead of entries counted, because device_like may or may not have made
  // nodes here.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

TEST_F(OutputFile, WritesAFifoDirectly) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // Opening a FIFO for writing normally blocks until a reader opens it, so the reader needs its
  // own thread.
  std::thread reader([&] { got = slurp(fifo); });
  EXPECT_EQ(write_output_file(fifo.string(), "through the fifo", pending_), std::nullopt);
  // The join must come before got is read, since the thread writes it.
  reader.join();
  EXPECT_EQ(got, "through the fifo");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(entries_in(dir_), 1u);
}

TEST_F(OutputFile, ReplacesTheFileASymbolicLinkNamesAndKeepsTheLink) {
  fs::create_directories(dir_ / "real");
  std::ofstream(dir_ / "real" / "report.json") << "old";
  fs::create_symlink(dir_ / "real" / "report.json", dir_ / "link.json");
  ASSERT_EQ(write_output_file((dir_ / "link.json").string(), "new", pending_), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  EXPECT_EQ(slurp(dir_ / "real" / "report.json"), "new");
  // The link and "real"; with the count below, this shows no temporary file stayed beside either
  // the link or its target.
  EXPECT_EQ(entries_in(dir_), 2u);
  EXPECT_EQ(entries_in(dir_ / "real"), 1u);
}

}  // namespace
}  // namespace text_export_audit
