#include <text_export_spike/labels.hpp>
#include <text_export_spike/sample_labels.hpp>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <korvane_paint/record.hpp>

namespace text_export_spike {
namespace {

// A draw list written to a file of the test's own.
class DrawListFile {
 public:
  explicit DrawListFile(const std::string& content)
      : path_(std::filesystem::path(::testing::TempDir()) /
              (::testing::UnitTest::GetInstance()->current_test_info()->name() +
               std::string(".json"))) {
    std::ofstream(path_, std::ios::binary) << content;
  }
  DrawListFile(const DrawListFile&) = delete;
  DrawListFile& operator=(const DrawListFile&) = delete;
  ~DrawListFile() { std::filesystem::remove(path_); }
  [[nodiscard]] std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// The pieces in one string. (Chains that start with a literal, `"[" + std::string`, make GCC 12
// at -O3 warn of an overlap that cannot happen.)
std::string cat(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) {
    out.append(piece);
  }
  return out;
}

std::string text_op(const std::string& kind, const std::string& text, const std::string& size,
                    const std::string& extra = "") {
  return R"({")" + kind +
         R"(": {"rect": [[0, 0], [1, 1]], "pos": [0, 0], "anchor": ["Min", "Min"], "text": ")" +
         text + R"(", "font": {"size": )" + size +
         R"(, "family": "Proportional"}, "color": [0, 0, 0, 255], "angle": 0)" + extra + "}}";
}

// How many labels the samples add to a harvest: every row of SAMPLE_LABELS, and after a row with
// a wrap width its sweep, less the sweep width that equals the row's own (the row itself).
std::size_t sample_label_count() {
  std::size_t count = 0;
  for (const SampleLabel& row : SAMPLE_LABELS) {
    ++count;
    if (!row.wrap_width) {
      continue;
    }
    for (int width = SWEEP_FIRST_WIDTH; width <= SWEEP_LAST_WIDTH; width += SWEEP_STEP) {
      count += static_cast<float>(width) == *row.wrap_width ? 0 : 1;
    }
  }
  return count;
}

std::vector<Label> harvest_ok(const std::string& document) {
  const DrawListFile file(document);
  auto result = labels_from(file.path());
  if (const auto* error = std::get_if<HarvestError>(&result)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<std::vector<Label>>(result);
}

TEST(Labels, AnEmptyDrawListGivesTheSampleLabels) {
  LabelHarvest samples;
  add_sample_labels(samples);
  const std::vector<Label> got = harvest_ok("[]");
  ASSERT_EQ(got.size(), sample_label_count());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].text, samples.labels()[i].text);
    EXPECT_EQ(got[i].wrap_width, samples.labels()[i].wrap_width);
  }
}

