// Chromium's own pixels of the recorded scene's rows, measured by their ink, against the
// positions its DOM reports: Chromium paints glyphs where its layout puts them, so the two agree
// to the DOM's own rounding on every cluster the embedded font draws, and every baseline sits
// where the document puts it.
#include <text_export_spike/chromium_reader.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <korvane_paint/font.hpp>
#include <reader_test_helpers.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/row_ink.hpp>

namespace text_export_spike {
namespace {

using ink_measure::InkStatus;

// The lookup runs on the first call and its result is kept for later ones.
const testing::BrowserCase& chromium() {
  static const testing::BrowserCase found = testing::browser_named("chromium");
  return found;
}

// Returns null after recording the failure, since a fatal gtest assertion cannot be used in a
// function that returns a value. The caller has to check for null.
std::unique_ptr<ChromiumReader> start_chromium() {
  auto made = make_chromium_reader(ChromiumOptions());
  if (auto* failure = std::get_if<ReaderFailure>(&made)) {
    ADD_FAILURE() << failure->message;
    return nullptr;
  }
  return std::get<std::unique_ptr<ChromiumReader>>(std::move(made));
}

// Has one browser measure the same rows twice, once through the DOM and once from painted pixels,
// then pairs the results by row index and by each cluster's character index.
TEST(ChromiumInk, AgreesWithTheDomOnTheRecordedScene) {
  SPIKE_REQUIRE_BROWSER(chromium());
  // From here on this variable hides the function of the same name, so the browser check has to
  // come before it.
  auto chromium = start_chromium();
  ASSERT_NE(chromium, nullptr);
  auto measurer = std::get<ink_measure::InkMeasurer>(
      ink_measure::InkMeasurer::make(korvane_paint::ROBOTO, BROWSER_INK_MODEL));
  const RoundTripSettings settings;
  Layouter layouter(!settings.hinting);
  auto harvest = labels_from(DRAW_LIST_PATH);
  ASSERT_TRUE(std::holds_alternative<std::vector<Label>>(harvest));
  std::vector<std::vector<Row>> laid_out;
  // These entries point at rows held in laid_out, which must stay alive and unchanged until the
  // comparison ends.
  std::vector<RowToMeasure> rows;
  for (const Label& label : std::get<std::vector<Label>>(harvest)) {
    if (!undrawable_size(label.size, settings)) {
      laid_out.push_back(layouter.lay(label, settings.scale, settings.pixels_per_point));
    }
  }
  // Counts only the labels that were laid out, so this loop must skip by the same test as the one
  // above. With A, an undrawable B, and C, laid_out holds A at 0 and C at 1; skipping B without
  // counting it leads C to index 1.
  std::size_t label_index = 0;
  for (const Label& label : std::get<std::vector<Label>>(harvest)) {
    if (undrawable_size(label.size, settings)) {
      continue;
    }
    for (const Row& row : laid_out[label_index]) {
      rows.push_back(RowToMeasure{&row, label.size, settings.export_form});
    }
    ++label_index;
  }
  ASSERT_FALSE(rows.empty());

  auto dom = measure_batch(rows, settings, *chromium);
  // The streamed message is evaluated only when the assertion fails, which is when the variant
  // holds the failure.
  ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(dom))
      << std::get<ReaderFailure>(dom).message;
  auto ink = measure_ink(rows, settings, *chromium, measurer, DEFAULT_INK_SCALE);
  ASSERT_TRUE(std::holds_alternative<std::vector<RowInk>>(ink))
      << std::get<ReaderFailure>(ink).message;
  const auto& readings = std::get<std::vector<RowMeasurement>>(dom);
  const auto& inks = std::get<std::vector<RowInk>>(ink);
  ASSERT_EQ(inks.size(), rows.size());

  std::size_t rows_compared = 0;
  std::size_t clusters_compared = 0;
  std::size_t rows_with_missing_characters = 0;
  float worst_x = 0.0F;
  float worst_y = 0.0F;
  double lowest_score = 1.0;
  std::string worst_x_where;
  std::string worst_y_where;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string& text = rows[r].row->text;
    if (!readings[r].problems.empty()) {
      continue;  // nothing to compare (a row of spaces only)
    }
    if (!readings[r].missing_characters.empty()) {
      ++rows_with_missing_characters;  // drawn in part from another font, by design
      continue;
    }
    EXPECT_TRUE(inks[r].problems.empty()) << text << ": " << inks[r].problems.front();
    // If two clusters shared a character index, emplace would keep the first.
    std::map<std::size_t, float> dom_x;
    for (const ClusterMeasurement& cluster : readings[r].clusters) {
      dom_x.emplace(cluster.char_index, cluster.reader_x);
    }
    for (const ClusterInkPosition& cluster : inks[r].clusters) {
      // A cluster found in the ink but not in the DOM ends the test, as there is no position to
      // compare it with.
      const auto found = dom_x.find(cluster.char_index);
      ASSERT_NE(found, dom_x.end()) << text << " character " << cluster.char_index;
      // Ink past the document's right edge is not drawn; a glyph at its edge is cut.
      if (cluster.status == InkStatus::NoInkExpected ||
          settings.element_x + found->second + rows[r].font_size > settings.document_width) {
        // The font size serves as an allowance for the glyph's width: with an element at 10, a
        // cluster at 180 and size 14, the sum of 204 would be skipped in a document 200 wide.
        continue;
      }
      const std::string where = "\"" + text + "\" character " + std::to_string(cluster.char_index);
      EXPECT_EQ(cluster.status, InkStatus::Measured) << where << " scores " << cluster.score;
      const float dx = std::abs(cluster.x - found->second);
      // The baseline is compared with zero, with nothing subtracted, unlike x, which is held
      // against the DOM's value.
      const float dy = std::abs(cluster.baseline);
      ++clusters_compared;
      lowest_score = std::min(lowest_score, cluster.score);
      // A strict comparison keeps the first cluster that reached the largest distance; the place
      // stays empty if no distance exceeds zero.
      if (dx > worst_x) {
        worst_x = dx;
        worst_x_where = where;
      }
      if (dy > worst_y) {
        worst_y = dy;
        worst_y_where = where;
      }
    }
    ++rows_compared;
  }
  // Without this, a run that skipped every row would pass, since both worst distances would still
  // be zero.
  EXPECT_GT(rows_compared, 0U);
  // The limit lies just above 1/64, or 0.015625, the step to which the browser quantizes
  // positions, leaving about 0.004 for the ink measurement itself.
  EXPECT_LE(worst_x, 0.02F) << worst_x_where;
  EXPECT_LE(worst_y, 0.02F) << worst_y_where;
  std::cout << "at " << DEFAULT_INK_SCALE << " device pixels a point: rows compared "
            << rows_compared << ", clusters " << clusters_compared
            << ", rows left out for characters the font lacks " << rows_with_missing_characters
            << "; ink x against the DOM at most " << worst_x << " pt (" << worst_x_where
            << "), baseline at most " << worst_y << " pt (" << worst_y_where << "), lowest score "
            << lowest_score << "\n";
}

}  // namespace
}  // namespace text_export_spike
