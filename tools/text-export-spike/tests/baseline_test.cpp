/*
 * Checks how a recorded JSON report is read back as a baseline and how a present audit result is
 * compared with it. baseline_json writes the recorded side and label_now builds the present side,
 * while verdict_against parses the first and hands both to build_verdict. The two helpers agree on
 * the file f.json, row 0, size 10 and no wrap width, so a test steers the matching through the
 * label, the operation and the reader alone. The expected orders and outcomes rest on the
 * tolerance of 0.01 that verdict_against sets.
 */
#include <text_export_audit/baseline.hpp>
#include <text_export_audit/baseline_matching.hpp>
#include <text_export_audit/reports.hpp>
#include <text_export_audit/verdict.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "placed_clusters.hpp"

namespace text_export_audit {
namespace {

using text_export_spike::ExportForm;

// One recorded row of a baseline label, as the JSON report writes it.
struct RecordedRow {
  // Serves as both the label's text and its row's text.
  std::string label;
  std::size_t operation = 0;
  std::string status = "measured";
  // Kept as JSON source, not as a number, so that a test can also write null.
  std::string deviation = "0.1";
  std::string reader = "builtin";
};

// Splices the values in without escaping, so a label must hold no quote or backslash. The font
// hash is the embedded font's own, which keeps the font from being a difference in the tests that
// compare rows.
std::string baseline_json(const std::vector<RecordedRow>& rows,
                          const std::string& reader_version = "1") {
  std::string labels;
  for (const RecordedRow& row : rows) {
    // The separator goes before each label but the first, since JSON allows no trailing comma.
    labels += labels.empty() ? "" : ",";
    labels += R"({"origins":[{"kind":"draw_list","file":"f.json","operation":)" +
              std::to_string(row.operation) + R"(}],"text":")" + row.label +
              R"(","size":10,"wrap_width":null,"skipped":null,"rows":[{"row":0,"text":")" +
              row.label + R"(","export":"text-length","reader":")" + row.reader +
              R"(","status":")" + row.status + R"(","deviation":)" + row.deviation + "}]}";
  }
  return R"({"schema_version":2,"tool":{"name":"text-export-audit","version":"0"},)"
         R"("font":{"name":"F","version":"1","sha256":")" +
         embedded_font().sha256 + R"("},"readers":[{"name":"builtin","version":")" +
         reader_version + R"(","differences":[]}],"labels":[)" + labels + "]}";
}

// ASSERT macros need a function that returns void, so a refused document is recorded as a failure
// here and the test goes on with an empty Baseline.
Baseline parsed(const std::string& json) {
  auto baseline = parse_baseline(json, "old.json");
  if (const auto* problem = std::get_if<std::string>(&baseline)) {
    ADD_FAILURE() << *problem;
    return {};
  }
  return std::get<Baseline>(std::move(baseline));
}

TEST(Baseline, ReadsEveryRowWithItsLabel) {
  const Baseline baseline = parsed(baseline_json(
      {{"one", 3}, {"two", 4, "measured", "null"}, {"three", 5, "not matched", "null"}}));
  EXPECT_EQ(baseline.file, "old.json");
  EXPECT_EQ(baseline.font_sha256, embedded_font().sha256);
  ASSERT_EQ(baseline.readers.size(), 1u);
  EXPECT_EQ(baseline.readers[0].version, "1");
  ASSERT_EQ(baseline.rows.size(), 3u);
  EXPECT_EQ(baseline.rows[0].label_text, "one");
  EXPECT_EQ(baseline.rows[0].size, 10.0F);
  EXPECT_EQ(std::get<text_export_spike::DrawListOrigin>(baseline.rows[0].origin).operation_index,
            3u);
  // Exact equality holds because the recorded 0.1 must come back as the same float that the
  // literal gives.
  EXPECT_EQ(baseline.rows[0].deviation, 0.1F);
  // A measured row written without a deviation had a NaN one; an unmeasured row has none.
  ASSERT_TRUE(baseline.rows[1].deviation);
  EXPECT_TRUE(std::isnan(*baseline.rows[1].deviation));
  EXPECT_FALSE(baseline.rows[2].deviation);
  EXPECT_EQ(baseline.rows[2].status, "not matched");
}