TEST(Labels, TakesTextOperationsInFileOrderBeforeTheSamples) {
  struct Case {
    const char* what;
    std::vector<std::string> operations;
    std::vector<Label> leading;  // the labels expected before the samples
    std::size_t added;           // how many labels the operations add to the samples
  };
  const std::string wrapped = text_op("TextWrapped", "w", "14", R"(, "max_width": 100)");
  const std::vector<Case> cases{
      {"two equal Text operations",
       {text_op("Text", "a", "14"), text_op("Text", "a", "14")},
       {{"a", 14.0F, {}}},
       1},
      {"Text and RotatedText with the same text and size",
       {text_op("Text", "a", "14"), text_op("RotatedText", "a", "14")},
       {{"a", 14.0F, {}}},
       1},
      {"Text and TextWrapped with the same text and size",
       {text_op("Text", "w", "14"), wrapped},
       {{"w", 14.0F, {}}, {"w", 14.0F, 100.0F}},
       2},
      {"sizes 14 and 14.0 are one size",
       {text_op("Text", "a", "14"), text_op("Text", "a", "14.0")},
       {{"a", 14.0F, {}}},
       1},
      {"sizes 0 and -0.0 differ",
       {text_op("Text", "a", "0"), text_op("Text", "a", "-0.0")},
       {{"a", 0.0F, {}}, {"a", -0.0F, {}}},
       2},
      {"an empty text is a label", {text_op("Text", "", "8")}, {{"", 8.0F, {}}}, 1},
      {"other operations give nothing",
       {R"({"Circle": {"center": [1, 2], "radius": 3, "fill": [0, 0, 0, 0], "stroke": [1, [0, 0, 0, 255]]}})"},
       {},
       0},
      {"a TextWrapped equal to sample row 5 takes its place",
       {text_op("TextWrapped", std::string(SAMPLE_LABELS[5].text), "12", R"(, "max_width": 180)")},
       {{std::string(SAMPLE_LABELS[5].text), 12.0F, 180.0F}},
       0},
      {"a Text equal to sample row 8 takes its place",
       {text_op("Text", "office affinity", "48")},
       {{"office affinity", 48.0F, {}}},
       0},
  };
  for (const Case& c : cases) {
    std::string document = "[";
    for (std::size_t i = 0; i < c.operations.size(); ++i) {
      document += (i > 0 ? ",\n" : "\n") + c.operations[i];
    }
    document += "\n]";
    const std::vector<Label> got = harvest_ok(document);
    ASSERT_EQ(got.size(), sample_label_count() + c.added) << c.what;
    for (std::size_t i = 0; i < c.leading.size(); ++i) {
      EXPECT_EQ(got[i].text, c.leading[i].text) << c.what;
      EXPECT_EQ(std::signbit(got[i].size), std::signbit(c.leading[i].size)) << c.what;
      EXPECT_EQ(got[i].size, c.leading[i].size) << c.what;
      EXPECT_EQ(got[i].wrap_width, c.leading[i].wrap_width) << c.what;
    }
  }
}

TEST(Labels, FailuresNameThePathAndTheReason) {
  const std::string missing =
      (std::filesystem::path(::testing::TempDir()) / "no-such-draw-list.json").string();
  auto result = labels_from(missing);
  ASSERT_TRUE(std::holds_alternative<HarvestError>(result));
  EXPECT_EQ(std::get<HarvestError>(result).message,
            missing + ": No such file or directory (os error 2)");

  const auto message_for = [](const std::string& content) {
    const DrawListFile file(content);
    auto got = labels_from(file.path());
    EXPECT_TRUE(std::holds_alternative<HarvestError>(got));
    const std::string text = std::holds_alternative<HarvestError>(got)
                                 ? std::get<HarvestError>(got).message
                                 : std::string();
    const std::string prefix = file.path() + ": ";
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    return text.substr(std::min(prefix.size(), text.size()));
  };
  EXPECT_EQ(message_for("[\"\xC3\x28\"]"), "stream did not contain valid UTF-8 at line 1 column 3");
  EXPECT_EQ(message_for("\xED\xA0\x80"), "stream did not contain valid UTF-8 at line 1 column 1");
  // Lines are counted by line feeds, columns in bytes from 1, the bad byte's own included.
  EXPECT_EQ(message_for("[\n  \"\xC3\xA9\",\n\"ok \xFF\"]"),
            "stream did not contain valid UTF-8 at line 3 column 5");
  // Long ASCII runs are checked many bytes at a time: a bad byte on either side of such a step,
  // or a sequence cut off by the end of the file, is still found.
  for (std::size_t ascii = 0; ascii <= 17; ++ascii) {
    for (const std::string_view bad : {"\xC3\x28", "\xF0\x80\x80\x80", "\xE2\x82", "\xFF"}) {
      EXPECT_EQ(message_for("[\"" + std::string(ascii, 'a') + std::string(bad)),
                "stream did not contain valid UTF-8 at line 1 column " + std::to_string(ascii + 3))
          << ascii << " ASCII bytes before " << bad.size() << " bad bytes";
    }
  }
  const std::string refused = R"({"Text": 1})";
  EXPECT_EQ(message_for(refused),
            std::get<korvane_paint::DrawListError>(korvane_paint::read_draw_list(refused)).message);
  EXPECT_EQ(message_for(""), "EOF while parsing a value at line 1 column 0");
}

