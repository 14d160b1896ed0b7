// The verdict's figures of the readers measured by ink: baselines, clusters drawn in another
// font, and how far a reader's DOM lies from its ink.
#include <text_export_audit/reports.hpp>
#include <text_export_audit/verdict.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "../src/audit/ink_measurement.hpp"

#include "placed_clusters.hpp"

namespace text_export_audit {
namespace {

using ink_measure::InkStatus;
using text_export_spike::ClusterInkPosition;
using text_export_spike::ClusterMeasurement;
using text_export_spike::ExportForm;
using text_export_spike::RowInk;

// The DOM of one row "AV fi": A at 0, V where the DOM puts it, a space, then "fi" at 20.
RowResult dom_row(std::size_t reader, float v_by_dom) {
  RowResult row;
  row.text = "AV fi";
  row.reader = reader;
  text_export_test::add_clusters(row.measurement,
                                 {{0, "A", 0.0F, 0.0F, 0.0F, false},
                                  {1, "V", 7.0F, v_by_dom, std::fabs(v_by_dom - 7.0F), false},
                                  {2, " ", 14.0F, 14.0F, 0.0F, false},
                                  {3, "fi", 20.0F, 20.0F, 0.0F, false}});
  return row;
}

// Its ink: A and V drawn where the screen puts them (V kerned), the space without ink, the
// ligature drawn in `fi_status` at `fi_x`.
RowInk ink_of(float a_baseline, InkStatus fi_status, float fi_x = 25.0F) {
  return RowInk{{ClusterInkPosition{0, InkStatus::Measured, 0.01F, a_baseline, 0.999},
                 ClusterInkPosition{1, InkStatus::Measured, 7.0F, 0.002F, 0.998},
                 ClusterInkPosition{2, InkStatus::NoInkExpected, 0.0F, 0.0F, 0.0},
                 ClusterInkPosition{3, fi_status, fi_x, 3.0F, 0.05}},
                {}};
}

// Measured by both: the figures from the ink (each cluster drawn in the embedded font at its ink
// x), the DOM's reading beside them.
RowResult both_row(std::size_t reader, float v_by_dom, RowInk ink) {
  RowResult row = dom_row(reader, v_by_dom);
  row.reading = row.measurement;
  row.measurement.clusters.clear();
  for (const ClusterInkPosition& position : ink.clusters) {
    if (position.status != InkStatus::Measured) {
      continue;
    }
    ClusterMeasurement cluster = row.reading->clusters.at(position.char_index);
    cluster.reader_x = position.x;
    cluster.deviation = std::fabs(position.x - cluster.screen_x);
    row.measurement.clusters.push_back(cluster);
  }
  row.ink = std::move(ink);
  return row;
}

AuditResult one_label(std::vector<RowResult> rows, std::size_t readers) {
  AuditResult result;
  for (std::size_t k = 0; k < readers; ++k) {
    result.readers.push_back({k == 0 ? "chromium" : "firefox", "1"});
  }
  LabelResult label;
  label.label.label = text_export_spike::Label{"AV fi", 10.0F, std::nullopt};
  label.label.origin = text_export_spike::DrawListOrigin{"f.json", 0};
  label.rows = std::move(rows);
  result.labels.push_back(std::move(label));
  return result;
}

AuditSettings settings_for(MeasureBy measure, std::size_t readers) {
  AuditSettings settings;
  for (std::size_t k = 0; k < readers; ++k) {
    settings.readers.push_back(KnownReader{k == 0 ? "chromium" : "firefox", {}, true});
  }
  settings.measure = measure;
  return settings;
}

TEST(InkVerdict, BothPositionsPerClusterAndWhereTheDomDisagrees) {
  // The DOM leaves V's kerning out: 0.5 pt from where V is drawn.
  const RowResult row = both_row(0, 7.5F, ink_of(-0.004F, InkStatus::OtherFont));
  const Verdict verdict =
      build_verdict(one_label({row}, 1), settings_for(MeasureBy::Both, 1), {}, 10, {"9", "", ""});
  const RowVerdict& shown = verdict.labels[0].rows[0];
  ASSERT_TRUE(shown.by_ink);
  // The space has no ink and is not listed; the ligature is drawn in another font.
  ASSERT_EQ(shown.ink.size(), 3U);
  EXPECT_EQ(shown.ink[0].char_index, 0U);
  EXPECT_FLOAT_EQ(*shown.ink[0].x, 0.01F);
  EXPECT_FLOAT_EQ(*shown.ink[0].deviation, 0.01F);
  EXPECT_FLOAT_EQ(*shown.ink[0].dom_x, 0.0F);
  EXPECT_FLOAT_EQ(*shown.ink[0].apart, 0.01F);
  EXPECT_FLOAT_EQ(*shown.ink[1].dom_x, 7.5F);
  EXPECT_FLOAT_EQ(*shown.ink[1].apart, 0.5F);
  const ClusterInk& ligature = shown.ink[2];
  EXPECT_EQ(ligature.status, InkStatus::OtherFont);
  // Drawn in another font: no position, no baseline, no drift.
  EXPECT_FALSE(ligature.x || ligature.deviation || ligature.baseline || ligature.apart);
  EXPECT_EQ(shown.other_font, 1U);
  EXPECT_EQ(shown.not_drawn, 0U);
  EXPECT_FLOAT_EQ(*shown.baseline_deviation, 0.004F);
  EXPECT_EQ(shown.worst_baseline, 0U);
  EXPECT_FLOAT_EQ(*shown.dom_ink_apart, 0.5F);
  EXPECT_EQ(shown.disagreeing, 1U);
  // The ink gives the row's figures: what the reader draws, not what its DOM says.
  EXPECT_FLOAT_EQ(*shown.deviation, 0.01F);

  const Cell& cell = verdict.cells[0];
  EXPECT_TRUE(cell.by_ink);
  ASSERT_TRUE(cell.baseline);
  EXPECT_EQ(cell.baseline->count, 2U);
  EXPECT_FLOAT_EQ(cell.baseline->max, 0.004F);
  ASSERT_TRUE(cell.dom_vs_ink);
  EXPECT_EQ(cell.dom_vs_ink->count, 2U);
  EXPECT_FLOAT_EQ(cell.dom_vs_ink->max, 0.5F);
  EXPECT_EQ(cell.disagreeing, 1U);
  EXPECT_EQ(cell.other_font, 1U);
  ASSERT_TRUE(cell.worst_apart);
  EXPECT_EQ(cell.worst_apart->row, 0U);
  ASSERT_TRUE(verdict.baseline_y);
  EXPECT_FLOAT_EQ(verdict.baseline_y->max, 0.004F);
  const InkFindings findings = ink_findings(cell);
  EXPECT_NE(findings.baseline.find("1 drawn in another font"), std::string::npos)
      << findings.baseline;
  ASSERT_TRUE(findings.dom);
  EXPECT_NE(findings.dom->find("its DOM reports 1 cluster more than 0.03 pt from where it draws"),
            std::string::npos)
      << *findings.dom;
}

TEST(InkVerdict, DomAndInkAgreeWithinThePrecisionOfTheInk) {
  // 0.02 pt apart, within the DOM's rounding and the fit's error.
  const RowResult row = both_row(0, 7.02F, ink_of(0.0F, InkStatus::Measured, 20.0F));
  const Verdict verdict =
      build_verdict(one_label({row}, 1), settings_for(MeasureBy::Both, 1), {}, 10, {"9", "", ""});
  const Cell& cell = verdict.cells[0];
  EXPECT_EQ(cell.disagreeing, 0U);
  ASSERT_TRUE(cell.dom_vs_ink);
  EXPECT_EQ(cell.dom_vs_ink->count, 3U);
  ASSERT_TRUE(ink_findings(cell).dom);
  EXPECT_NE(ink_findings(cell).dom->find("they agree within 0.03 pt on every one"),
            std::string::npos);
  // The ligature's baseline, 3 pt off, counts as a baseline deviation.
  EXPECT_FLOAT_EQ(cell.baseline->max, 3.0F);
}

TEST(InkVerdict, ByInkAloneThereIsNoDomToCompare) {
  RowResult row = dom_row(0, 7.0F);
  row.ink = ink_of(0.001F, InkStatus::Measured);
  const Verdict verdict =
      build_verdict(one_label({row}, 1), settings_for(MeasureBy::Ink, 1), {}, 10, {"9", "", ""});
  const RowVerdict& shown = verdict.labels[0].rows[0];
  for (const ClusterInk& cluster : shown.ink) {
    EXPECT_FALSE(cluster.dom_x || cluster.apart);
  }
  EXPECT_FALSE(shown.dom_ink_apart);
  EXPECT_FALSE(verdict.cells[0].dom_vs_ink);
  EXPECT_FALSE(ink_findings(verdict.cells[0]).dom);
  EXPECT_TRUE(verdict.cells[0].baseline);
}

TEST(InkVerdict, ThresholdYBoundsEachReadersBaselines) {
  struct Case {
    Threshold threshold_y;
    Outcome outcome;
    std::optional<bool> chromium;
    std::optional<bool> firefox;
  };
  const std::vector<Case> cases{
      {{}, Outcome::Passed, std::nullopt, std::nullopt},
      {{0.01F, {}}, Outcome::Exceeded, false, true},
      {{0.1F, {}}, Outcome::Passed, true, true},
      {{0.01F, {{"chromium", 0.1F}}}, Outcome::Passed, true, true},
      {{std::nullopt, {{"firefox", 0.0F}}}, Outcome::Exceeded, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const RowResult chromium = both_row(0, 7.0F, ink_of(-0.05F, InkStatus::NoInkDrawn));
    const RowResult firefox = both_row(1, 7.0F, ink_of(0.004F, InkStatus::NoInkDrawn));
    const Verdict verdict =
        build_verdict(one_label({chromium, firefox}, 2), settings_for(MeasureBy::Both, 2), {}, 10,
                      {"9", "", ""}, c.threshold_y);
    EXPECT_EQ(verdict.outcome, c.outcome);
    EXPECT_EQ(verdict.cells[0].passed_y, c.chromium);
    EXPECT_EQ(verdict.cells[1].passed_y, c.firefox);
    EXPECT_EQ(verdict.cells[0].not_drawn, 1U);
    EXPECT_FLOAT_EQ(*verdict.smallest_passing_threshold_y, 0.05F);
  }
}

TEST(InkVerdict, ARowWithoutInkFiguresSaysWhy) {
  RowResult refused = dom_row(0, 7.0F);
  refused.ink = RowInk{{}, {"the ink could not be measured: the raster is empty"}};
  RowResult failed = dom_row(1, 7.0F);
  failed.reader_failure = "firefox crashed";
  failed.ink = ink_of(0.0F, InkStatus::Measured);
  const Verdict verdict =
      build_verdict(one_label({refused, failed}, 2), settings_for(MeasureBy::Both, 2), {}, 10,
                    {"9", "", ""}, Threshold{0.0F, {}});
  const RowVerdict& first = verdict.labels[0].rows[0];
  EXPECT_TRUE(first.by_ink);
  EXPECT_EQ(first.ink_reason, "the ink could not be measured: the raster is empty");
  EXPECT_TRUE(first.ink.empty());
  EXPECT_FALSE(first.baseline_deviation);
  // Nothing measured is no pass.
  EXPECT_TRUE(verdict.cells[0].by_ink);
  EXPECT_FALSE(verdict.cells[0].baseline);
  EXPECT_FALSE(verdict.cells[0].passed_y);
  EXPECT_NE(ink_findings(verdict.cells[0]).baseline.find("nothing measured"), std::string::npos);
  // A failed reader's row has no ink figures at all.
  EXPECT_FALSE(verdict.labels[0].rows[1].by_ink);
  EXPECT_FALSE(verdict.cells[1].by_ink);
  EXPECT_FALSE(verdict.baseline_y);
}

TEST(InkMeasurement, ByInkAloneEachClusterDrawnInTheFontIsPlacedAtItsInk) {
  const text_export_spike::Row row{"AV fi ", {0.0F, 7.0F, 14.0F, 20.0F, 25.0F, 28.0F}};
  const std::optional<std::vector<std::size_t>> clusters{std::vector<std::size_t>{0, 1, 2, 3}};
  const text_export_spike::RowToMeasure to_measure{&row, 10.0F, ExportForm::XList, &clusters};
  const text_export_spike::RoundTripSettings settings;
  const text_export_spike::RowMeasurement measured =
      measurement_from_ink(to_measure, ink_of(0.0F, InkStatus::OtherFont), settings);
  EXPECT_TRUE(measured.problems.empty());
  // The space has no ink and the ligature was drawn in another font: neither is placed.
  ASSERT_EQ(measured.clusters.size(), 2U);
  EXPECT_EQ(text_of(measured, measured.clusters[0]), "A");
  EXPECT_NEAR(measured.clusters[0].reader_x, 0.01F, 1e-5F);
  EXPECT_NEAR(measured.clusters[0].deviation, 0.01F, 1e-5F);
  EXPECT_EQ(text_of(measured, measured.clusters[1]), "V");
  EXPECT_FLOAT_EQ(measured.clusters[1].deviation, 0.0F);
  EXPECT_NE(measured.element.find("AV fi"), std::string::npos);

  // The ligature's characters run to the row's last one with ink.
  const text_export_spike::RowMeasurement drawn =
      measurement_from_ink(to_measure, ink_of(0.0F, InkStatus::Measured), settings);
  ASSERT_EQ(drawn.clusters.size(), 3U);
  EXPECT_EQ(text_of(drawn, drawn.clusters[2]), "fi");
  EXPECT_FLOAT_EQ(drawn.clusters[2].deviation, 5.0F);

  // A row with nothing drawn has no text node, as a reading without one.
  const text_export_spike::RowMeasurement empty =
      measurement_from_ink(to_measure, RowInk{}, settings);
  ASSERT_EQ(empty.problems.size(), 1U);
  EXPECT_EQ(empty.problems[0].kind, text_export_spike::RowProblemKind::NoTextNode);
  // A picture's problem is the row's.
  const text_export_spike::RowMeasurement refused =
      measurement_from_ink(to_measure, RowInk{{}, {"no picture"}}, settings);
  ASSERT_EQ(refused.problems.size(), 1U);
  EXPECT_EQ(refused.problems[0].message, "no picture");
}

}  // namespace
}  // namespace text_export_audit