TEST(Baseline, RefusesWhatItCannotCompareWith) {
  struct Case {
    std::string document;
    // Only the start of the message, so a case may leave out a tail such as the line and column of
    // a parse error.
    std::string message;
  };
  const std::string good = baseline_json({{"one", 3}});
  std::string version_one = good;
  // 18 is the length of the quoted key, the colon and the digit together; a change to how
  // baseline_json writes them must be followed here.
  version_one.replace(version_one.find("\"schema_version\":2"), 18, "\"schema_version\":1");
  std::string version_three = good;
  version_three.replace(version_three.find("\"schema_version\":2"), 18, "\"schema_version\":3");
  std::string bad_form = good;
  // Replaces the 11 characters of the form's name and leaves the JSON well formed, so the refusal
  // comes from the unknown form and not from the syntax.
  bad_form.replace(bad_form.find("text-length"), 11, "sideways");
  const std::vector<Case> cases{
      {"", "baseline old.json: EOF while parsing a value at line 1 column 0"},
      {good.substr(0, good.size() - 3), "baseline old.json: EOF while parsing"},
      {"[]", "baseline old.json: invalid type: sequence, expected a report"},
      {"{\"labels\":[]}", "baseline old.json: no schema_version"},
      {version_one,
       "baseline old.json: schema_version 1 is older than this version reads (2): its rows do "
       "not tell a measured row from one that compared nothing; write a new baseline with "
       "--write-baseline"},
      {version_three, "baseline old.json: schema_version 3 is newer than this version reads (2)"},
      {bad_form, "baseline old.json: invalid value: unknown export form \"sideways\""},
      {baseline_json({{"one", 3}, {"one", 3}}),
       "baseline old.json: row 0 of f.json operation 3 in text-length through builtin is "
       "recorded twice"},
  };
  for (const Case& c : cases) {
    const auto baseline = parse_baseline(c.document, "old.json");
    ASSERT_TRUE(std::holds_alternative<std::string>(baseline)) << c.document;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::get<std::string>(baseline).rfind(c.message, 0), 0u)
        << std::get<std::string>(baseline);
  }
}

TEST(Baseline, EveryCutOfABaselineIsRefusedWithAMessage) {
  const std::string document = baseline_json({{"one", 3}, {"two", 4, "not matched", "null"}});
  // The whole document must be accepted first; otherwise the refusals below could have a cause
  // other than the cut.
  ASSERT_TRUE(std::holds_alternative<Baseline>(parse_baseline(document, "old.json")));
  // Stops one short of the full length. The outermost brace closes with the last character, so
  // each shorter prefix is incomplete JSON, the empty one included.
  for (std::size_t length = 0; length < document.size(); ++length) {
    const auto baseline = parse_baseline(document.substr(0, length), "old.json");
    ASSERT_TRUE(std::holds_alternative<std::string>(baseline)) << length;
    EXPECT_EQ(std::get<std::string>(baseline).rfind("baseline old.json: ", 0), 0u);
  }
}

TEST(Baseline, AnotherFontIsRefusedUnlessAllowed) {
  Baseline baseline = parsed(baseline_json({{"one", 3}}));
  EXPECT_FALSE(baseline_font_problem(baseline, embedded_font().sha256, false));
  // Changes only the hash in the parsed baseline, so the font is the sole difference from the call
  // before.
  baseline.font_sha256 = "abc";
  const auto problem = baseline_font_problem(baseline, embedded_font().sha256, false);
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("baseline old.json: made with another font (SHA-256 abc"),
            std::string::npos);
  // The last argument allows another font: the same mismatch that was a problem above is none
  // here.
  EXPECT_FALSE(baseline_font_problem(baseline, embedded_font().sha256, true));
}

TEST(Baseline, AMissingFileIsNamed) {
  const auto baseline = read_baseline("/nonexistent/old.json", 1 << 20);
  ASSERT_TRUE(std::holds_alternative<std::string>(baseline));
  EXPECT_EQ(std::get<std::string>(baseline),
            "baseline /nonexistent/old.json: No such file or directory");
  // A folder is a case apart from a missing file: the path exists, and on Linux opening it for
  // reading can succeed, with the error coming only from the read.
  const auto folder = read_baseline("/", 1 << 20);
  ASSERT_TRUE(std::holds_alternative<std::string>(folder));
  EXPECT_EQ(std::get<std::string>(folder), "baseline /: Is a directory");
}

// A label of one row through the built-in reader, `deviation` its one cluster's; no
// deviation makes a row the reader did not match.
LabelResult label_now(const std::string& text, std::size_t operation,
                      std::optional<float> deviation) {
  LabelResult label;
  // The size and the absent wrap width repeat what baseline_json records, so they add no
  // difference between the two sides.
  label.label.label = text_export_spike::Label{text, 10.0F, std::nullopt};
  label.label.origin = text_export_spike::DrawListOrigin{"f.json", operation};
  RowResult row;
  row.text = text;
  if (deviation) {
    // One cluster is enough to give the row its deviation, as the row has no other to outweigh it.
    text_export_test::add_clusters(row.measurement, {{0, "a", 0, 0, *deviation}});
  } else {
    // The row gets a problem and no clusters, the present counterpart of a recorded "not matched"
    // with a null deviation.
    row.measurement.problems.push_back(
        {text_export_spike::RowProblemKind::NotMatched, "the reader placed 2 characters"});
  }
  label.rows.push_back(row);
  return label;
}