TEST(Harvest, GivesEachLabelItsFileAndOperationAndCanLeaveTheSamplesOut) {
  const DrawListFile first(
      cat({"[", text_op("Text", "one", "10"), ",",
           R"({"Circle": {"center": [0, 0], "radius": 1, "fill": [0, 0, 0, 0], )"
           R"("stroke": {"width": 1, "color": [0, 0, 0, 0]}}},)",
           text_op("TextWrapped", "two", "12", R"(, "max_width": 50)"), "]"}));
  const std::string second_path = first.path() + ".second.json";
  std::ofstream(second_path, std::ios::binary)
      << cat({"[", text_op("RotatedText", "one", "10"), ",", text_op("Text", "three", "9"), "]"});
  const std::vector<std::string> paths{first.path(), second_path};

  auto without = harvest(paths, HarvestSettings{.samples = false});
  ASSERT_TRUE(std::holds_alternative<std::vector<HarvestedLabel>>(without))
      << std::get<HarvestError>(without).message;
  const auto& got = std::get<std::vector<HarvestedLabel>>(without);
  ASSERT_EQ(got.size(), 3u);
  // "one" at size 10 appears in both files: the first file's operation keeps it.
  EXPECT_EQ(got[0].label.text, "one");
  EXPECT_EQ(describe_origin(got[0].origin), first.path() + " operation 0");
  EXPECT_EQ(got[1].label.text, "two");
  EXPECT_EQ(got[1].label.wrap_width, 50.0F);
  EXPECT_EQ(describe_origin(got[1].origin), first.path() + " operation 2");
  EXPECT_EQ(got[2].label.text, "three");
  EXPECT_EQ(describe_origin(got[2].origin), second_path + " operation 1");

  auto with = harvest(paths, HarvestSettings{});
  ASSERT_TRUE(std::holds_alternative<std::vector<HarvestedLabel>>(with));
  const auto& all = std::get<std::vector<HarvestedLabel>>(with);
  ASSERT_EQ(all.size(), 3u + sample_label_count());
  EXPECT_EQ(describe_origin(all[3].origin), "sample row 0");
  std::filesystem::remove(second_path);
}

