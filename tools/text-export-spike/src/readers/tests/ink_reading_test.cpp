// What the browsers draw: a picture of each document, or the reason there is none; and, measured
// by its ink, that Chromium and Firefox both draw the embedded font's
// "fi" ligature, at the same place to within the browsers' own rounding of positions, and draw
// the outlines form where the screen puts its glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <browser_test_support.hpp>
#include <korvane_paint/font.hpp>
#include <reader_test_helpers.hpp>
#include <text_export_spike/chromium_reader.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/row_ink.hpp>

namespace text_export_spike {
namespace {

using ink_measure::InkStatus;
using testing::BrowserCase;

// The rows' ink positions in `browser`.
std::vector<RowInk> draw_rows(const BrowserCase& browser, const std::vector<RowToMeasure>& rows,
                              const RoundTripSettings& settings) {
  auto made = browser.make(browser.defaults);
  if (auto* failure = std::get_if<ReaderFailure>(&made)) {
    ADD_FAILURE() << failure->message;
    return {};
  }
  auto& reader = *std::get<std::unique_ptr<BrowserReader>>(made);
  auto measurer = std::get<ink_measure::InkMeasurer>(
      ink_measure::InkMeasurer::make(korvane_paint::ROBOTO, BROWSER_INK_MODEL));
  auto ink = measure_ink(rows, settings, reader, measurer);
  if (!std::holds_alternative<std::vector<RowInk>>(ink)) {
    ADD_FAILURE() << browser.name << " failed";
    return {};
  }
  return std::get<std::vector<RowInk>>(std::move(ink));
}

TEST(InkReading, FirefoxDrawsLigaturesWhereChromiumDoes) {
  const BrowserCase chromium = testing::browser_named("chromium");
  const BrowserCase firefox = testing::browser_named("firefox");
  SPIKE_REQUIRE_BROWSER(chromium);
  SPIKE_REQUIRE_BROWSER(firefox);
  const RoundTripSettings settings;
  Layouter layouter(!settings.hinting);
  std::vector<std::vector<Row>> laid_out;
  for (const char* text : {"fi", "office affinity", "a fine fish", "fifty first files"}) {
    laid_out.push_back(
        layouter.lay(Label{text, 12.0F, std::nullopt}, settings.scale, settings.pixels_per_point));
  }
  std::vector<RowToMeasure> rows;
  for (const auto& label_rows : laid_out) {
    for (const Row& row : label_rows) {
      for (const ExportForm form :
           {ExportForm::TextLength, ExportForm::Plain, ExportForm::Outlines}) {
        rows.push_back(RowToMeasure{&row, 12.0F, form});
      }
    }
  }
  const std::vector<RowInk> by_chromium = draw_rows(chromium, rows, settings);
  const std::vector<RowInk> by_firefox = draw_rows(firefox, rows, settings);
  ASSERT_EQ(by_chromium.size(), rows.size());
  ASSERT_EQ(by_firefox.size(), rows.size());

  // The two browsers round positions on grids of their own (1/64 and 1/60 px): a ligature's
  // glyph is drawn at the same place in both to within half a device pixel at the default
  // scale. Firefox also draws each glyph's origin on a quarter device pixel (1/32 pt at 8 pixels
  // a point), so that a "fi" its layout puts 1/64 pt late is drawn 1/32 pt late, about 0.031 pt
  // from Chromium's: its ink lands on that grid to within 0.001 pt at scales 4, 8 and 16, and
  // the difference follows the grid (1/8 pixel at scale 4, a quarter at 8 and 16), as a fit's
  // error would not. The bound is Firefox's drawing, not the measurement's precision.
  const float apart = static_cast<float>(0.5 / DEFAULT_INK_SCALE);
  float worst = 0.0F;
  float worst_ligature = 0.0F;
  std::size_t ligatures = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const RowInk& a = by_chromium[r];
    const RowInk& b = by_firefox[r];
    ASSERT_TRUE(a.problems.empty()) << a.problems.front();
    ASSERT_TRUE(b.problems.empty()) << b.problems.front();
    ASSERT_EQ(a.clusters.size(), b.clusters.size()) << rows[r].row->text;
    const std::string& text = rows[r].row->text;
    for (std::size_t c = 0; c < a.clusters.size(); ++c) {
      if (a.clusters[c].status == InkStatus::NoInkExpected) {
        continue;
      }
      const std::string where =
          "\"" + text + "\" character " + std::to_string(a.clusters[c].char_index);
      ASSERT_EQ(a.clusters[c].char_index, b.clusters[c].char_index) << where;
      EXPECT_EQ(a.clusters[c].status, InkStatus::Measured) << where << " in chromium";
      EXPECT_EQ(b.clusters[c].status, InkStatus::Measured)
          << where << " in firefox, scoring " << b.clusters[c].score;
      const float difference = std::abs(a.clusters[c].x - b.clusters[c].x);
      EXPECT_LE(std::abs(a.clusters[c].baseline - b.clusters[c].baseline), 0.02F) << where;
      worst = std::max(worst, difference);
      // A ligature's glyph, whose second character has no ink of its own.
      const std::size_t index = a.clusters[c].char_index;
      if (index + 1 < text.size() && text.compare(index, 2, "fi") == 0 &&
          (c + 1 == a.clusters.size() || a.clusters[c + 1].char_index > index + 1)) {
        ++ligatures;
        EXPECT_LE(difference, apart) << where;
        worst_ligature = std::max(worst_ligature, difference);
      }
    }
  }
  EXPECT_GT(ligatures, 0U);
  std::cout << "ink x of Firefox against Chromium at most " << worst << " pt over " << rows.size()
            << " rows, at most " << worst_ligature << " pt on their " << ligatures
            << " \"fi\" ligatures\n";

