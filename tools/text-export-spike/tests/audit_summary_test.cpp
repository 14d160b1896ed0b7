/*
 * Checks how audit results are condensed into figures and written out. Results are built by hand
 * instead of by running an audit, so each expected number can be worked out from the deviations
 * given. label_with makes labels of one row, the tests put these into an AuditResult, and
 * summarize turns that into counts, percentiles, histogram and verdict. The last test passes both
 * the result and its summary on to the JSON and JUnit writers, so the two must belong together.
 */
#include <text_export_audit/reports.hpp>
#include <text_export_audit/summary.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace text_export_audit {
namespace {

using text_export_spike::ClusterMeasurement;
using text_export_spike::ExportForm;

TEST(Distribution, NearestRankPercentiles) {
  struct Case {
    std::vector<float> values;
    Distribution expected;
  };
  // Filled from 100 down to 1, so the percentiles come out right only if the values are put in
  // order first.
  std::vector<float> hundred;
  for (int i = 100; i >= 1; --i) {
    hundred.push_back(static_cast<float>(i));
  }
  // Nearest rank picks a value that is present and never interpolates: for four values the median
  // is rank ceil(0.5 * 4) = 2, giving 2 and not 2.5, and p95 is rank ceil(3.8) = 4, giving 4. No
  // values give zeros throughout.
  const std::vector<Case> cases{
      {{}, {0, 0, 0, 0, 0}},
      {{0.5F}, {1, 0.5F, 0.5F, 0.5F, 0.5F}},
      {{3, 1, 2}, {3, 2, 3, 3, 3}},
      {{4, 1, 3, 2}, {4, 2, 4, 4, 4}},
      {hundred, {100, 50, 95, 99, 100}},
  };
  for (Case c : cases) {
    const Distribution got = distribution_of(c.values);
    EXPECT_EQ(got.count, c.expected.count);
    EXPECT_EQ(got.median, c.expected.median);
    EXPECT_EQ(got.p95, c.expected.p95);
    EXPECT_EQ(got.p99, c.expected.p99);
    EXPECT_EQ(got.max, c.expected.max);
  }
}

// A label of one row whose clusters deviate by `deviations`; `missing` marks the last one as a
// character the font lacks.
LabelResult label_with(std::string text, std::vector<float> deviations, bool missing = false) {
  LabelResult label;
  label.label.label = text_export_spike::Label{text, 10.0F, std::nullopt};
  label.label.origin = text_export_spike::DrawListOrigin{"f.json", 0};
  RowResult row;
  row.text = text;
  for (std::size_t i = 0; i < deviations.size(); ++i) {
    // The deviation is set directly and does not follow from the two zero positions before it.
    row.measurement.clusters.push_back(ClusterMeasurement{i, "a", 0, 0, deviations[i], false});
  }
  // Needs at least one deviation, because back() on an empty vector is undefined.
  if (missing) {
    row.measurement.clusters.back().missing_glyph = true;
    row.measurement.missing_characters.push_back(U'\u2300');
  }
  label.rows.push_back(row);
  return label;
}

TEST(Summary, FiguresThresholdAndWorstRows) {
  AuditSettings settings;
  settings.readers = {known_readers().front()};  // the built-in reader
  AuditResult result;
  result.readers = {{"builtin", "0"}};
  result.labels.push_back(label_with("one", {0.0F, 0.02F}));
  // The missing character's 9 points are no deviation.
  result.labels.push_back(label_with("two", {0.5F, 0.0005F, 9.0F}, true));
  result.labels.push_back(label_with("three", {0.5F}));
  LabelResult skipped;
  skipped.skipped = "font size inf is not finite";
  result.labels.push_back(skipped);
  // No deviations still gives one row, so rows[0] exists; its problem gets it listed as skipped
  // with a row number, unlike the label above, which has no rows.
  LabelResult refused = label_with("four", {});
  refused.rows[0].measurement.problems.push_back(
      {text_export_spike::RowProblemKind::NoTextNode, "the document has no text node"});
  result.labels.push_back(refused);

  const Summary summary = summarize(result, settings, 2, 0.25F);
  EXPECT_EQ(summary.labels, 5u);
  EXPECT_EQ(summary.rows, 3u);
  EXPECT_EQ(summary.clusters, 6u);
  ASSERT_EQ(summary.skipped.size(), 2u);
  EXPECT_EQ(summary.skipped[0].label, 3u);
  EXPECT_FALSE(summary.skipped[0].row.has_value());
  EXPECT_EQ(summary.skipped[1].label, 4u);
  EXPECT_EQ(summary.skipped[1].row, 0u);
  EXPECT_EQ(summary.skipped[1].reason, "the document has no text node");
  EXPECT_EQ(summary.deviation.count, 5u);
  EXPECT_EQ(summary.deviation.max, 0.5F);
  // In order the five deviations are 0, 0.0005, 0.02, 0.5 and 0.5, so rank 3 is the median.
  EXPECT_EQ(summary.deviation.median, 0.02F);
  ASSERT_EQ(summary.missing.size(), 1u);
  EXPECT_EQ(summary.missing[0].character, U'\u2300');
  EXPECT_EQ(summary.missing[0].occurrences, 1u);
  // Equal rows keep their order; only the top two are listed.
  ASSERT_EQ(summary.worst.size(), 2u);
  EXPECT_EQ(summary.worst[0].label, 1u);
  EXPECT_EQ(summary.worst[1].label, 2u);
  EXPECT_FALSE(summary.passed);
  EXPECT_EQ(summary.smallest_passing_threshold, 0.5F);
  // The bound is inclusive: a largest deviation of exactly 0.5 passes at 0.5. Without a threshold
  // nothing can be exceeded.
  EXPECT_TRUE(summarize(result, settings, 2, 0.5F).passed);
  EXPECT_TRUE(summarize(result, settings, 2, std::nullopt).passed);

  std::size_t binned = 0;
  for (const HistogramBin& bin : summary.histogram) {
    binned += bin.count;
  }
  EXPECT_EQ(binned, 5u);
  EXPECT_EQ(summary.histogram[0].count, 2u);  // 0 and 0.0005
  EXPECT_EQ(summary.histogram[1].count, 0u);
  EXPECT_EQ(summary.histogram[2].count, 1u);  // 0.02
  EXPECT_EQ(summary.histogram[6].count, 2u);  // 0.5 twice
  // A bin includes its lower edge, which is why both deviations of 0.5 are counted here and not
  // one bin below.
  EXPECT_EQ(summary.histogram[6].lower, 0.5F);
  EXPECT_EQ(summary.histogram[7].upper, std::nullopt);
}

TEST(Reports, NumbersAndCodePoints) {
  EXPECT_EQ(number_text(0.1F), "0.1");
  // This value is exactly 53/512, so all nine decimals must survive, while 0.1F must not show its
  // binary rounding error.
  EXPECT_EQ(number_text(0.103515625F), "0.103515625");
  EXPECT_EQ(number_text(0.11533356F), "0.11533356");
  EXPECT_EQ(number_text(3000.0F), "3000");
  EXPECT_EQ(number_text(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(number_text(std::numeric_limits<float>::quiet_NaN()), "nan");
  EXPECT_EQ(code_point_text(U'\u2300'), "U+2300");
  EXPECT_EQ(code_point_text(U'\U0001F469'), "U+1F469");
}

TEST(Reports, JsonAndJunitEscapeWhatLabelsHold) {
  AuditSettings settings;
  settings.readers = {known_readers().front()};  // the built-in reader
  AuditResult result;
  result.readers = {{"builtin", "0"}};
  result.labels.push_back(label_with("say \"hi\" <&> \x07 \\", {0.25F}));
  const Summary summary = summarize(result, settings, 10, 0.1F);
  const std::string json = json_report(result, summary, settings, "9");
  EXPECT_NE(json.find(R"("text":"say \"hi\" <&> \u0007 \\")"), std::string::npos) << json;
  const std::string junit = junit_report(result, summary, settings);
  // XML 1.0 cannot hold U+0007 even as a character reference, so the replacement character stands
  // in for it; JSON can escape it.
  EXPECT_NE(junit.find("say &quot;hi&quot; &lt;&amp;&gt; \uFFFD \\"), std::string::npos) << junit;
  EXPECT_NE(junit.find("<failure message=\"deviation 0.25 pt is above the threshold of 0.1 pt\"/>"),
            std::string::npos)
      << junit;
}

}  // namespace
}  // namespace text_export_audit
