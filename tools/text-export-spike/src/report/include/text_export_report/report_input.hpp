#pragma once

// What the HTML report shows, as plain values. The audit fills one ReportInput from its verdict;
// the report computes nothing that the verdict already knows, except the order of the rows.
//
// Every string may come from a draw list or a command line and is treated as untrusted text: the
// report escapes it wherever it writes markup. Lengths are in points. A figure may be NaN or
// infinite; the report shows it as such and ranks such a row as the worst.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace text_export_report {

/// One reader that measured the rows, as it reports itself.
struct ReaderInfo {
  std::string name;
  std::string version;
};

/// The font that both layouts used and whose outlines the pictures draw.
struct FontInfo {
  std::string name;
  std::string version;
  std::string sha256;  // lowercase hex
};

/// One setting of the run as the audit shows it, e.g. {"scale", "1"}.
struct Setting {
  std::string name;
  std::string value;
};

/// A row that was not measured, and why.
struct SkippedRow {
  std::string source;
  std::string text;
  std::string reason;
};

/// A character that the font lacks, and in how many rows it occurs.
struct MissingCharacter {
  std::string character;
  std::size_t rows = 0;
  /// How the character is written and named, shown beside it ("U+202F", "NARROW NO-BREAK
  /// SPACE"), since many such characters show as a box or not at all.
  std::string code_point = {};
  std::string name = {};
};

/// A distribution of deviations over every measured character.
struct ReaderFigures {
  float median = 0.0F;
  float p95 = 0.0F;
  float p99 = 0.0F;
  float max = 0.0F;
};

/// One export form through one reader, over every row.
struct CellFigures {
  std::string form;
  /// Index into ReportInput::readers.
  std::size_t reader = 0;
  /// The characters compared; no figures when there is none.
  std::size_t clusters = 0;
  std::optional<ReaderFigures> figures;
  /// Where the largest deviation is, as the rows' source names it; empty without figures.
  std::string worst_row;
  /// The threshold's verdict on the cell, ready to show ("passed", "exceeded 0.1 pt", "not
  /// measured"); empty without a threshold.
  std::string verdict;
};

/// How far two readers placed the same characters apart, by their indexes in
/// ReportInput::readers, `first` before `second`.
struct ReadersApart {
  std::size_t first = 0;
  std::size_t second = 0;
  /// Over every row: the characters both placed, and the 95th percentile and the largest of
  /// |x_first - x_second|. In a row: the largest only, `clusters` its characters.
  std::size_t clusters = 0;
  float p95 = 0.0F;
  float max = 0.0F;
  /// Over every row: the export form; empty in a row, which has its own.
  std::string form = {};
};

/// `count` deviations in [low, high); the last bin may have an infinite `high`, no upper end.
struct HistogramBin {
  float low = 0.0F;
  float high = 0.0F;
  std::size_t count = 0;
  /// The same count by reader of ReportInput::readers, in that order; empty when not known.
  std::vector<std::size_t> by_reader = {};
};

/// Where one reader put one character.
struct ReaderPlacement {
  /// The reader's x, in the same frame as the character's `screen_x`.
  float x = 0.0F;
  /// The audit's deviation for this character; its magnitude ranks and colours.
  float deviation = 0.0F;
};

/// One character of a row.
struct ReportCharacter {
  std::string text;
  /// Where the on-screen layout put the character, from the start of the row.
  float screen_x = 0.0F;
  /// True when the font lacks the character: it is drawn as the missing-glyph box and its
  /// placements, if any, take no part in the row's deviation.
  bool missing_from_font = false;
  /// One entry per reader of ReportInput::readers, in that order; empty when that reader did
  /// not place the character.
  std::vector<std::optional<ReaderPlacement>> readers;
};

/// One row in one export form, as every reader placed it.
struct ReportRow {
  /// Where the row came from and its form, e.g. "drawlist.json operation 12 row 0, x-list".
  std::string source;
  /// The row's export form, e.g. "x-list".
  std::string form;
  std::string text;
  float font_size = 0.0F;
  /// The exported SVG element, shown as text beside the picture.
  std::string element;
  std::vector<ReportCharacter> characters;
  /// What the readers found wrong with the row's document, each ready to show.
  std::vector<std::string> problems;
  /// What else is known of the row (its other origins, why a reader may reorder it), each
  /// ready to show.
  std::vector<std::string> notes;
  /// Whether a reader's deviation in the row is above that reader's bound.
  bool fails = false;
  /// With several readers: one entry per reader of ReportInput::readers, its largest deviation
  /// in the row (absent where it compared nothing), and each pair of readers that both compared
  /// the row. Empty with one reader.
  std::vector<std::optional<float>> reader_deviations;
  std::vector<ReadersApart> readers_apart;
};

