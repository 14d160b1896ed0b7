// The browser and the built-in reader on every row of the recorded scene, through the tool's
// round trip: they must agree to 0.05 on every cluster that the embedded font draws.
#include <text_export_spike/chromium_reader.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <string>

#include <reader_test_helpers.hpp>
#include <text_export_audit/audit.hpp>
#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/round_trip.hpp>

namespace text_export_spike {
namespace {

const testing::BrowserCase& chromium() {
  static const testing::BrowserCase found = testing::browser_named("chromium");
  return found;
}

TEST(ChromiumReader, AgreesWithTheBuiltInReaderOnTheRecordedScene) {
  SPIKE_REQUIRE_BROWSER(chromium());
  const ChromiumOptions options;
  auto made = make_chromium_reader(options);
  // The failure text is evaluated only when the assertion fails, so the ReaderFailure alternative
  // is read only when `made` does not hold a reader.
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ChromiumReader>>(made))
      << std::get<ReaderFailure>(made).message;
  // From here the local name hides the function chromium(), and the reference stays valid only as
  // long as `made` keeps the reader.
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
    // Both readers measure these same laid out rows, so one index r stands for the same row in
    // `rows`, `a` and `b`.
    const std::vector<Row> rows = layouter.lay(label, settings.scale, settings.pixels_per_point);
    auto ours = measure_rows(rows, label.size, settings, builtin);
    auto browser = measure_rows(rows, label.size, settings, chromium);
    ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(ours));
    ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(browser))
        << std::get<ReaderFailure>(browser).message;
    const auto& a = std::get<std::vector<RowMeasurement>>(ours);
    const auto& b = std::get<std::vector<RowMeasurement>>(browser);
    // This has to stop the test, because the loop below indexes `b` by the positions of `a`.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t r = 0; r < a.size(); ++r) {
      if (!a[r].problems.empty()) {
        continue;  // nothing to compare (a row of spaces only)
      }
      // The browser draws characters the font lacks from another font, with other advances:
      // every later position of such a row differs by design.
      if (!a[r].missing_characters.empty()) {
        // Left out rows are counted so that the printed summary shows how much of the scene the
        // comparison did not cover.
        ++rows_with_missing_characters;
        continue;
      }
      EXPECT_TRUE(b[r].problems.empty()) << label.text << ": " << b[r].problems.front().message;
      // Clusters are paired by the index of their character, not by position in the list, so the
      // two readers may report them in different orders. If an index occurs twice, emplace keeps
      // the first x.
      std::map<std::size_t, float> browser_x;
      for (const ClusterMeasurement& cluster : b[r].clusters) {
        browser_x.emplace(cluster.char_index, cluster.reader_x);
      }
      for (const ClusterMeasurement& cluster : a[r].clusters) {
        const auto found = browser_x.find(cluster.char_index);
        // The iterator is dereferenced on the next line, so a cluster of the built-in reader
        // without a browser counterpart ends the test here.
        ASSERT_NE(found, browser_x.end()) << label.text << " character " << cluster.char_index;
        const float difference = std::abs(found->second - cluster.reader_x);
        ++clusters_compared;
        // The comparison is strict, so the first of several equal differences keeps its place:
        // 0.01, 0.03, 0.03 leaves `worst` at 0.03 with the second cluster named.
        if (difference > worst) {
          worst = difference;
          worst_where = "\"" + rows[r].text + "\" character " + std::to_string(cluster.char_index) +
                        " (" + std::string(text_of(a[r], cluster)) + ")";
        }
      }
      ++rows_compared;
    }
  }
  // If every row were skipped, `worst` would still be 0 and the limit below would pass without a
  // single comparison.
  EXPECT_GT(rows_compared, 0U);
  // The limit is checked once after all rows, so a failure names the largest difference of the
  // whole scene rather than the first one above 0.05.
  EXPECT_LE(worst, 0.05F) << worst_where;
  std::cout << "rows compared " << rows_compared << ", clusters " << clusters_compared
            << ", rows left out for characters the font lacks " << rows_with_missing_characters
            << "; largest difference " << worst << " at " << worst_where << "\n";
}

// The same through the audit with both readers, as `text-export-audit --reader builtin,chromium`
// measures: every row of the recorded scene, each reader on the same rows.
TEST(ChromiumReader, AuditWithBothReadersAgreesOnTheRecordedScene) {
  SPIKE_REQUIRE_BROWSER(chromium());
  text_export_audit::AuditSettings settings;
  settings.files = {std::string(DRAW_LIST_PATH)};
  // The readers are appended in the order known_readers() yields them, not in the order of the
  // names in the condition.
  for (auto& known : text_export_audit::known_readers()) {
    if (known.name == "builtin" || known.name == "chromium") {
      settings.readers.push_back(std::move(known));
    }
  }
  ASSERT_EQ(settings.readers.size(), 2U);
  // The rows below tell the readers apart by number, 0 for the built-in one and 1 for the browser,
  // so the order is pinned before the audit runs.
  ASSERT_EQ(settings.readers[1].name, "chromium");
  auto audited = text_export_audit::run_audit(settings, {});
  ASSERT_TRUE(std::holds_alternative<text_export_audit::AuditResult>(audited));
  const auto& result = std::get<text_export_audit::AuditResult>(audited);
  // A finished audit can still carry failures of single readers, so holding an AuditResult is not
  // enough.
  EXPECT_TRUE(result.reader_failures.empty()) << result.reader_failures.front();
  ASSERT_EQ(result.readers.size(), 2U);
  EXPECT_EQ(result.readers[1].name, "chromium");
  std::size_t rows_compared = 0;
  float worst = 0.0F;
  std::string worst_where;
  for (const auto& label : result.labels) {
    // A first pass indexes the built-in reader's measurements by row number, so the second can
    // pair them wherever they stand in the list. The pointers refer into label.rows, which must
    // not change while they are used.
    std::map<std::size_t, const RowMeasurement*> builtin_rows;
    for (const auto& row : label.rows) {
      if (row.reader == 0) {
        builtin_rows.emplace(row.row, &row.measurement);
      }
    }
    for (const auto& row : label.rows) {
      const auto found = builtin_rows.find(row.row);
      // The end() test has to come before the two that dereference `found`. Rows of the built-in
      // reader itself are skipped by the first test, and the last two leave out the same kinds of
      // rows as the test above.
      if (row.reader != 1 || found == builtin_rows.end() || !found->second->problems.empty() ||
          !found->second->missing_characters.empty()) {
        continue;
      }
      std::map<std::size_t, float> browser_x;
      for (const ClusterMeasurement& cluster : row.measurement.clusters) {
        browser_x.emplace(cluster.char_index, cluster.reader_x);
      }
      for (const ClusterMeasurement& cluster : found->second->clusters) {
        const auto x = browser_x.find(cluster.char_index);
        ASSERT_NE(x, browser_x.end()) << row.text << " character " << cluster.char_index;
        const float difference = std::abs(x->second - cluster.reader_x);
        if (difference > worst) {
          worst = difference;
          worst_where = "\"" + row.text + "\" character " + std::to_string(cluster.char_index);
        }
      }
      ++rows_compared;
    }
  }
  EXPECT_GT(rows_compared, 0U);
  EXPECT_LE(worst, 0.05F) << worst_where;
}

}  // namespace
}  // namespace text_export_spike