Verdict verdict_against(std::vector<LabelResult> labels, const std::string& baseline,
                        Threshold threshold = {}, const std::string& version = "1",
                        std::size_t top = 10) {
  // The reader and the form are those baseline_json writes by default, so that recorded and
  // present rows can pair up.
  AuditSettings settings;
  settings.readers.push_back(KnownReader{"builtin", {}, false});
  settings.forms = {ExportForm::TextLength};
  AuditResult result;
  result.readers = {{"builtin", version}};
  result.labels = std::move(labels);
  // 0.01 is the change that still counts as none: from 0.1, a row at 0.109 is unchanged and one at
  // 0.12 is a regression.
  const BaselineCheck check{parsed(baseline), 0.01F};
  return build_verdict(std::move(result), settings, std::move(threshold), top, {"9", "", ""}, {},
                       &check);
}

// The texts of the labels of the changed rows, in order.
std::vector<std::string> texts_of(const Verdict& verdict, const std::vector<ChangedRow>& rows) {
  std::vector<std::string> texts;
  for (const ChangedRow& row : rows) {
    // A changed row holds the index of its label in the verdict's own list, not the label itself,
    // so the rows must be looked up in the verdict they came from.
    texts.push_back(verdict.labels[row.label].label.text);
  }
  return texts;
}

TEST(BaselineMatching, SortsEveryRowIntoOneKindOfChange) {
  const std::string baseline = baseline_json({
      {"same", 0, "measured", "0.1"},
      {"within", 1, "measured", "0.1"},
      {"worse", 2, "measured", "0.1"},
      {"much worse", 3, "measured", "0.1"},
      {"broken", 4, "measured", "0.1"},
      {"better", 5, "measured", "0.3"},
      {"mended", 6, "not matched", "null"},
      {"moved", 7, "measured", "0.1"},
      {"edited", 8, "measured", "0.1"},
      {"gone", 9, "measured", "0.1"},
      {"unknown", 10, "measured", "null"},
  });
  // The operation numbers pair these with the recorded rows. Operation 9 is left out to make a row
  // that is gone, and operation 11 has no recorded row.
  std::vector<LabelResult> now;
  now.push_back(label_now("same", 0, 0.1F));
  now.push_back(label_now("within", 1, 0.109F));
  now.push_back(label_now("worse", 2, 0.2F));
  now.push_back(label_now("much worse", 3, 0.5F));
  now.push_back(label_now("broken", 4, std::nullopt));
  now.push_back(label_now("better", 5, 0.1F));
  now.push_back(label_now("mended", 6, 0.2F));
  now.push_back(label_now("moved", 17, 0.1F));   // another operation, the same label
  now.push_back(label_now("edited!", 8, 0.4F));  // the same operation, its text changed
  now.push_back(label_now("new", 11, 0.1F));
  // NaN compares unequal even to itself, so a plain comparison of the two deviations could not
  // find this row unchanged.
  now.push_back(label_now("unknown", 10, std::nanf("")));
  const Verdict verdict = verdict_against(std::move(now), baseline);
  ASSERT_TRUE(verdict.baseline);
  const BaselineComparison& comparison = *verdict.baseline;
  EXPECT_EQ(comparison.file, "old.json");
  // The row that lost its measurement comes before the measured ones. Those follow from the worst
  // down: 0.5, 0.4 and 0.2 now, each from 0.1 before.
  EXPECT_EQ(texts_of(verdict, comparison.regressions),
            (std::vector<std::string>{"broken", "much worse", "edited!", "worse"}));
  EXPECT_EQ(comparison.regressions[1].before->deviation, 0.1F);
  // The edited label is paired through its operation, and the earlier text stays available beside
  // the new one.
  EXPECT_EQ(comparison.regressions[2].before->text, "edited");
  // Getting a measurement back ranks before a smaller deviation, here 0.3 down to 0.1.
  EXPECT_EQ(texts_of(verdict, comparison.improvements),
            (std::vector<std::string>{"mended", "better"}));
  EXPECT_EQ(texts_of(verdict, comparison.new_rows), (std::vector<std::string>{"new"}));
  EXPECT_FALSE(comparison.new_rows[0].before);
  ASSERT_EQ(comparison.gone.size(), 1u);
  EXPECT_EQ(comparison.gone[0].label_text, "gone");
  // same, within, moved, and the NaN that was NaN before.
  EXPECT_EQ(comparison.unchanged, 4u);
  EXPECT_TRUE(comparison.reader_versions.empty());
  EXPECT_FALSE(comparison.font_before);
  // No threshold is set, so the regressions alone decide the outcome.
  EXPECT_EQ(verdict.outcome, Outcome::Regressed);
}