// A number too large for a 32-bit float reads as infinity, which no longer says what was
// written: the harvest keeps the text of such a size, in every way a draw list may write it.
TEST(Harvest, AFontSizeThatOverflowsKeepsItsTextAsWritten) {
  struct Case {
    std::string op;
    std::optional<std::string> written;
  };
  const Case cases[] = {
      {R"({"Text": [[[0, 0], [1, 1]], ["Min", "Min"], "a", [1e39, "Proportional"], [0, 0, 0, 255]]})",
       "1e39"},
      {R"({"TextWrapped": {"max_width": 9, "text": "b", "font": {"family": "Monospace", )"
       R"("size": -2.5E+40}, "rect": [[0, 0], [1, 1]], "anchor": ["Min", "Min"], )"
       R"("color": [0, 0, 0, 255]}})",
       "-2.5E+40"},
      {R"({"RotatedText": {"pos": [0, 0], "anchor": ["Min", "Min"], "text": "c", "font": )"
       R"({"size": 123456789012345678901234567890123456789012, "family": "Proportional"}, )"
       R"("color": [0, 0, 0, 255], "angle": 0}})",
       "123456789012345678901234567890123456789012"},
      // A size that a float holds is not kept.
      {R"({"Text": [[[0, 0], [1, 1]], ["Min", "Min"], "d", [3e38, "Proportional"], [0, 0, 0, 255]]})",
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Another operation first, so that the size is looked for in the right one.
    const DrawListFile file(cat({"[", text_op("Text", "first", "1e39"), ",", c.op, "]"}));
    const std::vector<std::string> paths{file.path()};
    auto got = harvest(paths, HarvestSettings{.samples = false});
    ASSERT_TRUE(std::holds_alternative<std::vector<HarvestedLabel>>(got))
        << std::get<HarvestError>(got).message;
    const auto& labels = std::get<std::vector<HarvestedLabel>>(got);
    ASSERT_EQ(labels.size(), 2u) << c.op;
    EXPECT_EQ(labels[0].size_as_written, "1e39");
    EXPECT_EQ(labels[1].size_as_written, c.written) << c.op;
  }
}

TEST(Harvest, RefusesADrawListLargerThanTheLimit) {
  const std::string document = cat({"[", text_op("Text", "one", "10"), "]"});
  const DrawListFile file(document);
  const std::string paths[] = {file.path()};
  struct Case {
    const char* what;
    std::uint64_t limit;
    bool accepted;
  };
  const Case cases[] = {
      {"exactly at the limit", document.size(), true},
      {"one byte over", document.size() - 1, false},
      {"far over", 1, false},
  };
  for (const Case& c : cases) {
    auto got = harvest(paths, HarvestSettings{.samples = false, .max_input_size = c.limit});
    if (c.accepted) {
      EXPECT_TRUE(std::holds_alternative<std::vector<HarvestedLabel>>(got)) << c.what;
    } else {
      ASSERT_TRUE(std::holds_alternative<HarvestError>(got)) << c.what;
      EXPECT_EQ(std::get<HarvestError>(got).message,
                file.path() + ": larger than the limit of " + std::to_string(c.limit) + " bytes")
          << c.what;
    }
  }
}

TEST(Harvest, AnEndlessDeviceIsRefusedAtTheLimit) {
  const std::string paths[] = {"/dev/zero"};
  auto got = harvest(paths, HarvestSettings{.samples = false, .max_input_size = 1U << 20U});
  ASSERT_TRUE(std::holds_alternative<HarvestError>(got));
  EXPECT_EQ(std::get<HarvestError>(got).message,
            "/dev/zero: larger than the limit of 1048576 bytes");
}

TEST(Harvest, ReadsAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string document = cat({"[", text_op("Text", "piped", "10"), "]"});
  ASSERT_EQ(::write(fds[1], document.data(), document.size()),
            static_cast<ssize_t>(document.size()));
  ::close(fds[1]);
  const std::string paths[] = {"/dev/fd/" + std::to_string(fds[0])};
  auto got = harvest(paths, HarvestSettings{.samples = false});
  ::close(fds[0]);
  ASSERT_TRUE(std::holds_alternative<std::vector<HarvestedLabel>>(got))
      << std::get<HarvestError>(got).message;
  ASSERT_EQ(std::get<std::vector<HarvestedLabel>>(got).size(), 1u);
  EXPECT_EQ(std::get<std::vector<HarvestedLabel>>(got)[0].label.text, "piped");
}

// A named FIFO in a temporary directory of the test's own, removed with it.
class Fifo {
 public:
  Fifo() {
    std::string dir = (std::filesystem::path(::testing::TempDir()) / "fifo-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
      return;
    }
    dir_ = dir;
    path_ = (dir_ / "draw-list").string();
    if (::mkfifo(path_.c_str(), 0600) != 0) {
      ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    }
  }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;
  ~Fifo() {
    if (!dir_.empty()) {
      std::filesystem::remove_all(dir_);
    }
  }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

// Opens the FIFO for writing only once a reader has it open: a non-blocking open for writing
// fails with ENXIO until then. The descriptor it returns blocks, as a writer's usually does. If no
// reader comes within a generous time, it opens and closes the FIFO for reading and writing, which
// lets a reader that comes late see an empty stream rather than wait for ever, and gives -1.
int open_once_read(const std::string& path) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO || std::chrono::steady_clock::now() > give_up) {
      ::close(::open(path.c_str(), O_RDWR | O_CLOEXEC));
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t wrote = ::write(fd, data.data(), data.size());
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

TEST(Harvest, AFifoWaitsForItsWriter) {
  const Fifo fifo;
  const std::string document = cat({"[", text_op("Text", "from a fifo", "10"), "]"});
  bool opened_after_the_reader = false;
  bool written = false;
  // The writer comes only after the harvest has opened the FIFO, and then keeps it open and empty
  // a while before each half of the document: the reader must wait both for the writer and for
  // data, not take the empty FIFO for the end of the stream or for an error.
  std::thread writer([&] {
    const int fd = open_once_read(fifo.path());
    opened_after_the_reader = fd >= 0;
    if (fd < 0) {
      return;
    }
    const std::size_t half = document.size() / 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    written = write_all(fd, std::string_view(document).substr(0, half));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    written = written && write_all(fd, std::string_view(document).substr(half));
    ::close(fd);
  });
  const std::string paths[] = {fifo.path()};
  auto got = harvest(paths, HarvestSettings{.samples = false});
  writer.join();
  EXPECT_TRUE(opened_after_the_reader);
  EXPECT_TRUE(written);
  ASSERT_TRUE(std::holds_alternative<std::vector<HarvestedLabel>>(got))
      << std::get<HarvestError>(got).message;
  ASSERT_EQ(std::get<std::vector<HarvestedLabel>>(got).size(), 1u);
  EXPECT_EQ(std::get<std::vector<HarvestedLabel>>(got)[0].label.text, "from a fifo");
}

TEST(Harvest, AFifoWithAnEndlessWriterIsRefusedAtTheLimit) {
  const Fifo fifo;
  constexpr std::uint64_t LIMIT = 1U << 20U;
  std::size_t wrote = 0;
  std::thread writer([&] {
    // The reader closes the FIFO at the limit; the writer then gets EPIPE, and SIGPIPE, held
    // back in this thread, never reaches the test program.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    const int fd = open_once_read(fifo.path());
    if (fd < 0) {
      return;
    }
    const std::string chunk = cat({"[", std::string((1U << 16U) - 1, ' ')});
    while (write_all(fd, chunk)) {
      wrote += chunk.size();
    }
    ::close(fd);
  });
  const std::string paths[] = {fifo.path()};
  auto got = harvest(paths, HarvestSettings{.samples = false, .max_input_size = LIMIT});
  writer.join();
  EXPECT_GE(wrote, LIMIT);
  ASSERT_TRUE(std::holds_alternative<HarvestError>(got));
  EXPECT_EQ(std::get<HarvestError>(got).message,
            fifo.path() + ": larger than the limit of 1048576 bytes");
}

TEST(Labels, ReadsTheRecordedScene) {
  auto result = labels();
  ASSERT_TRUE(std::holds_alternative<std::vector<Label>>(result))
      << std::get<HarvestError>(result).message;
  const auto& got = std::get<std::vector<Label>>(result);
  EXPECT_GT(got.size(), sample_label_count());
  // Printed in every row's origin: normalized, with no ".." the build put there.
  EXPECT_TRUE(DRAW_LIST_PATH.ends_with("/tools/tessellation-bench/drawlist_world.json"))
      << DRAW_LIST_PATH;
  EXPECT_EQ(DRAW_LIST_PATH.front(), '/');
  EXPECT_EQ(std::filesystem::path(DRAW_LIST_PATH).lexically_normal().string(), DRAW_LIST_PATH);
  EXPECT_EQ(DRAW_LIST_PATH.find("/./"), std::string_view::npos) << DRAW_LIST_PATH;
  EXPECT_EQ(DRAW_LIST_PATH.find("/../"), std::string_view::npos) << DRAW_LIST_PATH;
}

TEST(Labels, AProgramOfTheBuildTreeReadsTheSourceTreesScene) {
  // Nothing is installed beside the test program, so the installed scene is not found.
  EXPECT_EQ(recorded_scene_path(), DRAW_LIST_PATH);
}

}  // namespace
}  // namespace text_export_spike
