#pragma once

// The verdict of an audit: one model, built once from the audit's results, that every output
// (the summary, JSON, JUnit, the HTML report) renders and nothing else. Each figure is worked
// out here, once, so that no two outputs can tell a different story.
//
// Contract
// - Every row in every export form through every reader has one status; only a measured row
//   has a deviation. Nothing that was not measured is ever shown as 0 or as a pass.
// - Cells are every export form × reader of the run, forms outer, readers inner, in the
//   settings' order. The threshold covers every cell that measured something; a cell that
//   measured nothing neither passes nor fails.
// - Percentiles are nearest-rank; the deviation of a cluster left out counts nowhere.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <text_export_audit/audit.hpp>
#include <text_export_audit/baseline.hpp>
#include <text_export_audit/export_comparison.hpp>
#include <text_export_audit/reader_comparison.hpp>
#include <text_export_audit/run_facts.hpp>

namespace text_export_audit {

/// Nearest-rank percentiles of a set of deviations, in points; absent figures when there is
/// none (see Cell::deviation).
struct Distribution {
  std::size_t count = 0;
  float median = 0.0F;
  float p95 = 0.0F;
  float p99 = 0.0F;
  float max = 0.0F;
};

/// Nearest-rank percentiles; all zero when `deviations` is empty. Reorders its argument.
[[nodiscard]] Distribution distribution_of(std::vector<float>& deviations);

enum class RowStatus {
  /// The reader placed the row and some cluster was compared.
  Measured,
  /// The reader placed the row, but every cluster was left out (see RowVerdict::reason).
  NothingToCompare,
  /// The reader laid out another number of characters than the row has.
  NotMatched,
  /// The reader had failed before the row, so it never read it.
  ReaderFailed,
  /// The row was not read: its document could not be written, or the reader refused it.
  Skipped,
};

inline constexpr std::array<RowStatus, 5> ROW_STATUSES{
    RowStatus::Measured, RowStatus::NothingToCompare, RowStatus::NotMatched,
    RowStatus::ReaderFailed, RowStatus::Skipped};

/// "measured", "nothing to compare", "not matched", "reader failed", "skipped".
[[nodiscard]] std::string_view status_name(RowStatus status);

/// How many rows have each status, in the order of ROW_STATUSES.
using StatusCounts = std::array<std::size_t, ROW_STATUSES.size()>;

/// How far a reader's DOM and its ink may lie apart and still agree, in points: the DOM's own
/// rounding (a browser reports positions to 1/64 unit) plus the ink fit's error on a browser's
/// pixels at the default scale (within 0.02 pt where the DOM is right).
inline constexpr float DOM_INK_PRECISION = 0.03F;

/// "measured", "no ink expected", "not drawn" or "other font".
[[nodiscard]] std::string_view ink_status_name(ink_measure::InkStatus status);

/// One cluster with ink as the reader's own pixels showed it.
struct ClusterInk {
  std::size_t char_index = 0;
  ink_measure::InkStatus status = ink_measure::InkStatus::Measured;
  /// Where its glyph origin was drawn, relative to the element's x, and how far from the
  /// screen's x; only when drawn in the embedded font (and the deviation only where the row's
  /// measurement places the cluster on screen).
  std::optional<float> x;
  std::optional<float> deviation;
  /// How far below the element's baseline its baseline was drawn (negative: above); only when
  /// drawn in the embedded font.
  std::optional<float> baseline;
  /// How well the ink matches the embedded font's glyph, 0 to 1.
  double score = 0.0;
  /// With the DOM measured beside: the x the DOM reports, and |DOM x - ink x|.
  std::optional<float> dom_x;
  std::optional<float> apart;
};

/// One row of a label in one export form through one reader.
struct RowVerdict {
  /// The row's index within its label, top to bottom.
  std::size_t row = 0;
  std::string text;
  text_export_spike::ExportForm form = text_export_spike::ExportForm::TextLength;
  /// Index into Verdict::readers.
  std::size_t reader = 0;
  RowStatus status = RowStatus::Measured;
  /// Why the row has no measurement, ready to show; empty when measured.
  std::string reason;
  /// The largest deviation of a compared cluster; only for a measured row.
  std::optional<float> deviation;
  /// The cluster where it occurs, as an index into measurement.clusters.
  std::optional<std::size_t> worst_cluster;
  /// Clusters compared and left out.
  std::size_t compared = 0;
  std::size_t left_out = 0;
  text_export_spike::RowMeasurement measurement;
  /// Whether the reader's pixels of the row were measured (its reader was measured by ink).
  bool by_ink = false;
  /// Every cluster with ink, in order (none for a space); empty unless by ink.
  std::vector<ClusterInk> ink;
  /// Why the row's ink was not measured, ready to show; empty when it was or was not asked.
  std::string ink_reason;
  /// The largest |baseline| over the clusters drawn in the embedded font, and the cluster (an
  /// index into `ink`); nothing when none was.
  std::optional<float> baseline_deviation;
  std::optional<std::size_t> worst_baseline;
  /// Clusters whose ink is another font's (or the missing-glyph box), and clusters with no ink
  /// where the font has some: neither has a position.
  std::size_t other_font = 0;
  std::size_t not_drawn = 0;
  /// With the DOM measured beside: the largest |DOM x - ink x| and the clusters where it is
  /// above DOM_INK_PRECISION.
  std::optional<float> dom_ink_apart;
  std::size_t disagreeing = 0;
  /// What the reader drew, for a row among its worst (AuditSettings::rows_pictured).
  std::optional<RowPixels> pixels;
};

/// One label, with every origin that produced it (a repeat merged into it keeps its own).
struct LabelVerdict {
  text_export_spike::Label label;
  /// The first origin met, then every repeat's, in order.
  std::vector<text_export_spike::LabelOrigin> origins;
  /// Why the label has no rows (its size cannot be drawn).
  std::optional<std::string> skipped;
  std::vector<RowVerdict> rows;
  /// Every pair of readers that compared a row, per row and export form.
  std::vector<ReaderDifference> between_readers;
  /// The largest deviation of a measured row, over every form and reader; nothing when no row
  /// was measured.
  std::optional<float> deviation;
};

/// A row among the worst of the run: an index into Verdict::labels and one into its rows, which
/// names the row's export form and reader.
struct RowRef {
  std::size_t label = 0;
  std::size_t row = 0;
};

/// One export form through one reader, over every row.
struct Cell {
  text_export_spike::ExportForm form = text_export_spike::ExportForm::TextLength;
  std::size_t reader = 0;
  /// Clusters compared, and left out, over the rows the reader placed.
  std::size_t compared = 0;
  std::size_t left_out = 0;
  StatusCounts rows{};
  /// Over the compared clusters; nothing when none was compared.
  std::optional<Distribution> deviation;
  /// The measured row with the cell's largest deviation, the first of equal ones.
  std::optional<RowRef> worst;
  /// The bound the threshold sets for the cell's reader, if any.
  std::optional<float> bound;
  /// Whether the cell's largest deviation is within its bound; nothing without a bound or
  /// without a measurement.
  std::optional<bool> passed;
  /// Whether the reader was measured by its ink.
  bool by_ink = false;
  /// Over every cluster drawn in the embedded font: |baseline|; nothing when there is none.
  std::optional<Distribution> baseline;
  std::optional<RowRef> worst_baseline;
  std::size_t other_font = 0;
  std::size_t not_drawn = 0;
  /// With the DOM measured beside: |DOM x - ink x| over every cluster both placed, and how many
  /// of them lie apart by more than DOM_INK_PRECISION; the measured row where they lie furthest
  /// apart.
  std::optional<Distribution> dom_vs_ink;
  std::size_t disagreeing = 0;
  std::optional<RowRef> worst_apart;
  /// The bound --threshold-y sets for the cell's reader, and whether the cell's largest
  /// baseline deviation is within it (nothing without a bound or without a baseline).
  std::optional<float> bound_y;
  std::optional<bool> passed_y;
};

/// How far two readers placed the same clusters apart in one export form, over every row both
/// compared, and the row where the largest distance occurs.
struct ReaderPair {
  text_export_spike::ExportForm form = text_export_spike::ExportForm::TextLength;
  /// Indexes into Verdict::readers, `first` before `second`.
  std::size_t first = 0;
  std::size_t second = 0;
  /// Nothing when no cluster was compared by both.
  std::optional<Distribution> deviation;
  /// The label and the index of the row within it; only with a deviation.
  std::size_t worst_label = 0;
  std::size_t worst_row = 0;
};

/// Deviations from `lower` (included) up to `upper` (excluded; the last bin has no upper end).
struct HistogramBin {
  float lower = 0.0F;
  std::optional<float> upper;
  std::size_t count = 0;
  /// The same count by reader, in the order of Verdict::readers; they add up to `count`.
  std::vector<std::size_t> by_reader = {};
};

/// A character the embedded font lacks, and in how many rows (of a label, counted once
/// whatever the forms and readers) it occurs.
struct MissingCharacter {
  char32_t character = 0;
  std::size_t rows = 0;
};

/// What the threshold asks: a bound for every reader, and readers' own bounds.
struct Threshold {
  std::optional<float> all;
  /// By reader name, in the order given.
  std::vector<std::pair<std::string, float>> readers;

