// What only the WebKit reader is asked, against the real browser: that what it draws, measured by
// its ink, lands where the built-in reader places the embedded font's glyphs, kerning and the
// spacingAndGlyphs stretch included, which its DOM leaves out; and that a program killed in the
// middle of a read leaves no part of the session running. What every browser reader is asked is
// in src/readers/tests. Where WebKit is not installed the tests skip themselves with the reason,
// except under CI (CI=true), where that is a failure.
#include <text_export_spike/webkit_reader.hpp>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <korvane_paint/font.hpp>
#include <reader_test_helpers.hpp>
#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/row_ink.hpp>

namespace text_export_spike {
namespace {

using namespace std::chrono_literals;
using ink_measure::InkStatus;

const testing::BrowserCase& webkit() {
  static const testing::BrowserCase found = testing::browser_named("webkit");
  return found;
}

// How far WebKit's ink may land from the built-in reader's positions where both place glyphs by
// the font's advances: WebKit snaps glyphs to quarters of a device pixel at most (1/32 pt at 8
// device pixels a point), and the built-in reader's advances are HarfBuzz's unrounded ones.
constexpr float INK_BOUND = 0.04F;

// One row of one label, exported in `form`.
struct OneRow {
  std::vector<Row> laid_out;
  RowToMeasure row;
};

OneRow one_row(const char* text, ExportForm form, const RoundTripSettings& settings) {
  OneRow out;
  Layouter layouter(!settings.hinting);
  out.laid_out =
      layouter.lay(Label{text, 12.0F, std::nullopt}, settings.scale, settings.pixels_per_point);
  out.row = RowToMeasure{&out.laid_out.front(), 12.0F, form};
  return out;
}

// Every cluster's x in a row, by the index of its first character.
using Positions = std::map<std::size_t, float>;

Positions xs_of(const RowMeasurement& measured) {
  Positions xs;
  for (const ClusterMeasurement& cluster : measured.clusters) {
    xs.emplace(cluster.char_index, cluster.reader_x);
  }
  return xs;
}

// The built-in reader's, WebKit's DOM's and WebKit's ink positions of the same rows.
struct Readings {
  std::vector<Positions> builtin;
  std::vector<Positions> dom;
  std::vector<RowInk> ink;
};

class WebKitDrawing : public ::testing::Test {
 protected:
  // One session for every case.
  static void SetUpTestSuite() {
    if (!testing::missing(webkit())) {
      auto made = make_webkit_reader(WebKitOptions());
      if (auto* reader = std::get_if<std::unique_ptr<WebKitReader>>(&made)) {
        reader_ = std::move(*reader);
      }
    }
  }
  static void TearDownTestSuite() { reader_.reset(); }

  void SetUp() override {
    SPIKE_REQUIRE_BROWSER(webkit());
    ASSERT_NE(reader_, nullptr) << "WebKit did not start";
  }

  static Readings read(std::span<const RowToMeasure> rows) {
    const RoundTripSettings settings;
    Readings out;
    BuiltinReader builtin;
    auto by_builtin = measure_batch(rows, settings, builtin);
    auto by_dom = measure_batch(rows, settings, *reader_);
    auto measurer = std::get<ink_measure::InkMeasurer>(
        ink_measure::InkMeasurer::make(korvane_paint::ROBOTO, BROWSER_INK_MODEL));
    auto by_ink = measure_ink(rows, settings, *reader_, measurer);
    if (!std::holds_alternative<std::vector<RowMeasurement>>(by_builtin) ||
        !std::holds_alternative<std::vector<RowMeasurement>>(by_dom) ||
        !std::holds_alternative<std::vector<RowInk>>(by_ink)) {
      ADD_FAILURE() << "a reader failed";
      return out;
    }
    for (const RowMeasurement& row : std::get<std::vector<RowMeasurement>>(by_builtin)) {
      out.builtin.push_back(xs_of(row));
    }
    for (const RowMeasurement& row : std::get<std::vector<RowMeasurement>>(by_dom)) {
      out.dom.push_back(xs_of(row));
    }
    out.ink = std::get<std::vector<RowInk>>(std::move(by_ink));
    return out;
  }