/// A row that differs from the baseline, or is in only one of the two runs.
struct BaselineChange {
  /// Where the row came from, its form and reader.
  std::string source;
  std::string text;
  /// Its deviation or status in the baseline ("0.2 pt", "not matched"); empty for a new row.
  std::string before;
  /// Its deviation or status now; empty for a row gone.
  std::string now;
};

/// The run against an earlier run, every text ready to show.
struct BaselineShown {
  /// "Against the baseline FILE (tolerance 0.01 pt): 1 regression, ...".
  std::string headline;
  /// What moved many rows at once (a reader's or the font's version), each said once.
  std::vector<std::string> notices;
  /// Worst first.
  std::vector<BaselineChange> regressions;
  /// Best first.
  std::vector<BaselineChange> improvements;
  std::vector<BaselineChange> new_rows;
  std::vector<BaselineChange> gone;
};

/// One reader's figures for one export form in the comparison of forms.
struct FormReaderFigures {
  /// The largest and the 95th-percentile deviation; nothing when the reader measured nothing.
  std::optional<float> max;
  std::optional<float> p95;
  /// Why there are no figures, ready to show ("no pixels", "not measured"); empty with figures.
  std::string unmeasured;
};

/// One export form over every reader.
struct FormComparisonRow {
  std::string form;
  /// One entry per reader of ReportInput::readers, in that order.
  std::vector<FormReaderFigures> readers;
  /// The mean size of the form's documents in bytes; nothing when none was written.
  std::optional<std::size_t> document_bytes;
  /// Whether the form keeps the text as text.
  bool keeps_text = true;
};

/// The export forms side by side and the form to write text in.
struct FormComparisonTable {
  std::vector<FormComparisonRow> forms;
  /// The recommendation line, as every output gives it.
  std::string recommendation;
};

/// A reader's own pixels of a row, and the picture the embedded font gives of the row at the
/// same scale: `width` x `height` 8-bit ink coverage each (0 bare paper, 255 full ink), row-major
/// from the top.
struct InkStrip {
  /// The row, its export form and the reader, as the rows' source names them.
  std::string source;
  std::string text;
  /// Device pixels per point.
  double scale = 0.0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> reader;
  std::vector<std::uint8_t> font;
};

struct ReportInput {
  // What was audited.
  std::string command_line;
  std::vector<std::string> draw_lists;
  std::vector<Setting> settings;
  /// The export forms measured, the first one first, comma separated.
  std::string export_form;
  std::vector<ReaderInfo> readers;
  FontInfo font;
  std::string date;

  // The summary.
  std::size_t label_count = 0;
  /// The origins of the labels, and how many of them repeat an earlier label.
  std::size_t text_operations = 0;
  std::size_t sample_labels = 0;
  std::size_t repeats = 0;
  std::size_t row_count = 0;
  std::size_t cluster_count = 0;
  /// Rows per status over every export form and reader, e.g. {"not matched", 3}.
  std::vector<Setting> statuses;
  std::vector<SkippedRow> skipped;
  std::vector<MissingCharacter> missing_characters;
  /// Every export form × reader.
  std::vector<CellFigures> cells;
  /// With several readers, every pair of them.
  std::vector<ReadersApart> readers_apart;
  /// In ascending order of `low`.
  std::vector<HistogramBin> histogram;
  /// The bound for every reader, drawn on the histogram; nothing without one.
  std::optional<float> threshold;
  /// The threshold as given ("0.1 pt, firefox 0.2 pt"); empty without one.
  std::string threshold_text;
  /// The run's verdict, ready to show.
  std::string verdict;
  /// Nothing when the run was not compared with a baseline.
  std::optional<BaselineShown> baseline;
  /// With several export forms, the forms compared; nothing with one.
  std::optional<FormComparisonTable> export_forms;
  /// What the readers measured by their own pixels showed, one finding per export form and
  /// reader, each ready to show; empty when no reader was.
  std::vector<std::string> ink_findings;
  /// For the worst rows of the readers measured by ink, what they drew, worst first.
  std::vector<InkStrip> ink_strips;

  // The rows, in any order.
  std::vector<ReportRow> rows;
};

}  // namespace text_export_report