  [[nodiscard]] bool empty() const { return !all && readers.empty(); }
  /// The bound of the reader of that name, if any.
  [[nodiscard]] std::optional<float> bound_for(std::string_view reader) const;
};

/// The threshold from its command-line values, each "PT" or "READER=PT" with a reader of
/// `reader_names`; the message, which starts with `option`, says what is wrong with the first
/// bad one.
[[nodiscard]] std::variant<Threshold, std::string> parse_threshold(
    const std::vector<std::string>& values, const std::vector<std::string>& reader_names,
    std::string_view option = "--threshold");

/// The run's settings as every output shows them.
struct RunSettings {
  std::vector<std::string> files;
  bool samples = false;
  std::string filter;
  bool filter_exact_case = false;
  float scale = 1.0F;
  float pixels_per_point = 8.0F;
  bool hinting = false;
  float element_x = 0.0F;
  float element_y = 0.0F;
  std::vector<text_export_spike::ExportForm> forms;
  /// As asked; nothing: each reader its own way (Verdict::measuring says how each was).
  std::optional<MeasureBy> measure;
  double ink_scale = text_export_spike::DEFAULT_INK_SCALE;
};

/// The overall outcome of the run.
enum class Outcome {
  /// Within the threshold, or no threshold given.
  Passed,
  /// A cell's deviation, or its baseline deviation, is above its bound.
  Exceeded,
  /// Within the threshold (or none given), but a row got worse than the baseline.
  Regressed,
  /// No cluster was compared at all: the run says nothing about the export.
  NothingCompared,
};

struct Verdict {
  RunFacts run;
  RunSettings settings;
  FontFacts font;
  /// The readers as they reported themselves (with their known differences), in order.
  std::vector<text_export_spike::ReaderIdentity> readers;
  /// How each reader was measured, in the same order.
  std::vector<ReaderMeasuring> measuring;
  /// Each reader failure met, once, in order of reader.
  std::vector<std::string> reader_failures;

