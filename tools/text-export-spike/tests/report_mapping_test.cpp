#include <text_export_audit/report_mapping.hpp>

#include <gtest/gtest.h>

#include <text_export_spike/output_text.hpp>

#include <algorithm>
#include <cmath>

#include "placed_clusters.hpp"

namespace text_export_audit {
namespace {

using text_export_spike::ExportForm;

RowResult row_result(std::size_t row, std::string text, ExportForm form, std::size_t reader,
                     const std::vector<text_export_test::PlacedCluster>& clusters) {
  RowResult result{row, std::move(text), form,        reader, std::nullopt,
                   {},  std::nullopt,    std::nullopt};
  result.measurement.element = "<text>" + result.text + "</text>";
  text_export_test::add_clusters(result.measurement, clusters);
  return result;
}

// A label with no rows yet, its members set one by one: from the brace form of this nested
// aggregate GCC 12 at -O3 wrongly warns that the label's text may be used uninitialized.
LabelResult label_result(text_export_spike::Label label, text_export_spike::LabelOrigin origin) {
  LabelResult result;
  result.label.label = std::move(label);
  result.label.origin = std::move(origin);
  return result;
}

// Two readers and two export forms; one reader fails a row, one finds a problem with another.
struct Audited {
  AuditSettings settings;
  AuditResult result;

  Audited() {
    settings.files = {"a.json"};
    settings.forms = {ExportForm::TextLength, ExportForm::XList};
    settings.readers = {KnownReader{"builtin", {}}, KnownReader{"other", {}}};
    result.readers = {{"builtin", "1.0"}, {"other", "2.0"}};

    LabelResult two_rows = label_result({"Ab C\xE2\x8C\x80", 10.0F, 20.0F},
                                        text_export_spike::DrawListOrigin{"a.json", 4});
    two_rows.rows.push_back(
        row_result(0, "Ab", ExportForm::TextLength, 0,
                   {{0, "A", 0.0F, 0.125F, 0.125F, false}, {1, "b", 6.0F, 6.5F, 0.5F, false}}));
    two_rows.rows.push_back(
        row_result(0, "Ab", ExportForm::TextLength, 1,
                   {{0, "A", 0.0F, 0.25F, 0.25F, false}, {1, "b", 6.0F, 6.0F, 0.0F, false}}));
    // Another form's figures are not the report's.
    two_rows.rows.push_back(
        row_result(0, "Ab", ExportForm::XList, 0,
                   {{0, "A", 0.0F, 9.0F, 9.0F, false}, {1, "b", 6.0F, 15.0F, 9.0F, false}}));
    RowResult missing = row_result(1, "C\xE2\x8C\x80\xE2\x8C\x80", ExportForm::TextLength, 0,
                                   {{0, "C", 0.0F, 0.0F, 0.0F, false},
                                    {1, "\xE2\x8C\x80", 5.0F, 7.0F, 2.0F, true},
                                    {2, "\xE2\x8C\x80", 9.0F, 12.0F, 3.0F, true}});
    missing.measurement.missing_characters = U"\u2300\u2300";
    two_rows.rows.push_back(std::move(missing));
    RowResult failed = row_result(1, "C\xE2\x8C\x80\xE2\x8C\x80", ExportForm::TextLength, 1, {});
    failed.reader_failure = "other: gone";
    two_rows.rows.push_back(std::move(failed));
    result.labels.push_back(std::move(two_rows));

    result.labels.push_back(
        LabelResult{{{"Q", 1e30F, std::nullopt}, text_export_spike::SampleOrigin{2, std::nullopt}},
                    "too large",
                    {}});

    LabelResult refused =
        label_result({"B", 12.0F, std::nullopt}, text_export_spike::DrawListOrigin{"a.json", 7});
    RowResult problem =
        row_result(0, "B", ExportForm::TextLength, 0, {{0, "B", 0.0F, 3.0F, 3.0F, false}});
    problem.measurement.problems = {{text_export_spike::RowProblemKind::Reader, "refused"}};
    refused.rows.push_back(std::move(problem));
    refused.rows.push_back(
        row_result(0, "B", ExportForm::TextLength, 1, {{0, "B", 0.0F, 0.375F, 0.375F, false}}));
    result.labels.push_back(std::move(refused));

    // Compared by no reader: among the skipped rows only.
    LabelResult blank =
        label_result({" ", 12.0F, std::nullopt}, text_export_spike::DrawListOrigin{"a.json", 9});
    RowResult empty = row_result(0, " ", ExportForm::TextLength, 0, {});
    empty.measurement.problems = {{text_export_spike::RowProblemKind::NoTextNode, "no text"}};
    blank.rows.push_back(std::move(empty));
    RowResult gone = row_result(0, " ", ExportForm::TextLength, 1, {});
    gone.reader_failure = "other: gone";
    blank.rows.push_back(std::move(gone));
    result.labels.push_back(std::move(blank));
  }