TEST(BaselineMatching, TheOutcomeWeighsTheThresholdFirst) {
  struct Case {
    float now;
    std::optional<float> threshold;
    Outcome outcome;
  };
  const std::string baseline = baseline_json({{"one", 0, "measured", "0.1"}});
  // At 0.12 the row has grown by 0.02 and is a regression under either threshold. With 0.5 it
  // stays Regressed, but with 0.11 it is also over the limit, and Exceeded wins. At 0.105 the
  // growth is within the tolerance, and 0.0 is an improvement, which passes.
  const std::vector<Case> cases{
      {0.1F, std::nullopt, Outcome::Passed},     {0.105F, std::nullopt, Outcome::Passed},
      {0.12F, std::nullopt, Outcome::Regressed}, {0.12F, 0.5F, Outcome::Regressed},
      {0.12F, 0.11F, Outcome::Exceeded},         {0.0F, std::nullopt, Outcome::Passed},
  };
  for (const Case& c : cases) {
    std::vector<LabelResult> now;
    now.push_back(label_now("one", 0, c.now));
    const Verdict verdict = verdict_against(std::move(now), baseline, Threshold{c.threshold, {}});
    EXPECT_EQ(verdict.outcome, c.outcome) << c.now;
  }
}

TEST(BaselineMatching, AReaderVersionChangeIsToldOnceWithBothVersions) {
  std::vector<LabelResult> now;
  // Two rows of the same reader, so that a notice made per row would show up as a second entry.
  now.push_back(label_now("one", 0, 0.1F));
  now.push_back(label_now("two", 1, 0.1F));
  const Verdict verdict = verdict_against(
      std::move(now), baseline_json({{"one", 0}, {"two", 1}}, "1.0"), Threshold{}, "2.0");
  ASSERT_TRUE(verdict.baseline);
  ASSERT_EQ(verdict.baseline->reader_versions.size(), 1u);
  EXPECT_EQ(verdict.baseline->reader_versions[0].reader, "builtin");
  EXPECT_EQ(verdict.baseline->reader_versions[0].before, "1.0");
  EXPECT_EQ(verdict.baseline->reader_versions[0].now, "2.0");
  // A new reader version does not keep rows from being paired: both have their recorded deviation
  // and count as unchanged.
  EXPECT_EQ(verdict.baseline->unchanged, 2u);
}

TEST(BaselineMatching, TheSummaryListsAsManyOfEachKindAsTheTopAsks) {
  std::vector<LabelResult> now;
  // The three grow from the default 0.1 to 0.2, 0.5 and 0.3, so the order of worst first differs
  // from the order of the operations. With a top of 2, the label "one" is left to the closing
  // count.
  now.push_back(label_now("one", 0, 0.2F));
  now.push_back(label_now("two", 1, 0.5F));
  now.push_back(label_now("three", 2, 0.3F));
  const Verdict verdict = verdict_against(
      std::move(now), baseline_json({{"one", 0}, {"two", 1}, {"three", 2}}), Threshold{}, "1", 2);
  const std::string summary = text_report(verdict);
  // Finds the heading first, then compares from there, so that what the summary prints before it
  // or after the list does not matter to the test.
  const std::size_t listed = summary.find("regressions, worst first:\n");
  ASSERT_NE(listed, std::string::npos) << summary;
  EXPECT_EQ(summary.substr(listed).rfind(
                "regressions, worst first:\n"
                "  1. text-length / builtin  f.json operation 1 row 0 \"two\": 0.1000 pt in the "
                "baseline, 0.5000 pt now\n"
                "  2. text-length / builtin  f.json operation 2 row 0 \"three\": 0.1000 pt in the "
                "baseline, 0.3000 pt now\n"
                "  and 1 more\n",
                0),
            0u)
      << summary;
}

TEST(BaselineMatching, RowsOfAnotherReaderAreNewAndGone) {
  std::vector<LabelResult> now;
  // Label, operation and deviation equal the recorded row's, and only the reader differs.
  now.push_back(label_now("one", 0, 0.1F));
  const Verdict verdict =
      verdict_against(std::move(now), baseline_json({{"one", 0, "measured", "0.1", "firefox"}}));
  ASSERT_TRUE(verdict.baseline);
  EXPECT_EQ(verdict.baseline->new_rows.size(), 1u);
  ASSERT_EQ(verdict.baseline->gone.size(), 1u);
  EXPECT_EQ(verdict.baseline->gone[0].reader, "firefox");
  // The baseline's list of readers still names builtin at version 1, the same as now; the name
  // firefox stands only in the row.
  EXPECT_TRUE(verdict.baseline->reader_versions.empty());
  // A new row and a gone one do not fail the audit by themselves.
  EXPECT_EQ(verdict.outcome, Outcome::Passed);
}

}  // namespace
}  // namespace text_export_audit