  std::vector<LabelVerdict> labels;
  /// The labels' origins: draw-list operations and sample rows, and how many of them were
  /// merged into an earlier equal label.
  std::size_t text_operations = 0;
  std::size_t sample_rows = 0;
  std::size_t repeats = 0;
  /// The rows of the labels (each once, whatever the forms and readers).
  std::size_t rows = 0;

  /// Every export form × reader.
  std::vector<Cell> cells;
  /// Every pair of readers in every export form.
  std::vector<ReaderPair> pairs;
  /// Over every compared cluster of every cell; nothing when none was compared.
  std::optional<Distribution> deviation;
  std::vector<HistogramBin> histogram;
  /// By code point.
  std::vector<MissingCharacter> missing;
  /// The measured rows with the largest deviation over every cell, largest first (a NaN
  /// deviation first of all), earlier first among equal ones.
  std::vector<RowRef> worst;
  /// Labels that could not be drawn, with their reason.
  std::size_t skipped_labels = 0;

  Threshold threshold;
  /// The smallest threshold every cell passes: the largest deviation over every cell; nothing
  /// when nothing was measured.
  std::optional<float> smallest_passing_threshold;
  /// This run against an earlier one's report, when one was given.
  std::optional<BaselineComparison> baseline;
  /// The bounds of the baseline deviation, the distribution of it over every cell (nothing when
  /// no reader was measured by ink) and the smallest bound every cell passes.
  Threshold threshold_y;
  std::optional<Distribution> baseline_y;
  std::optional<float> smallest_passing_threshold_y;
  Outcome outcome = Outcome::Passed;
  /// The forms side by side and the one to write text in; only when the run has several forms.
  std::optional<ExportComparison> comparison;

  /// The cell of that form and reader.
  [[nodiscard]] const Cell& cell(text_export_spike::ExportForm form, std::size_t reader) const;
  /// The row a reference names.
  [[nodiscard]] const RowVerdict& row(RowRef ref) const;
  /// Rows per status over every cell.
  [[nodiscard]] StatusCounts status_counts() const;
};

/// A baseline to compare the run with, and the tolerance of the comparison in points.
struct BaselineCheck {
  Baseline baseline;
  float tolerance = DEFAULT_BASELINE_TOLERANCE;
};
/// Whether the row was not given to its reader because its form has no characters (outlines):
/// the same for every row of the form, so that the outputs for people tell it once per cell.
[[nodiscard]] bool has_no_characters(const RowVerdict& row);

/// The rows of each cell that has_no_characters, by the cell's index in Verdict::cells.
[[nodiscard]] std::vector<std::size_t> rows_without_characters(const Verdict& verdict);

/// Builds the verdict; `top` bounds the worst rows.
[[nodiscard]] Verdict build_verdict(AuditResult result, const AuditSettings& settings,
                                    Threshold threshold, std::size_t top, RunFacts facts,
                                    Threshold threshold_y = {},
                                    const BaselineCheck* baseline = nullptr);

/// "FILE operation N", "sample row R", ...; with repeats, the first then "and N more".
[[nodiscard]] std::string origins_text(const LabelVerdict& label);

/// The text of a row's reader, with its version when it gave one and the program it ran:
/// "measured by: builtin: its own layout; webkit: its ink, its DOM beside; pixels at 8 px/pt":
/// how each reader was measured, and the pictures' scale when any reader's ink was measured
/// ("outlines by their ink at 8 px/pt" when only the outlines form's was).
[[nodiscard]] std::string measuring_line(const Verdict& verdict);

/// "chromium 120.0 (/usr/lib/chromium/chromium)".
[[nodiscard]] std::string reader_text(const text_export_spike::ReaderIdentity& reader);

}  // namespace text_export_audit
