/*
 * Checks how audit rows become figures, pass or fail outcomes and report text, using results built
 * in memory. row_of makes one reader's row, label_with gathers rows into a label, and verdict_of
 * hands the finished AuditResult with matching settings to build_verdict. The resulting Verdict is
 * then inspected directly or rendered as text, JSON or JUnit. Readers are tied together by
 * position: a row's reader number, the result's reader list and the names given to settings_of
 * must keep the same order. Percentiles, threshold parsing and number formatting are tested on
 * their own, without a verdict.
 */
#include <text_export_audit/reports.hpp>
#include <text_export_audit/verdict.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <text_export_spike/text_sink.hpp>

#include "placed_clusters.hpp"

namespace text_export_audit {
namespace {

using text_export_spike::ExportForm;
using text_export_spike::RowProblemKind;

// A percentile here is a value from the input, never an interpolation: the rank is the fraction
// times the count, rounded up. For {4, 1, 3, 2} the median has rank 2, so it is 2 and not 2.5,
// while 0.95 * 4 = 3.8 rounds up to rank 4. An empty input gives zeros throughout.
TEST(Distribution, NearestRankPercentiles) {
  struct Case {
    std::vector<float> values;
    Distribution expected;
  };
  std::vector<float> hundred;
  // Filled from 100 down to 1, so a result that relied on the input order would be wrong. The
  // values equal their ranks, which makes the expected percentiles 50, 95 and 99.
  for (int i = 100; i >= 1; --i) {
    hundred.push_back(static_cast<float>(i));
  }
  const std::vector<Case> cases{
      {{}, {0, 0, 0, 0, 0}},
      {{0.5F}, {1, 0.5F, 0.5F, 0.5F, 0.5F}},
      {{3, 1, 2}, {3, 2, 3, 3, 3}},
      {{4, 1, 3, 2}, {4, 2, 4, 4, 4}},
      {hundred, {100, 50, 95, 99, 100}},
  };
  // Each case is copied because distribution_of reorders the vector it is given, and the cases
  // themselves are const.
  for (Case c : cases) {
    const Distribution got = distribution_of(c.values);
    EXPECT_EQ(got.count, c.expected.count);
    EXPECT_EQ(got.median, c.expected.median);
    EXPECT_EQ(got.p95, c.expected.p95);
    EXPECT_EQ(got.p99, c.expected.p99);
    EXPECT_EQ(got.max, c.expected.max);
  }
  // A NaN deviation is the largest of all, whatever its place.
  std::vector<float> with_nan{0.5F, std::nanf(""), 0.25F};
  EXPECT_TRUE(std::isnan(distribution_of(with_nan).max));
  // The smallest value has moved from the last place to the first: the call rearranges the
  // caller's vector, so a caller that needs the original order has to keep a copy.
  EXPECT_EQ(with_nan[0], 0.25F);
}

// Selecting the ranks one after another must give what a full sort gives, ties and NaNs among
// the values included, at every size.
TEST(Distribution, EqualsTheFullySortedNearestRanks) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // The sizes lie on both sides of the points where a rank moves off the last element. At 19
  // values the 0.95 rank is 19, the last one; at 20 it is still 19, now the last but one. The same
  // happens to the 0.99 rank between 99 and 100.
  for (const std::size_t size : {1U, 2U, 3U, 19U, 20U, 21U, 99U, 100U, 101U, 1000U, 4099U}) {
    std::vector<float> values(size);
    for (float& value : values) {
      // About one value in 23 becomes a NaN, and the rest fall on just seven steps from 0 to 0.75,
      // so the larger sizes are full of ties.
      const unsigned drawn = random() % 23;
      value = drawn == 0 ? std::nanf("") : static_cast<float>(drawn % 7) * 0.125F;
    }
    // The copy has to be taken before distribution_of runs, since that call reorders values.
    std::vector<float> sorted = values;
    // A plain a < b is false both ways for a NaN, which breaks the ordering std::sort requires.
    // This comparison puts a NaN after every number and treats two NaNs as equal, so NaNs gather
    // at the end.
    std::sort(sorted.begin(), sorted.end(),
              [](float a, float b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    // The reference for a rank: with 21 values, 0.95 gives 19.95, rounded up to rank 20, which is
    // index 19. The lower limit of 1 keeps the subtraction from wrapping below zero.
    const auto at = [&](double fraction) {
      const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(size)));
      return sorted[std::max<std::size_t>(rank, 1) - 1];
    };
    const Distribution got = distribution_of(values);
    // A NaN is unequal to itself, so a plain equality check would fail just where both sides
    // rightly give one.
    const auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    EXPECT_EQ(got.count, size);
    EXPECT_TRUE(same(got.median, at(0.5))) << size;
    EXPECT_TRUE(same(got.p95, at(0.95))) << size;
    EXPECT_TRUE(same(got.p99, at(0.99))) << size;
    EXPECT_TRUE(same(got.max, sorted.back())) << size;
  }
}

// Each deviation becomes one cluster, in the order given. An empty list leaves a row without
// clusters, which the verdict treats as nothing to compare and not as a deviation of 0.
RowResult row_of(std::size_t reader, std::vector<float> deviations,
                 ExportForm form = ExportForm::TextLength) {
  RowResult row;
  row.text = "row";
  row.form = form;
  row.reader = reader;
  for (std::size_t i = 0; i < deviations.size(); ++i) {
    text_export_test::add_clusters(row.measurement, {{i, "a", 0, 0, deviations[i]}});
  }
  return row;
}

// A label of one row per reader, the clusters of reader k deviating by `deviations[k]`;
// `missing` marks the last cluster of each as a character the font lacks.
LabelResult label_with(std::string text, std::vector<std::vector<float>> deviations,
                       bool missing = false) {
  // An empty outer list gives a label without rows, to which a test can add its own. Each label
  // gets the same origin, operation 0 of f.json, which the report tests then look for.
  LabelResult label;
  label.label.label = text_export_spike::Label{text, 10.0F, std::nullopt};
  label.label.origin = text_export_spike::DrawListOrigin{"f.json", 0};
  for (std::size_t k = 0; k < deviations.size(); ++k) {
    RowResult row = row_of(k, deviations[k]);
    row.text = text;
    // Marking uses the last cluster, so with missing set each reader needs at least one deviation;
    // back() on an empty vector is undefined. The character is also recorded on the row, as the
    // verdict's list of missing characters is checked separately from the left-out count.
    if (missing) {
      row.measurement.clusters.back().missing_glyph = true;
      row.measurement.missing_characters.push_back(U'\u2300');
    }
    label.rows.push_back(row);
  }
  return label;
}

// The position of a name becomes the reader number that rows refer to, so names must be listed in
// the same order as in the result. The order of the forms likewise fixes their indices in a
// comparison.
AuditSettings settings_of(std::vector<std::string> readers,
                          std::vector<ExportForm> forms = {ExportForm::TextLength}) {
  AuditSettings settings;
  for (std::string& name : readers) {
    settings.readers.push_back(KnownReader{std::move(name), {}, false});
  }
  settings.forms = std::move(forms);
  return settings;
}

// The result is taken by value, so one test can judge the same result under several thresholds.
// The default threshold sets no bound at all, which differs from a bound of 0.
Verdict verdict_of(AuditResult result, const AuditSettings& settings, Threshold threshold = {},
                   std::size_t top = 10) {
  return build_verdict(std::move(result), settings, std::move(threshold), top, {"9", "", ""});
}

// Five clusters count: 0, 0.02, 0.5, 0.0005 and 0.5. Sorted, the third of them is 0.02, hence the
// median. The skipped label brings no row and the refused one brings a row without figures, so
// five labels give four rows.
TEST(Verdict, FiguresThresholdAndWorstRows) {
  const AuditSettings settings = settings_of({"builtin"});
  AuditResult result;
  result.readers = {{"builtin", "0"}};
  result.labels.push_back(label_with("one", {{0.0F, 0.02F}}));
  // The missing character's 9 points are no deviation.
  result.labels.push_back(label_with("two", {{0.5F, 0.0005F, 9.0F}}, true));
  result.labels.push_back(label_with("three", {{0.5F}}));
  LabelResult skipped;
  skipped.skipped = "font size inf is not finite";
  result.labels.push_back(skipped);
  LabelResult refused = label_with("four", {{}});
  refused.rows[0].measurement.problems.push_back(
      {RowProblemKind::NoTextNode, "the document has no text node"});
  result.labels.push_back(refused);

  // The bound of 0.25 lies between 0.02 and 0.5, so the cell must fail. The last argument limits
  // the list of worst rows to two.
  const Verdict verdict = verdict_of(result, settings, Threshold{0.25F, {}}, 2);
  EXPECT_EQ(verdict.labels.size(), 5u);
  EXPECT_EQ(verdict.rows, 4u);
  EXPECT_EQ(verdict.skipped_labels, 1u);
  ASSERT_EQ(verdict.cells.size(), 1u);
  const Cell& cell = verdict.cells[0];
  EXPECT_EQ(cell.compared, 5u);
  EXPECT_EQ(cell.left_out, 1u);
  // The counts are indexed by RowStatus: three rows were measured and one was skipped. The label
  // skipped as a whole adds nothing here, as it has no row.
  EXPECT_EQ(cell.rows, (StatusCounts{3, 0, 0, 0, 1}));
  ASSERT_TRUE(cell.deviation);
  EXPECT_EQ(cell.deviation->max, 0.5F);
  EXPECT_EQ(cell.deviation->median, 0.02F);
  EXPECT_EQ(cell.passed, false);
  EXPECT_EQ(verdict.labels[4].rows[0].status, RowStatus::Skipped);
  EXPECT_EQ(verdict.labels[4].rows[0].reason, "the document has no text node");
  EXPECT_FALSE(verdict.labels[4].rows[0].deviation);
  EXPECT_FALSE(verdict.labels[4].deviation);
  ASSERT_EQ(verdict.missing.size(), 1u);
  EXPECT_EQ(verdict.missing[0].character, U'\u2300');
  EXPECT_EQ(verdict.missing[0].rows, 1u);
  // Equal rows keep their order; only the top two are listed.
  ASSERT_EQ(verdict.worst.size(), 2u);
  // Labels 1 and 2 tie at 0.5, so the earlier one comes first, and label 0 with 0.02 no longer
  // fits. The entries are indices into verdict.labels, not copies of the rows.
  EXPECT_EQ(verdict.worst[0].label, 1u);
  EXPECT_EQ(verdict.worst[1].label, 2u);
  EXPECT_EQ(verdict.outcome, Outcome::Exceeded);
  // The smallest threshold that passes is the largest deviation itself. A bound is therefore
  // inclusive, which the next check confirms by passing the same result at exactly 0.5.
  EXPECT_EQ(verdict.smallest_passing_threshold, 0.5F);
  EXPECT_EQ(verdict_of(result, settings, Threshold{0.5F, {}}).outcome, Outcome::Passed);
  // Without a bound, measured rows pass whatever their deviation.
  EXPECT_EQ(verdict_of(result, settings).outcome, Outcome::Passed);

  // Adding up the bins shows that every compared cluster is binned once and that the missing
  // character's 9 is in none of them.
  std::size_t binned = 0;
  for (const HistogramBin& bin : verdict.histogram) {
    binned += bin.count;
  }
  EXPECT_EQ(binned, 5u);
  EXPECT_EQ(verdict.histogram[0].count, 2u);  // 0 and 0.0005
  EXPECT_EQ(verdict.histogram[1].count, 0u);
  EXPECT_EQ(verdict.histogram[2].count, 1u);  // 0.02
  EXPECT_EQ(verdict.histogram[6].count, 2u);  // 0.5 twice
  // A value equal to a bin's lower edge belongs to that bin, which is why both 0.5 values are
  // counted here. The next bin has no upper edge, so large deviations still have a place.
  EXPECT_EQ(verdict.histogram[6].lower, 0.5F);
  EXPECT_EQ(verdict.histogram[7].upper, std::nullopt);
}

// Several rows carry clusters that would count as a deviation of 0 if their problem were ignored.
// Each row is judged alone in its own verdict, so the cell and the outcome show the effect of that
// one row.
TEST(Verdict, EveryRowHasOneStatusAndOnlyAMeasuredRowADeviation) {
  struct Case {
    const char* what;
    RowResult row;
    RowStatus status;
    std::string reason;
  };
  RowResult failed = row_of(0, {});
  failed.reader_failure = "gone";
  RowResult not_matched = row_of(0, {0.0F});
  not_matched.measurement.problems = {
      {RowProblemKind::NotMatched, "laid out 11 characters of a text of 13"}};
  // Two problems are recorded, but the reason must quote just the first: text that cannot be
  // exported takes precedence over a failed match, and the row counts as skipped.
  RowResult not_exportable = row_of(0, {});
  not_exportable.measurement.problems = {
      {RowProblemKind::NotExportable, "U+0007 cannot be written in XML 1.0"},
      {RowProblemKind::NotMatched, "unused"}};
  // Problems that both lead to a skip are joined with a semicolon, in the order recorded. The
  // cluster at 0 must not turn the refusal into a perfect match.
  RowResult refused = row_of(0, {0.0F});
  refused.measurement.problems = {{RowProblemKind::Reader, "refused"},
                                  {RowProblemKind::FontNotUsed, "another font"}};
  RowResult all_missing = row_of(0, {3.0F, 4.0F});
  for (auto& cluster : all_missing.measurement.clusters) {
    cluster.missing_glyph = true;
  }
  // U+0627 occurs twice, yet the reason names it once: characters are listed without repeats, in
  // order of first appearance.
  all_missing.measurement.missing_characters = U"\u0627\u0644\u0627";
  RowResult not_placed = row_of(0, {1.0F});
  // Left out without a missing glyph, so the reason has no character to name and ends after its
  // first part.
  not_placed.measurement.clusters[0].left_out = true;
  const std::vector<Case> cases{
      {"measured", row_of(0, {0.25F, 0.125F}), RowStatus::Measured, ""},
      {"reader failed", failed, RowStatus::ReaderFailed, "the reader failed: gone"},
      {"not matched", not_matched, RowStatus::NotMatched, "laid out 11 characters of a text of 13"},
      {"not exportable", not_exportable, RowStatus::Skipped, "U+0007 cannot be written in XML 1.0"},
      {"refused", refused, RowStatus::Skipped, "refused; another font"},
      {"every cluster missing", all_missing, RowStatus::NothingToCompare,
       "every cluster was left out: the font lacks U+0627, U+0644"},
      {"every cluster left out", not_placed, RowStatus::NothingToCompare,
       "every cluster was left out"},
      {"no cluster", row_of(0, {}), RowStatus::NothingToCompare, "the reader placed no cluster"},
  };
  for (const Case& c : cases) {
    AuditResult result;
    result.readers = {{"builtin", "0"}};
    LabelResult label = label_with("t", {});
    label.rows.push_back(c.row);
    result.labels.push_back(label);
    // With a bound of 0, a row wrongly taken as a deviation of 0 would pass, so a mistake of that
    // kind shows up in the outcome.
    const Verdict verdict = verdict_of(result, settings_of({"builtin"}), Threshold{0.0F, {}});
    const RowVerdict& row = verdict.labels[0].rows[0];
    EXPECT_EQ(row.status, c.status) << c.what;
    EXPECT_EQ(row.reason, c.reason) << c.what;
    EXPECT_EQ(row.deviation.has_value(), c.status == RowStatus::Measured) << c.what;
    // The status value serves as the index into the counts, so the order of RowStatus and the
    // layout of StatusCounts have to stay in step.
    EXPECT_EQ(verdict.cells[0].rows[static_cast<std::size_t>(c.status)], 1u) << c.what;
    // Nothing measured is never a pass, and never a deviation of 0.
    if (c.status != RowStatus::Measured) {
      EXPECT_EQ(verdict.outcome, Outcome::NothingCompared) << c.what;
      EXPECT_FALSE(verdict.cells[0].deviation) << c.what;
      EXPECT_FALSE(verdict.cells[0].passed) << c.what;
      EXPECT_FALSE(verdict.smallest_passing_threshold) << c.what;
      EXPECT_EQ(json_report(verdict).find("\"deviation\":0,"), std::string::npos) << c.what;
    } else {
      // A row's deviation is the largest of its clusters: 0.25 out of 0.25 and 0.125.
      EXPECT_EQ(row.deviation, 0.25F);
      EXPECT_EQ(verdict.outcome, Outcome::Exceeded);
    }
  }
}

// Three readers and two forms, the worst row of all from the last reader in the second form.
AuditResult three_readers() {
  // The first label holds rows 0 to 2 in the first form and 3 to 5 in the second; its last row
  // deviates by 2.5. The second label has rows in the first form only, so the cells of the two
  // forms cover different numbers of labels.
  AuditResult result;
  result.readers = {{"builtin", "0"}, {"chromium", "1"}, {"firefox", "2"}};
  LabelResult label = label_with("Acceleration limits", {{0.1F}, {0.11F}, {0.147F}});
  for (std::size_t k = 0; k < 3; ++k) {
    label.rows.push_back(row_of(k, {k == 2 ? 2.5F : 0.0F}, ExportForm::XList));
  }
  result.labels.push_back(label);
  result.labels.push_back(label_with("Other", {{0.05F}, {0.05F}, {0.05F}}));
  return result;
}

// Two forms and three readers give six cells. At 0.12 the first form passes for builtin (0.1) and
// chromium (0.11) but fails for firefox (0.147), and the 2.5 in the second form fails as well. A
// verdict that looked only at the first form or the first reader would miss the worst row.
TEST(Verdict, TheThresholdAndTheWorstRowsCoverEveryFormAndReader) {
  const AuditSettings settings =
      settings_of({"builtin", "chromium", "firefox"}, {ExportForm::TextLength, ExportForm::XList});
  const Verdict verdict = verdict_of(three_readers(), settings, Threshold{0.12F, {}});
  ASSERT_EQ(verdict.cells.size(), 6u);
  const Cell& x_list_firefox = verdict.cell(ExportForm::XList, 2);
  EXPECT_EQ(x_list_firefox.form, ExportForm::XList);
  EXPECT_EQ(x_list_firefox.reader, 2u);
  EXPECT_EQ(x_list_firefox.deviation->max, 2.5F);
  EXPECT_EQ(x_list_firefox.passed, false);
  // The cell names its own worst row, whatever the other cells hold.
  ASSERT_TRUE(x_list_firefox.worst);
  // A cell stores where its worst row is, as a label and a row within it, and verdict.row resolves
  // that position.
  EXPECT_EQ(verdict.row(*x_list_firefox.worst).form, ExportForm::XList);
  EXPECT_EQ(verdict.row(*x_list_firefox.worst).reader, 2u);
  const Cell& text_length_chromium = verdict.cell(ExportForm::TextLength, 1);
  ASSERT_TRUE(text_length_chromium.worst);
  EXPECT_EQ(verdict.row(*text_length_chromium.worst).deviation, 0.11F);
  // Chromium has 0.11 in label 0 and 0.05 in label 1, so the position must point to the first
  // label.
  EXPECT_EQ(text_length_chromium.worst->label, 0u);
  EXPECT_EQ(verdict.cell(ExportForm::TextLength, 2).passed, false);
  EXPECT_EQ(verdict.cell(ExportForm::TextLength, 1).passed, true);
  // This figure covers all cells together: 0.147 would satisfy the first form, but 2.5 is needed
  // for the second.
  EXPECT_EQ(verdict.smallest_passing_threshold, 2.5F);
  ASSERT_FALSE(verdict.worst.empty());
  const RowVerdict& worst = verdict.labels[verdict.worst[0].label].rows[verdict.worst[0].row];
  EXPECT_EQ(worst.form, ExportForm::XList);
  EXPECT_EQ(worst.reader, 2u);
  EXPECT_EQ(verdict.labels[1].origins.size(), 1u);
  // Every pair in every form.
  EXPECT_EQ(verdict.pairs.size(), 6u);

  // A reader's own bound replaces the common one for that reader only.
  const Verdict own = verdict_of(three_readers(), settings, Threshold{0.12F, {{"firefox", 3.0F}}});
  // The bound of 3 covers both firefox figures, 0.147 and 2.5, while the others stay within 0.12,
  // so the whole run passes.
  EXPECT_EQ(own.cell(ExportForm::XList, 2).bound, 3.0F);
  EXPECT_EQ(own.cell(ExportForm::XList, 2).passed, true);
  EXPECT_EQ(own.cell(ExportForm::XList, 0).bound, 0.12F);
  EXPECT_EQ(own.outcome, Outcome::Passed);
  const Verdict only_firefox =
      verdict_of(three_readers(), settings, Threshold{{}, {{"firefox", 1.0F}}});
  // When only one reader has a bound, the cells of the others have none and cannot fail. The
  // outcome still depends on firefox, whose 2.5 is above 1.
  EXPECT_FALSE(only_firefox.cell(ExportForm::TextLength, 0).bound);
  EXPECT_EQ(only_firefox.outcome, Outcome::Exceeded);
}

// A value is either a number for all readers or a name, an equals sign and a number, in whatever
// order they are given. Zero is a valid bound; negative or infinite numbers, trailing characters
// and an empty number are refused. A bound given twice is an error, so neither value silently
// wins.
TEST(Verdict, ThresholdValues) {
  const std::vector<std::string> readers{"builtin", "firefox"};
  struct Case {
    std::vector<std::string> values;
    std::optional<float> all;
    std::vector<std::pair<std::string, float>> own;
    std::string error;
  };
  const std::vector<Case> cases{
      {{}, std::nullopt, {}, ""},
      {{"0.12"}, 0.12F, {}, ""},
      {{"firefox=0.5", "0.1"}, 0.1F, {{"firefox", 0.5F}}, ""},
      {{"0"}, 0.0F, {}, ""},
      {{"-1"}, {}, {}, R"(--threshold: "-1" is not PT or READER=PT with a finite PT of 0 or more)"},
      {{"inf"},
       {},
       {},
       R"(--threshold: "inf" is not PT or READER=PT with a finite PT of 0 or more)"},
      {{"0.1x"},
       {},
       {},
       R"(--threshold: "0.1x" is not PT or READER=PT with a finite PT of 0 or more)"},
      {{"firefox="},
       {},
       {},
       R"(--threshold: "firefox=" is not PT or READER=PT with a finite PT of 0 or more)"},
      {{"chromium=1"}, {}, {}, R"(--threshold: "chromium" is not a reader of this run)"},
      {{"1", "2"}, {}, {}, "--threshold: a bound for every reader is given twice"},
      {{"firefox=1", "firefox=2"}, {}, {}, R"(--threshold: the bound of "firefox" is given twice)"},
  };
  for (const Case& c : cases) {
    const auto got = parse_threshold(c.values, readers);
    // An expected error text marks a case that must fail; an empty one means the values must
    // parse. The continue keeps std::get<Threshold> from throwing on a result that holds a
    // message.
    if (!c.error.empty()) {
      ASSERT_TRUE(std::holds_alternative<std::string>(got)) << c.error;
      EXPECT_EQ(std::get<std::string>(got), c.error);
      continue;
    }
    // The message is read only if the assertion fails, and then the result holds a string, so this
    // std::get does not throw.
    ASSERT_TRUE(std::holds_alternative<Threshold>(got)) << std::get<std::string>(got);
    EXPECT_EQ(std::get<Threshold>(got).all, c.all);
    EXPECT_EQ(std::get<Threshold>(got).readers, c.own);
  }
}

// One label found in three places counts as one label with three origins. Its own operation, the
// repeated operation and the other label's operation make three text operations; the sample is
// counted apart, and the two merged places are the repeats.
TEST(Verdict, RepeatsKeepTheirOrigins) {
  AuditResult result;
  result.readers = {{"builtin", "0"}};
  // The literal is split because a hex escape takes in every hex digit that follows, and the
  // letter C is one. Written together, it would be read as part of the escape.
  LabelResult label = label_with(
      "21 \xC2\xB0"
      "C",
      {{0.0F}});
  label.label.repeats = {text_export_spike::DrawListOrigin{"f.json", 64},
                         text_export_spike::SampleOrigin{3, std::nullopt}};
  result.labels.push_back(label);
  result.labels.push_back(label_with("other", {{0.0F}}));
  const Verdict verdict = verdict_of(result, settings_of({"builtin"}));
  ASSERT_EQ(verdict.labels[0].origins.size(), 3u);
  EXPECT_EQ(text_export_spike::describe_origin(verdict.labels[0].origins[1]),
            "f.json operation 64");
  EXPECT_EQ(verdict.text_operations, 3u);
  EXPECT_EQ(verdict.sample_rows, 1u);
  EXPECT_EQ(verdict.repeats, 2u);
  // The short form names the first origin and counts the rest, whereas the JSON and JUnit reports
  // list every origin.
  EXPECT_EQ(origins_text(verdict.labels[0]), "f.json operation 0 and 2 more");
  const std::string text = text_report(verdict);
  EXPECT_NE(text.find("audited: 2 labels from 3 text operations and 1 sample labels (2 repeats "
                      "merged), 2 rows\n"),
            std::string::npos)
      << text;
  // The sample's absent width is written as null in JSON, so the key is still there; the JUnit
  // text leaves it out.
  EXPECT_NE(
      json_report(verdict).find(
          R"("origins":[{"kind":"draw_list","file":"f.json","operation":0},{"kind":"draw_list","file":"f.json","operation":64},{"kind":"sample","row":3,"sweep_width":null}])"),
      std::string::npos);
  EXPECT_NE(junit_report(verdict).find(
                "origins: f.json operation 0; f.json operation 64; sample row 3\n"),
            std::string::npos)
      << junit_report(verdict);
}

// Numbers are written with as few digits as still identify the float: 0.1F gives 0.1 and not
// 0.100000001, while 0.103515625 needs all nine digits.
TEST(Reports, NumbersAndCodePoints) {
  EXPECT_EQ(number_text(0.1F), "0.1");
  EXPECT_EQ(number_text(0.0F), "0");
  EXPECT_EQ(number_text(0.103515625F), "0.103515625");
  EXPECT_EQ(number_text(0.11533356F), "0.11533356");
  EXPECT_EQ(number_text(3000.0F), "3000");
  EXPECT_EQ(number_text(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(number_text(std::numeric_limits<float>::quiet_NaN()), "nan");
  EXPECT_EQ(code_point_text(U'\u2300'), "U+2300");
  EXPECT_EQ(code_point_text(U'\U0001F469'), "U+1F469");
  EXPECT_EQ(text_export_spike::character_name(U'\u202F'), "NARROW NO-BREAK SPACE");
  EXPECT_EQ(text_export_spike::character_name(U'\U0001F469'), "WOMAN");
  EXPECT_EQ(text_export_spike::character_name(U'\u4E2D'), "CJK UNIFIED IDEOGRAPH-4E2D");
  EXPECT_EQ(text_export_spike::character_name(U'\t'), "<control-0009>");
  // The value lies one past the last Unicode code point, so it cannot be written as a character
  // literal and is cast instead. The name falls back to the number.
  EXPECT_EQ(text_export_spike::character_name(static_cast<char32_t>(0x110000)), "<U+110000>");
}

TEST(Reports, MeasuredFiguresToFixedDecimals) {
  struct Case {
    float value;
    const char* nearest;
    const char* at_least;
  };
  const std::vector<Case> cases{
      {0.11533356F, "0.1153", "0.1154"},
      {0.010475159F, "0.0105", "0.0105"},
      {0.0625F, "0.0625", "0.0625"},
      // The float nearest 0.1153 lies just below it: rounding up must not make it 0.1154.
      {0.1153F, "0.1153", "0.1153"},
      {0.0F, "0.0000", "0.0000"},
      {-0.00001F, "0.0000", "0.0000"},
      {-1.25F, "-1.2500", "-1.2500"},
      {3000.0F, "3000.0000", "3000.0000"},
      {0.00001F, "0.0000", "0.0001"},
      {std::numeric_limits<float>::infinity(), "inf", "inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan", "nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_export_spike::figure_text(c.value), c.nearest) << c.value;
    EXPECT_EQ(text_export_spike::figure_text_at_least(c.value), c.at_least) << c.value;
    // A bound shown rounded up passes the value it came from.
    if (std::isfinite(c.value)) {
      // Reading the text back as a float shows that someone who copies the printed bound into a
      // threshold gets a value that passes. NaN is kept out because every ordered comparison with
      // it is false.
      EXPECT_GE(std::stof(text_export_spike::figure_text_at_least(c.value)), c.value) << c.value;
    }
  }
  // The largest float has 39 digits before the point, then come the point and four decimals: 44
  // characters, with no exponent.
  EXPECT_EQ(text_export_spike::figure_text(std::numeric_limits<float>::max()).size(),
            39u + 1u + 4u);
}

// A text exactly at the limit stays unchanged. A longer one keeps that many characters, then gets
// an ellipsis and the full count, so the reader can tell how much was cut.
TEST(Reports, LongTextsAreShortenedWithTheirLength) {
  EXPECT_EQ(text_export_spike::shortened("abc", 3), "abc");
  EXPECT_EQ(text_export_spike::shortened("abcd", 3), "abc\xE2\x80\xA6 (4 characters)");
  // Characters, not bytes; an ill-formed byte is one character.
  EXPECT_EQ(text_export_spike::shortened("\xC3\xA9\xC3\xA9\xFF", 2),
            "\xC3\xA9\xC3\xA9\xE2\x80\xA6 (3 characters)");

  AuditResult result;
  result.readers = {{"builtin", "0"}};
  const std::string long_text(5000, 'x');
  result.labels.push_back(label_with(long_text, {{0.5F}}));
  const Verdict verdict = verdict_of(result, settings_of({"builtin"}), Threshold{0.1F, {}});
  const std::string head(text_export_spike::SHORTENED_LENGTH, 'x');
  const std::string cut = head + "\xE2\x80\xA6 (5000 characters)";
  EXPECT_NE(text_report(verdict).find(cut), std::string::npos);
  // One more x after the head would mean the limit was exceeded somewhere in the report. The check
  // relies on the label being longer than SHORTENED_LENGTH.
  EXPECT_EQ(text_report(verdict).find(head + "x"), std::string::npos);
  EXPECT_NE(junit_report(verdict).find("name=\"f.json operation 0: " + cut + "\""),
            std::string::npos);
  // The JSON keeps the text whole.
  EXPECT_NE(json_report(verdict).find("\"text\":\"" + long_text + "\""), std::string::npos);
}

// The two formats differ: JSON escapes the quotes, the backslash and the control character but
// leaves the angle brackets, while XML needs entities for the markup characters. XML 1.0 cannot
// hold U+0007 even as a reference, so it is replaced by U+FFFD.
TEST(Reports, JsonAndJunitEscapeWhatLabelsHold) {
  AuditResult result;
  result.readers = {{"builtin", "0"}};
  result.labels.push_back(label_with("say \"hi\" <&> \x07 \\ '", {{0.25F}}));
  const Verdict verdict = verdict_of(result, settings_of({"builtin"}), Threshold{0.1F, {}});
  const std::string json = json_report(verdict);
  EXPECT_NE(json.find(R"("text":"say \"hi\" <&> \u0007 \\ '")"), std::string::npos) << json;
  const std::string junit = junit_report(verdict);
  EXPECT_NE(junit.find("say &quot;hi&quot; &lt;&amp;&gt; \uFFFD \\ &#39;"), std::string::npos)
      << junit;
  // The measured figure has four fixed decimals, but the bound appears in its short form, 0.1, as
  // it would be typed.
  EXPECT_NE(junit.find("<failure message=\"deviation 0.2500 pt (text-length / builtin, row 0) is "
                       "above the threshold of 0.1 pt\"/>"),
            std::string::npos)
      << junit;
}

// A long label's reports are many times its input: written through a sink with a drain, each is
// handed on in pieces as it is made, and the pieces are the whole report, byte for byte.
TEST(Reports, StreamedReportsAreHandedOnInPiecesThatMakeTheWholeReport) {
  AuditResult result;
  result.readers = {{"builtin", "0"}, {"other", "1"}};
  LabelResult label = label_with("a row of a long label <&>", {{0.25F, 0.5F}, {0.0F, 0.125F}});
  // The two rows are kept as a pattern, then repeated 2000 times to give 4000 rows in one label.
  // That makes a single label's report larger than several pieces.
  const std::vector<RowResult> two = label.rows;
  label.rows.clear();
  for (std::size_t r = 0; r < 2000; ++r) {
    // The loop takes a copy, so numbering the row and moving it away leaves the pattern intact for
    // the next round.
    for (RowResult row : two) {
      row.row = r;
      label.rows.push_back(std::move(row));
    }
  }
  result.labels.push_back(std::move(label));
  result.labels.push_back(label_with("a short one", {{0.0F}, {0.0F}}));
  const Verdict verdict =
      verdict_of(result, settings_of({"builtin", "other"}), Threshold{0.3F, {}});

  using Write = void (*)(const Verdict&, text_export_spike::TextSink&);
  using Whole = std::string (*)(const Verdict&);
  const std::vector<std::pair<Write, Whole>> reports{{write_json_report, json_report},
                                                     {write_junit_report, junit_report}};
  for (const auto& [write, whole] : reports) {
    std::vector<std::string> pieces;
    // The drain receives a view that does not own its characters, so each piece is copied into a
    // string before it is kept.
    text_export_spike::TextSink sink(
        [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
    write(verdict, sink);
    // The writer has to hand on the last partial piece itself; text still held by the sink would
    // be missing from the output.
    EXPECT_TRUE(sink.text().empty()) << "finished with text left unwritten";
    const std::string expected = whole(verdict);
    // A short report could fit into one piece and prove nothing. Above four piece sizes, with each
    // piece below two, at least three pieces are certain, and the later check asks for more than
    // four.
    ASSERT_GT(expected.size(), 4 * text_export_spike::TextSink::PIECE_SIZE);
    std::string joined;
    for (const std::string& piece : pieces) {
      // No single part of these reports is near a piece's size: a piece much larger would mean
      // the report was held before it was handed on.
      EXPECT_LT(piece.size(), 2 * text_export_spike::TextSink::PIECE_SIZE);
      joined += piece;
    }
    EXPECT_GT(pieces.size(), 4u);
    EXPECT_EQ(joined, expected);
  }
}

// Forms side by side: ranked by their worst deviation over every reader, a NaN last; a form that
// a reader did not measure, or that has no text, is never ranked; with a threshold that no form
// holds, the reader that breaks each.
TEST(ExportComparison, RanksTheFormsThatKeepTheTextAndSaysWhichReaderBreaksEach) {
  // The order matters: the results in comparison.forms and the indices in its ranking follow this
  // list.
  const std::vector<ExportForm> forms{ExportForm::TextLength, ExportForm::XList, ExportForm::Words,
                                      ExportForm::Clusters, ExportForm::Outlines};
  const auto result = [&forms] {
    AuditResult made;
    made.readers = {{"builtin", "0"}, {"chromium", "1"}, {"firefox", "2"}};
    LabelResult label = label_with("Acceleration limits", {{0.1F}, {0.11F}, {0.147F}});
    // One line for each of the three forms after the first, in the order of the list. The outlines
    // have no line, so their branch must come before the lookup, which would otherwise run past
    // the end. The last value for words is never used, as that reader fails.
    const std::vector<std::vector<float>> deviations{
        {0.0F, 0.0F, 2.5F}, {0.02F, 0.03F, 0.0F}, {0.0F, std::nanf(""), 0.0F}};
    // Starts at 1 because label_with has already made the rows of the first form.
    for (std::size_t f = 1; f < forms.size(); ++f) {
      for (std::size_t k = 0; k < 3; ++k) {
        RowResult row = row_of(k, {}, forms[f]);
        if (forms[f] == ExportForm::Outlines) {
          row.measurement.element = "<g aria-label=\"Acceleration limits\"></g>";
          row.measurement.problems.push_back({RowProblemKind::NoCharacters, "outlines"});
        } else if (forms[f] == ExportForm::Words && k == 2) {
          row.reader_failure = "firefox crashed";
        } else {
          row = row_of(k, {deviations[f - 1][k]}, forms[f]);
          row.measurement.element = "<text>Acceleration limits</text>";
        }
        label.rows.push_back(row);
      }
    }
    made.labels.push_back(label);
    return made;
  };
  const AuditSettings settings = settings_of({"builtin", "chromium", "firefox"}, forms);

  const Verdict verdict = verdict_of(result(), settings, Threshold{0.12F, {}});
  ASSERT_TRUE(verdict.comparison);
  const ExportComparison& comparison = *verdict.comparison;
  ASSERT_EQ(comparison.forms.size(), 5U);
  // Worst figures are 0.147, 2.5 and a NaN, in that order. Words would win with 0.03, but one
  // reader has no figures for it, so the low value covers only part of the readers and must not be
  // ranked.
  EXPECT_EQ(comparison.ranking, (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_EQ(comparison.forms[0].worst, 0.147F);
  EXPECT_FALSE(comparison.forms[2].ranked);
  EXPECT_EQ(comparison.forms[2].worst, 0.03F);
  EXPECT_TRUE(std::isnan(*comparison.forms[3].worst));
  EXPECT_FALSE(comparison.forms[4].ranked);
  EXPECT_FALSE(comparison.forms[4].keeps_text);
  EXPECT_FALSE(comparison.forms[4].worst);
  // No reader breaks the outlines, yet they do not hold the threshold either: with nothing
  // measured, neither can be claimed.
  EXPECT_EQ(comparison.forms[4].breaking, std::vector<std::size_t>{});
  EXPECT_FALSE(comparison.forms[4].holds);
  // A NaN counts as above any bound, so chromium breaks this form although its other readers are
  // at 0.
  EXPECT_EQ(comparison.forms[3].breaking, std::vector<std::size_t>{1});
  // The text form's rows have no element: no document size says more than was written.
  EXPECT_FALSE(comparison.forms[0].document_bytes);
  EXPECT_EQ(comparison.forms[1].document_bytes,
            text_export_spike::svg_size(std::string_view("<text>Acceleration limits</text>").size(),
                                        400.0F, 40.0F));
  // Only ranked forms are named, best first, so words and outlines do not appear among those that
  // break. When no form holds the bound, the best one is still recommended and the failing readers
  // are listed for each.
  EXPECT_EQ(recommendation_text(verdict, comparison),
            "recommendation: text-length (worst 0.1470 pt over builtin, chromium and firefox); "
            "runner-up x-list (worst 2.5000 pt); no form holds every reader within the threshold: "
            "text-length breaks in firefox; x-list breaks in firefox; clusters breaks in chromium");
  const std::string matrix = export_matrix_text(verdict, comparison);
  // Each cell without figures says why: the outlines have no text, firefox failed on words.
  const std::size_t outlines = matrix.find("\n  outlines ");
  ASSERT_NE(outlines, std::string::npos) << matrix;
  EXPECT_NE(matrix.find("no pixels", outlines), std::string::npos) << matrix;
  const std::size_t words = matrix.find("\n  words ");
  ASSERT_NE(words, std::string::npos) << matrix;
  // The search for the line end starts one past the match, since the match itself begins with a
  // newline. If the phrase is absent, find returns the largest possible position and the
  // comparison fails, so the phrase must stand in the row for words.
  EXPECT_LT(matrix.find("not measured", words), matrix.find('\n', words + 1)) << matrix;

  // With 3 allowed for firefox, its 0.147 fits and the other two are within 0.12, so the sentence
  // says that the recommended form holds and lists no failing readers.
  const Verdict own = verdict_of(result(), settings, Threshold{0.12F, {{"firefox", 3.0F}}});
  EXPECT_EQ(recommendation_text(own, *own.comparison),
            "recommendation: text-length (worst 0.1470 pt over builtin, chromium and firefox); "
            "runner-up x-list (worst 2.5000 pt); it holds every reader within the threshold");
  // Without a threshold the ranking stays the same, but the sentence ends after the runner-up, as
  // there is no bound to hold or break.
  const Verdict unbounded = verdict_of(result(), settings);
  EXPECT_EQ(recommendation_text(unbounded, *unbounded.comparison),
            "recommendation: text-length (worst 0.1470 pt over builtin, chromium and firefox); "
            "runner-up x-list (worst 2.5000 pt)");
  // With one form there is nothing to compare.
  EXPECT_FALSE(verdict_of(result(), settings_of({"builtin", "chromium", "firefox"})).comparison);
}

}  // namespace
}  // namespace text_export_audit