  [[nodiscard]] Verdict verdict() const {
    return build_verdict(result, settings, Threshold{0.25F, {}}, 10,
                         RunFacts{"9", "text-export-audit a.json", "2026-01-02T03:04:05Z"});
  }
};

TEST(ReportMapping, RowsCarryEveryReadersPlacementsInEveryForm) {
  const Audited audited;
  const auto input = report_input(audited.verdict());
  // The first label's first row in both forms and its second row, and the refused label's row.
  ASSERT_EQ(input.rows.size(), 4u);

  const auto& first = input.rows[0];
  EXPECT_EQ(first.source, "a.json operation 4 row 0, text-length");
  EXPECT_EQ(first.form, "text-length");
  EXPECT_TRUE(first.fails);  // 0.5 above 0.25
  EXPECT_EQ(first.text, "Ab");
  EXPECT_EQ(first.font_size, 10.0F);
  EXPECT_EQ(first.element, "<text>Ab</text>");
  EXPECT_TRUE(first.problems.empty());
  ASSERT_EQ(first.characters.size(), 2u);
  struct Expected {
    std::string text;
    float screen_x;
    float x0, deviation0, x1, deviation1;
  };
  const std::vector<Expected> expected{{"A", 0.0F, 0.125F, 0.125F, 0.25F, 0.25F},
                                       {"b", 6.0F, 6.5F, 0.5F, 6.0F, 0.0F}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& got = first.characters[i];
    EXPECT_EQ(got.text, expected[i].text);
    EXPECT_EQ(got.screen_x, expected[i].screen_x);
    EXPECT_FALSE(got.missing_from_font);
    ASSERT_EQ(got.readers.size(), 2u);
    ASSERT_TRUE(got.readers[0] && got.readers[1]);
    EXPECT_EQ(got.readers[0]->x, expected[i].x0);
    EXPECT_EQ(got.readers[0]->deviation, expected[i].deviation0);
    EXPECT_EQ(got.readers[1]->x, expected[i].x1);
    EXPECT_EQ(got.readers[1]->deviation, expected[i].deviation1);
  }

  // Another form is a row of its own, above the threshold.
  EXPECT_EQ(input.rows[1].source, "a.json operation 4 row 0, x-list");
  EXPECT_TRUE(input.rows[1].fails);
  EXPECT_EQ(input.rows[1].characters[0].readers[0]->deviation, 9.0F);

  // The failed reader places nothing; the font's missing characters are flagged.
  const auto& second = input.rows[2];
  EXPECT_EQ(second.problems,
            std::vector<std::string>{"other: reader failed: the reader failed: other: gone"});
  EXPECT_FALSE(second.fails);  // the missing characters' 3 points take no part
  ASSERT_EQ(second.characters.size(), 3u);
  EXPECT_FALSE(second.characters[0].missing_from_font);
  EXPECT_TRUE(second.characters[1].missing_from_font);
  EXPECT_TRUE(second.characters[2].missing_from_font);
  for (const auto& character : second.characters) {
    EXPECT_TRUE(character.readers[0].has_value());
    EXPECT_FALSE(character.readers[1].has_value());
  }

  // A problem is named with its reader, and that reader's figures are left out as in the
  // summary.
  const auto& third = input.rows[3];
  EXPECT_EQ(third.problems, std::vector<std::string>{"builtin: skipped: refused"});
  EXPECT_TRUE(third.fails);  // the other reader's 0.375
  ASSERT_EQ(third.characters.size(), 1u);
  EXPECT_FALSE(third.characters[0].readers[0].has_value());
  ASSERT_TRUE(third.characters[0].readers[1].has_value());
  EXPECT_EQ(third.characters[0].readers[1]->deviation, 0.375F);
}

TEST(ReportMapping, TheReadersSideBySidePerRowAndOverTheRun) {
  Audited audited;
  // A cluster left out for another reason than a missing glyph has no placement to show.
  audited.result.labels[0].rows[1].measurement.clusters[1].left_out = true;
  const auto input = report_input(audited.verdict());
  // Every form's pair; only text-length has clusters both placed.
  ASSERT_EQ(input.readers_apart.size(), 1u);
  EXPECT_EQ(input.readers_apart[0].form, "text-length");
  EXPECT_EQ(input.readers_apart[0].first, 0u);
  EXPECT_EQ(input.readers_apart[0].second, 1u);
  EXPECT_EQ(input.readers_apart[0].clusters, 1u);  // "A" of "Ab"; "B" was refused by one
  EXPECT_EQ(input.readers_apart[0].max, 0.125F);

  ASSERT_EQ(input.rows.size(), 4u);
  const auto& first = input.rows[0];
  EXPECT_FALSE(first.characters[1].readers[1].has_value());
  ASSERT_EQ(first.reader_deviations.size(), 2u);
  EXPECT_EQ(first.reader_deviations[0], 0.5F);
  EXPECT_EQ(first.reader_deviations[1], 0.25F);
  ASSERT_EQ(first.readers_apart.size(), 1u);
  EXPECT_EQ(first.readers_apart[0].clusters, 1u);
  EXPECT_EQ(first.readers_apart[0].max, 0.125F);
  // The other reader failed the second row: it has no deviation there and no pair.
  ASSERT_EQ(input.rows[2].reader_deviations.size(), 2u);
  EXPECT_FALSE(input.rows[2].reader_deviations[1].has_value());
  EXPECT_TRUE(input.rows[2].readers_apart.empty());
}

TEST(ReportMapping, HeaderAndSummaryComeFromTheRun) {
  const Audited audited;
  const Verdict verdict = audited.verdict();
  const auto input = report_input(verdict);
  EXPECT_EQ(input.command_line, "text-export-audit a.json");
  EXPECT_EQ(input.date, "2026-01-02T03:04:05Z");
  EXPECT_EQ(input.draw_lists, std::vector<std::string>{"a.json"});
  EXPECT_EQ(input.export_form, "text-length, x-list");
  ASSERT_EQ(input.readers.size(), 2u);
  EXPECT_EQ(input.readers[1].name, "other");
  EXPECT_EQ(input.readers[1].version, "2.0");
  const auto shown = [&input](const std::string& name) {
    const auto found = std::find_if(input.settings.begin(), input.settings.end(),
                                    [&name](const auto& setting) { return setting.name == name; });
    return found == input.settings.end() ? std::string("(absent)") : found->value;
  };
  EXPECT_EQ(shown("scale"), "1");
  EXPECT_EQ(shown("pixels per point"), "8");
  EXPECT_EQ(shown("hinting"), "off");
  EXPECT_EQ(shown("filter"), "(absent)");

  EXPECT_EQ(input.label_count, 4u);
  EXPECT_EQ(input.text_operations, 3u);
  EXPECT_EQ(input.sample_labels, 1u);
  EXPECT_EQ(input.row_count, verdict.rows);
  ASSERT_TRUE(input.threshold.has_value());
  EXPECT_EQ(*input.threshold, 0.25F);
  EXPECT_EQ(input.threshold_text, "0.25 pt");
  EXPECT_EQ(input.verdict,
            "Exceeded by text-length / builtin (0.5000 pt), text-length / other (0.3750 pt), "
            "x-list / builtin (9.0000 pt).");

  // Every form × reader: the missing characters' deviations take no part, and a cell that
  // compared nothing has no figures.
  ASSERT_EQ(input.cells.size(), 4u);
  EXPECT_EQ(input.cells[0].figures->max, 0.5F);
  EXPECT_EQ(input.cells[1].figures->max, 0.375F);
  EXPECT_EQ(input.cells[2].figures->max, 9.0F);
  EXPECT_EQ(input.cells[2].verdict, "EXCEEDED 0.25 pt");
  EXPECT_FALSE(input.cells[3].figures);
  EXPECT_EQ(input.cells[3].verdict, "not measured");

  // A character twice in one row is in one row.
  ASSERT_EQ(input.missing_characters.size(), 1u);
  EXPECT_EQ(input.missing_characters[0].character, "\xE2\x8C\x80");
  EXPECT_EQ(input.missing_characters[0].rows, 1u);
  EXPECT_EQ(input.missing_characters[0].code_point, "U+2300");
  EXPECT_EQ(input.missing_characters[0].name, "DIAMETER SIGN");

  // The skipped label, the refused row, the two failed rows and the row without a text node.
  ASSERT_EQ(input.skipped.size(), 5u);
  EXPECT_EQ(input.skipped[1].source, "sample row 2");
  EXPECT_EQ(input.skipped[1].text, "Q");
  EXPECT_EQ(input.skipped[1].reason, "skipped: too large");

  // Every bin of the verdict, the open last one without an upper end, and each reader's share:
  // builtin compared 0, 0.125 and 0.5 in text-length and 9 twice in x-list, the other 0, 0.25
  // and 0.375; the missing characters take no part.
  ASSERT_EQ(input.histogram.size(), verdict.histogram.size());
  const std::vector<std::vector<std::size_t>> by_reader{{1, 1}, {0, 0}, {0, 0}, {0, 0},
                                                        {1, 0}, {0, 2}, {1, 0}, {2, 0}};
  ASSERT_EQ(input.histogram.size(), by_reader.size());
  for (std::size_t i = 0; i < input.histogram.size(); ++i) {
    EXPECT_EQ(input.histogram[i].low, verdict.histogram[i].lower);
    EXPECT_EQ(input.histogram[i].count, verdict.histogram[i].count);
    EXPECT_EQ(input.histogram[i].by_reader, by_reader[i]) << "bin " << i;
    EXPECT_GT(input.histogram[i].high, input.histogram[i].low);
  }
  EXPECT_TRUE(std::isinf(input.histogram.back().high));
}

TEST(ReportMapping, LongTextsAreShortenedWithTheirLength) {
  Audited audited;
  const std::string long_text(10'000, 'x');
  LabelResult& label = audited.result.labels[0];
  label.label.label.text = long_text;
  for (RowResult& row : label.rows) {
    row.text = long_text;
    row.measurement.element = "<text>" + long_text + "</text>";
  }
  audited.result.labels[1].label.label.text = long_text;
  const auto input = report_input(audited.verdict());
  const std::string head(text_export_spike::SHORTENED_LENGTH, 'x');
  EXPECT_EQ(input.rows[0].text, head + "\xE2\x80\xA6 (10000 characters)");
  EXPECT_LT(input.rows[0].element.size(), 2100u);
  EXPECT_NE(input.rows[0].element.find("(10013 characters)"), std::string::npos);
  EXPECT_EQ(input.skipped[1].text, head + "\xE2\x80\xA6 (10000 characters)");
  // An element of ordinary length is shown whole.
  EXPECT_EQ(input.rows[3].element, "<text>B</text>");
}

TEST(ReportMapping, TheEmbeddedFontAsItIs) {
  const auto& font = embedded_font();
  EXPECT_EQ(font.sha256, EMBEDDED_FONT_SHA256);
  EXPECT_FALSE(font.name.empty());
  EXPECT_FALSE(font.version.empty());
  EXPECT_EQ(&font, &embedded_font());
  EXPECT_EQ(report_input(Audited().verdict()).font.sha256, EMBEDDED_FONT_SHA256);
}

TEST(ReportMapping, CommandLinesReadBackToTheSameWords) {
  struct Case {
    std::vector<std::string> words;
    std::string line;
  };
  // Only words that need it are quoted. An empty word becomes '' or it would vanish from the line,
  // and an apostrophe closes the quotes, follows escaped and opens them again, so it's becomes
  // 'it'\''s'. Quoting also keeps the shell from expanding $HOME or ending the command at the
  // semicolon.
  const std::vector<Case> cases{
      {{}, ""},
      {{"text-export-audit", "--report", "out/r.html", "a.json"},
       "text-export-audit --report out/r.html a.json"},
      {{"audit", "two words", ""}, "audit 'two words' ''"},
      {{"audit", "it's", "$HOME;rm"}, "audit 'it'\\''s' '$HOME;rm'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command_line_text(c.words), c.line);
  }
}

}  // namespace
}  // namespace text_export_audit