  // The outlines leave a browser nothing to lay out: each glyph's ink is where the screen put its
  // cluster, to within the ink measurement's precision on a browser's pixels (as the ink and the
  // DOM of Chromium agree).
  float worst_outline = 0.0F;
  std::size_t outlines = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].form != ExportForm::Outlines) {
      continue;
    }
    const Row& row = *rows[r].row;
    for (const std::vector<RowInk>* inks : {&by_chromium, &by_firefox}) {
      for (const ClusterInkPosition& cluster : (*inks)[r].clusters) {
        if (cluster.status != InkStatus::Measured) {
          continue;
        }
        const float off = std::abs(cluster.x - (row.xs[cluster.char_index] - row.xs.front()));
        EXPECT_LE(off, 0.02F) << "\"" << row.text << "\" character " << cluster.char_index
                              << (inks == &by_chromium ? " in chromium" : " in firefox");
        // The measurer's model hints otherwise than a path is drawn, which moves the baseline
        // it finds by up to a device pixel.
        EXPECT_LE(std::abs(cluster.baseline), static_cast<float>(1.0 / DEFAULT_INK_SCALE))
            << row.text;
        worst_outline = std::max(worst_outline, off);
        ++outlines;
      }
    }
  }
  EXPECT_GT(outlines, 0U);
  std::cout << "outlines' ink at most " << worst_outline << " pt from the screen over " << outlines
            << " clusters in both browsers\n";
}

class BrowserPictureTest : public ::testing::TestWithParam<BrowserCase> {};

TEST_P(BrowserPictureTest, DrawsEachDocumentOrSaysWhyNot) {
  const BrowserCase& browser = GetParam();
  SPIKE_REQUIRE_BROWSER(browser);
  auto made = browser.make(browser.defaults);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<BrowserReader>>(made))
      << std::get<ReaderFailure>(made).message;
  auto& reader = *std::get<std::unique_ptr<BrowserReader>>(made);
  const RoundTripSettings settings;
  Row row;
  row.text = "Hamburg";
  for (std::size_t i = 0; i < row.text.size(); ++i) {
    row.xs.push_back(static_cast<float>(i) * 7.0F);
  }
  const std::vector<Document> documents = {
      row_document(row_element(row, 12.0F, settings), settings), "<svg", row_document("", settings),
      "\xff"};

  auto pictures = reader.draw(documents, DEFAULT_INK_SCALE);
  ASSERT_TRUE(std::holds_alternative<std::vector<DocumentPicture>>(pictures))
      << std::get<ReaderFailure>(pictures).message;
  const auto& got = std::get<std::vector<DocumentPicture>>(pictures);
  ASSERT_EQ(got.size(), 4U);
  // The text's picture: ink in it, at 8 device pixels a point, the element inside it.
  ASSERT_TRUE(got[0].problems.empty()) << got[0].problems.front();
  ASSERT_GT(got[0].raster.width, 0);
  EXPECT_GT(*std::max_element(got[0].raster.coverage.begin(), got[0].raster.coverage.end()), 0.9F);
  EXPECT_EQ(got[0].placement.scale, DEFAULT_INK_SCALE);
  EXPECT_LT(got[0].placement.left, settings.element_x);
  EXPECT_LT(got[0].placement.top, settings.element_y - 12.0F);
  EXPECT_EQ(got[1].problems, std::vector<std::string>{"the browser refused the document"});
  // No text: nothing to cut out, and no problem.
  EXPECT_TRUE(got[2].problems.empty());
  EXPECT_EQ(got[2].raster.width * got[2].raster.height, 0);
  EXPECT_EQ(got[3].problems, std::vector<std::string>{"the document is not valid UTF-8"});

  for (const double scale : {0.0, -1.0, 65.0, std::nan("")}) {
    auto refused = reader.draw(documents, scale);
    ASSERT_TRUE(std::holds_alternative<std::vector<DocumentPicture>>(refused));
    for (const DocumentPicture& picture : std::get<std::vector<DocumentPicture>>(refused)) {
      ASSERT_EQ(picture.problems.size(), 1U) << scale;
      EXPECT_EQ(picture.problems.front().find("the device scale "), 0U) << picture.problems.front();
    }
  }
  // The reader goes on reading after a refused scale.
  auto again = reader.draw(std::span(documents).first(1), DEFAULT_INK_SCALE);
  ASSERT_TRUE(std::holds_alternative<std::vector<DocumentPicture>>(again));
  EXPECT_TRUE(std::get<std::vector<DocumentPicture>>(again).front().problems.empty());
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserPictureTest, ::testing::ValuesIn(testing::browsers()),
                         [](const auto& tested) { return testing::case_name(tested.param); });

}  // namespace
}  // namespace text_export_spike
