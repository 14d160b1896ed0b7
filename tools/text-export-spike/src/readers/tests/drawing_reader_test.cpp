// The readers that draw without a browser (librsvg, Inkscape): a picture of each document or the
// reason there is none, and, measured by their ink with their own glyph model, every glyph of a
// few rows found drawn in the embedded font, the outlines form where the screen put its glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <korvane_paint/font.hpp>
#include <reader_test_helpers.hpp>
#include <text_export_spike/drawing_reader.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/reader_list.hpp>
#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/row_ink.hpp>

namespace text_export_spike {
namespace {

using ink_measure::InkStatus;

// The drawing reader of that name in the list, or nothing with the test failed (under CI) or
// skipped (elsewhere) when its program is missing.
std::unique_ptr<Reader> make_named(const std::string& name, std::optional<std::string>& skipped) {
  const ReaderEntry* entry = reader_named(name);
  if (entry == nullptr) {
    ADD_FAILURE() << name << " is not in the list of readers";
    return nullptr;
  }
  const char* path = std::getenv("PATH");
  const auto program = program_for(*entry, std::nullopt, path == nullptr ? "" : path);
  if (entry->runs_program() && !program) {
    if (testing::in_ci()) {
      ADD_FAILURE() << name << " is required under CI: " << not_found_message(*entry);
    } else {
      skipped = not_found_message(*entry);
    }
    return nullptr;
  }
  auto made = entry->make({program.value_or(std::filesystem::path()), 1});
  if (auto* failure = std::get_if<ReaderFailure>(&made)) {
    ADD_FAILURE() << failure->message;
    return nullptr;
  }
  return std::get<std::unique_ptr<Reader>>(std::move(made));
}

class DrawingReaderTest : public ::testing::TestWithParam<std::string> {};

#define SPIKE_MAKE_DRAWER(reader, drawer)                                 \
  std::optional<std::string> skipped;                                     \
  const std::unique_ptr<Reader> reader = make_named(GetParam(), skipped); \
  if (skipped) {                                                          \
    GTEST_SKIP() << *skipped;                                             \
  }                                                                       \
  ASSERT_NE(reader, nullptr);                                             \
  auto* const drawer = dynamic_cast<DrawingReader*>(reader.get());        \
  ASSERT_NE(drawer, nullptr) << GetParam() << " does not draw"

TEST_P(DrawingReaderTest, DrawsEachDocumentOrSaysWhyNot) {
  SPIKE_MAKE_DRAWER(reader, drawer);
  const RoundTripSettings settings;
  Row row;
  row.text = "Hamburg";
  for (std::size_t i = 0; i < row.text.size(); ++i) {
    row.xs.push_back(static_cast<float>(i) * 7.0F);
  }
  const std::vector<Document> documents = {
      row_document(row_element(row, 12.0F, settings), settings), "<svg",
      row_document("", settings)};
  auto pictures = drawer->draw(documents, DEFAULT_INK_SCALE);
  ASSERT_TRUE(std::holds_alternative<std::vector<DocumentPicture>>(pictures))
      << std::get<ReaderFailure>(pictures).message;
  const auto& got = std::get<std::vector<DocumentPicture>>(pictures);
  ASSERT_EQ(got.size(), 3U);
  // The text's picture: ink in it, at the scale asked, the element's start inside it.
  ASSERT_TRUE(got[0].problems.empty()) << got[0].problems.front();
  ASSERT_GT(got[0].raster.width, 0);
  EXPECT_GT(*std::max_element(got[0].raster.coverage.begin(), got[0].raster.coverage.end()), 0.9F);
  EXPECT_EQ(got[0].placement.scale, DEFAULT_INK_SCALE);
  EXPECT_LT(got[0].placement.left, settings.element_x);
  EXPECT_LT(got[0].placement.top, settings.element_y - 8.0F);
  EXPECT_GT(got[0].placement.left + got[0].raster.width / DEFAULT_INK_SCALE,
            settings.element_x + 6 * 7.0F);
  // A document the reader cannot parse: a problem, or (Inkscape, which draws an empty page of
  // it) no ink at all.
  EXPECT_TRUE(!got[1].problems.empty() || got[1].raster.width * got[1].raster.height == 0);
  // No text: nothing to cut out, and no problem.
  EXPECT_TRUE(got[2].problems.empty()) << got[2].problems.front();
  EXPECT_EQ(got[2].raster.width * got[2].raster.height, 0);

  for (const double scale : {0.0, -1.0, 65.0, std::nan("")}) {
    auto refused = drawer->draw(documents, scale);
    ASSERT_TRUE(std::holds_alternative<std::vector<DocumentPicture>>(refused));
    for (const DocumentPicture& picture : std::get<std::vector<DocumentPicture>>(refused)) {
      ASSERT_EQ(picture.problems.size(), 1U) << scale;
      EXPECT_EQ(picture.problems.front().find("the device scale "), 0U) << picture.problems.front();
    }
  }
}

// The reader's ink model fits its pictures: every glyph of the rows scores above 0.99 in the
// text forms it lays out itself, and in the outlines form each cluster's ink lies where the
// screen put it, to within the ink method's precision on a real rasterizer.
TEST_P(DrawingReaderTest, ItsInkModelFitsWhatItDraws) {
  SPIKE_MAKE_DRAWER(reader, drawer);
  const RoundTripSettings settings;
  Layouter layouter(!settings.hinting);
  // Ligatures only in the outlines: librsvg forms none, so that its "ffi" is not the font's
  // glyph of it.
  struct Text {
    const char* text;
    float size;
    bool outlines_only;
  };
  const std::vector<Text> texts{{"Hamburgefonstiv", 10.0F, false},
                                {"AV Wave T\u00e5g", 12.0F, false},
                                {"(g) jump", 24.0F, false},
                                {"office fifty", 12.0F, true}};
  std::vector<std::vector<Row>> laid_out;
  for (const Text& text : texts) {
    laid_out.push_back(layouter.lay(Label{text.text, text.size, std::nullopt}, settings.scale,
                                    settings.pixels_per_point));
  }
  std::vector<RowToMeasure> rows;
  for (std::size_t t = 0; t < texts.size(); ++t) {
    for (const Row& row : laid_out[t]) {
      if (!texts[t].outlines_only) {
        rows.push_back(RowToMeasure{&row, texts[t].size, ExportForm::Plain});
      }
      rows.push_back(RowToMeasure{&row, texts[t].size, ExportForm::Outlines});
    }
  }
  auto measurer = std::get<ink_measure::InkMeasurer>(
      ink_measure::InkMeasurer::make(korvane_paint::ROBOTO, drawer->ink_model()));
  auto measured = measure_ink(rows, settings, *drawer, measurer);
  ASSERT_TRUE(std::holds_alternative<std::vector<RowInk>>(measured))
      << std::get<ReaderFailure>(measured).message;
  const auto& inks = std::get<std::vector<RowInk>>(measured);
  ASSERT_EQ(inks.size(), rows.size());
  double lowest_score = 1.0;
  float worst_outline = 0.0F;
  float worst_baseline = 0.0F;
  std::size_t outlines = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = *rows[r].row;
    ASSERT_TRUE(inks[r].problems.empty()) << row.text << ": " << inks[r].problems.front();
    ASSERT_FALSE(inks[r].clusters.empty()) << row.text;
    for (const ClusterInkPosition& cluster : inks[r].clusters) {
      if (cluster.status == InkStatus::NoInkExpected) {
        continue;
      }
      const std::string where = "\"" + row.text + "\" character " +
                                std::to_string(cluster.char_index) + " in " +
                                (rows[r].form == ExportForm::Outlines ? "outlines" : "plain text");
      ASSERT_EQ(cluster.status, InkStatus::Measured) << where << ", scoring " << cluster.score;
      EXPECT_GT(cluster.score, 0.99) << where;
      lowest_score = std::min(lowest_score, cluster.score);
      if (rows[r].form != ExportForm::Outlines) {
        continue;
      }
      const float off = std::abs(cluster.x - (row.xs[cluster.char_index] - row.xs.front()));
      EXPECT_LE(off, 0.02F) << where;
      EXPECT_LE(std::abs(cluster.baseline), 0.02F) << where;
      worst_outline = std::max(worst_outline, off);
      worst_baseline = std::max(worst_baseline, std::abs(cluster.baseline));
      ++outlines;
    }
  }
  EXPECT_GT(outlines, 0U);
  std::cout << GetParam() << ": every glyph scores at least " << lowest_score
            << "; the outlines' ink at most " << worst_outline << " pt from the screen in x and "
            << worst_baseline << " pt in y over " << outlines << " clusters\n";
}

INSTANTIATE_TEST_SUITE_P(Readers, DrawingReaderTest, ::testing::Values("librsvg", "inkscape"),
                         [](const auto& tested) { return tested.param; });

}  // namespace
}  // namespace text_export_spike
