// The browser and the built-in reader on every row of the recorded scene, through the tool's
// round trip: they must agree to 0.05 on every cluster that the embedded font draws.
#include <text_export_spike/chromium_reader.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/round_trip.hpp>

namespace text_export_spike {
namespace {

TEST(ChromiumReader, AgreesWithTheBuiltInReaderOnTheRecordedScene) {
  const ChromiumOptions options;
  if (!std::filesystem::exists(options.executable)) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string_view(ci) == "true") {
      FAIL() << "chromium is required under CI but " << options.executable << " is missing";
    }
    GTEST_SKIP() << "chromium is not installed (" << options.executable
                 << " is missing); install the Debian package \"chromium\"";
  }
  auto made = make_chromium_reader(options);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ChromiumReader>>(made))
      << std::get<ReaderFailure>(made).message;
  ChromiumReader& chromium = *std::get<std::unique_ptr<ChromiumReader>>(made);
  BuiltinReader builtin;
  const RoundTripSettings settings;
  Layouter layouter(!settings.hinting);
  auto harvest = labels_from(DRAW_LIST_PATH);
  ASSERT_TRUE(std::holds_alternative<std::vector<Label>>(harvest));

  std::size_t rows_compared = 0;
  std::size_t rows_with_missing_characters = 0;
  std::size_t clusters_compared = 0;
  float worst = 0.0F;
  std::string worst_where;
  for (const Label& label : std::get<std::vector<Label>>(harvest)) {
    if (undrawable_size(label.size, settings)) {
      continue;
    }
    const std::vector<Row> rows = layouter.lay(label, settings.scale, settings.pixels_per_point);
    auto ours = measure_rows(rows, label.size, settings, builtin);
    auto browser = measure_rows(rows, label.size, settings, chromium);
    ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(ours));
    ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(browser))
        << std::get<ReaderFailure>(browser).message;
    const auto& a = std::get<std::vector<RowMeasurement>>(ours);
    const auto& b = std::get<std::vector<RowMeasurement>>(browser);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t r = 0; r < a.size(); ++r) {
      if (!a[r].problems.empty()) {
        continue;  // nothing to compare (a row of spaces only)
      }
      // The browser draws characters the font lacks from another font, with other advances:
      // every later position of such a row differs by design.
      if (!a[r].missing_characters.empty()) {
        ++rows_with_missing_characters;
        continue;
      }
      EXPECT_TRUE(b[r].problems.empty()) << label.text << ": " << b[r].problems.front().message;
      std::map<std::size_t, float> browser_x;
      for (const ClusterMeasurement& cluster : b[r].clusters) {
        browser_x.emplace(cluster.char_index, cluster.reader_x);
      }
      for (const ClusterMeasurement& cluster : a[r].clusters) {
        const auto found = browser_x.find(cluster.char_index);
        ASSERT_NE(found, browser_x.end()) << label.text << " character " << cluster.char_index;
        const float difference = std::abs(found->second - cluster.reader_x);
        ++clusters_compared;
        if (difference > worst) {
          worst = difference;
          worst_where = "\"" + rows[r].text + "\" character " + std::to_string(cluster.char_index) +
                        " (" + cluster.text + ")";
        }
      }
      ++rows_compared;
    }
  }
  EXPECT_GT(rows_compared, 0U);
  EXPECT_LE(worst, 0.05F) << worst_where;
  std::cout << "rows compared " << rows_compared << ", clusters " << clusters_compared
            << ", rows left out for characters the font lacks " << rows_with_missing_characters
            << "; largest difference " << worst << " at " << worst_where << "\n";
}

}  // namespace
}  // namespace text_export_spike