  static std::unique_ptr<WebKitReader> reader_;
};

std::unique_ptr<WebKitReader> WebKitDrawing::reader_;

// Plain text without pairs that kern, as is and stretched by spacingAndGlyphs: every glyph's ink
// within the bound of the built-in reader's place, its baseline on the document's; the DOM leaves
// the stretch out.
TEST_F(WebKitDrawing, DrawsPlainTextWhereTheBuiltInReaderPlacesIt) {
  const RoundTripSettings settings;
  const OneRow plain = one_row("MEMS accelerometer", ExportForm::Plain, settings);
  const OneRow stretched = one_row("MEMS accelerometer", ExportForm::SpacingAndGlyphs, settings);
  const std::vector<RowToMeasure> rows = {plain.row, stretched.row};
  const Readings got = read(rows);
  ASSERT_EQ(got.ink.size(), rows.size());
  float worst_dom_stretched = 0.0F;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_TRUE(got.ink[r].problems.empty()) << got.ink[r].problems.front();
    float worst = 0.0F;
    std::size_t measured = 0;
    for (const ClusterInkPosition& cluster : got.ink[r].clusters) {
      if (cluster.status == InkStatus::NoInkExpected) {
        continue;
      }
      const std::string where =
          "row " + std::to_string(r) + " character " + std::to_string(cluster.char_index);
      ASSERT_EQ(cluster.status, InkStatus::Measured) << where << " scores " << cluster.score;
      const float expected = got.builtin[r].at(cluster.char_index);
      EXPECT_NEAR(cluster.x, expected, INK_BOUND) << where;
      EXPECT_NEAR(cluster.baseline, 0.0F, 0.02F) << where;
      worst = std::max(worst, std::abs(cluster.x - expected));
      if (r == 1) {
        worst_dom_stretched =
            std::max(worst_dom_stretched, std::abs(got.dom[r].at(cluster.char_index) - expected));
      }
      ++measured;
    }
    EXPECT_EQ(measured, 17U) << "row " << r;
    std::cout << (r == 0 ? "plain" : "spacingAndGlyphs") << ": ink at most " << worst
              << " pt from the built-in reader over " << measured << " clusters\n";
  }
  EXPECT_GT(worst_dom_stretched, 2 * INK_BOUND);
  std::cout << "spacingAndGlyphs: the DOM at most " << worst_dom_stretched
            << " pt from the built-in reader\n";
}

// "AV" kerns: the ink shows V drawn kerned where the built-in reader puts it, while the DOM gives
// it the unkerned place. Between a space and the next word (" T") WebKit kerns neither way.
TEST_F(WebKitDrawing, DrawsKerningThatItsDomLeavesOut) {
  const RoundTripSettings settings;
  const OneRow kerned = one_row("AV To", ExportForm::Plain, settings);
  const Readings got = read(std::span(&kerned.row, 1));
  ASSERT_EQ(got.ink.size(), 1U);
  ASSERT_TRUE(got.ink[0].problems.empty()) << got.ink[0].problems.front();
  Positions ink;
  for (const ClusterInkPosition& cluster : got.ink[0].clusters) {
    if (cluster.status == InkStatus::Measured) {
      ink.emplace(cluster.char_index, cluster.x);
    }
  }
  ASSERT_EQ(ink.count(0) + ink.count(1) + ink.count(3), 3U);
  const Positions& builtin = got.builtin[0];
  const Positions& dom = got.dom[0];
  const double unkerned_v = builtin.at(0) + testing::advance_per_em("A") * 12.0;
  EXPECT_NEAR(ink.at(1), builtin.at(1), INK_BOUND);
  EXPECT_NEAR(dom.at(1), unkerned_v, 1.0 / 64);
  EXPECT_GT(dom.at(1) - builtin.at(1), 0.3F);
  // T after the space: the built-in reader kerns the pair, WebKit's ink and DOM do not.
  const double space_gap = (testing::advance_per_em(" ") - testing::advance_per_em(" T") +
                            testing::advance_per_em("T")) *
                           12.0;
  EXPECT_NEAR((ink.at(3) - ink.at(1)) - (builtin.at(3) - builtin.at(1)), space_gap, INK_BOUND);
  std::cout << "V: ink " << ink.at(1) << ", DOM " << dom.at(1) << ", built-in " << builtin.at(1)
            << "; T after the space: ink " << ink.at(3) << ", built-in " << builtin.at(3) << "\n";
}

// The program that runs the reader is killed in the middle of a read: the driver dies with it,
// the X server and the settings daemon with the driver, the browser with its display.
TEST(WebKitReader, NothingOfTheSessionOutlivesAProgramKilledMidRead) {
  SPIKE_REQUIRE_BROWSER(webkit());
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    ::close(report[0]);
    auto made = make_webkit_reader(WebKitOptions());
    if (!std::holds_alternative<std::unique_ptr<WebKitReader>>(made)) {
      ::_exit(1);
    }
    auto& reader = *std::get<std::unique_ptr<WebKitReader>>(made);
    const std::string said =
        std::to_string(reader.browser_process()) + " " + reader.profile_directory().string() + "\n";
    (void)!::write(report[1], said.data(), said.size());
    for (;;) {
      (void)reader.read(std::vector<Document>(50, testing::text_document("killed", "")));
    }
  }
  ::close(report[1]);
  std::string said;
  char buffer[512];
  for (ssize_t got = 0; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
    if (said.find('\n') != std::string::npos) {
      break;
    }
  }
  ::close(report[0]);
  ASSERT_NE(said.find('\n'), std::string::npos) << "the reader did not start";
  const pid_t group = std::stoi(said);
  const std::filesystem::path profile =
      said.substr(said.find(' ') + 1, said.find('\n') - said.find(' ') - 1);
  ASSERT_FALSE(testing::live_processes(group, profile).empty());
  std::this_thread::sleep_for(1s);
  ASSERT_EQ(::kill(program, SIGKILL), 0);
  ASSERT_EQ(::waitpid(program, nullptr, 0), program);
  std::vector<std::string> left;
  for (int attempt = 0; attempt < 100; ++attempt) {
    left = testing::live_processes(group, profile);
    if (left.empty()) {
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(left.empty()) << left.front();
  // The profile is the killed program's to remove, which it could not.
  std::filesystem::remove_all(profile);
}

}  // namespace
}  // namespace text_export_spike
