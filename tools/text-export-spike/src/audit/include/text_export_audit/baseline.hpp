#pragma once

// An earlier run's JSON report taken as the accepted state, and how this run differs from it.
// The comparison is a plain value of the verdict, built once; every output renders it.
//
// Contract
// - Labels are matched first by text, size, wrap width and first origin together; those left
//   over then by text, size and wrap width alone (the label moved in its draw list), and those
//   still left over by their first origin alone (the label was edited in place). Within a pair of
//   labels, rows are matched by their row, export form and reader's name. A row of a label left
//   unmatched, or of no row of the other label, is new or gone.
// - A row got worse when its deviation grew by more than the tolerance, or when it was measured
//   in the baseline and is not now; better when it shrank by more than the tolerance, or when it
//   is measured now and was not then. A NaN deviation is worse than any number.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <text_export_spike/labels.hpp>
#include <text_export_spike/svg_export.hpp>

namespace text_export_audit {

/// The tolerance when none is given, in points: above the noise of a float's last digits, far
/// below a drift anyone sees.
inline constexpr float DEFAULT_BASELINE_TOLERANCE = 0.01F;

/// One row of one export form through one reader, as the baseline recorded it.
struct BaselineRow {
  std::string label_text;
  float size = 0.0F;
  std::optional<float> wrap_width;
  text_export_spike::LabelOrigin origin;
  std::size_t row = 0;
  std::string text;
  text_export_spike::ExportForm form = text_export_spike::ExportForm::TextLength;
  std::string reader;
  std::string status;
  /// Only for a measured row; NaN when its deviation was not a number.
  std::optional<float> deviation;
};

struct BaselineReader {
  std::string name;
  std::string version;
};

struct Baseline {
  /// The file it was read from, as given.
  std::string file;
  std::string font_sha256;
  std::vector<BaselineReader> readers;
  std::vector<BaselineRow> rows;
};

/// The text by which a label is known apart from its origins: equal for equal text, size and
/// wrap width only.
[[nodiscard]] std::string label_content_key(std::string_view text, float size,
                                            std::optional<float> wrap_width);

/// The text by which a row of a label is known: equal for equal row, export form and reader
/// only.
[[nodiscard]] std::string row_cell_key(std::size_t row, text_export_spike::ExportForm form,
                                       std::string_view reader);

/// The baseline in `document`, a JSON report of this program; the message names `file` and says
/// what is wrong, with its line and column where the JSON itself is at fault.
[[nodiscard]] std::variant<Baseline, std::string> parse_baseline(std::string_view document,
                                                                 const std::string& file);

/// `parse_baseline` of the file at `path`, refused when larger than `max_size` bytes.
[[nodiscard]] std::variant<Baseline, std::string> read_baseline(const std::string& path,
                                                                std::uint64_t max_size);

/// Why the baseline cannot be compared with a run on the font of digest `font_sha256`, if it
/// cannot: it was made with another font and `allow_font_change` is false.
[[nodiscard]] std::optional<std::string> baseline_font_problem(const Baseline& baseline,
                                                               std::string_view font_sha256,
                                                               bool allow_font_change);

/// A row of this run that differs from the baseline, or is not in it: an index into
/// Verdict::labels and one into that label's rows.
struct ChangedRow {
  std::size_t label = 0;
  std::size_t row = 0;
  /// As the baseline recorded the row; nothing for a new row.
  std::optional<BaselineRow> before;
};

struct ReaderVersionChange {
  std::string reader;
  std::string before;
  std::string now;
};

/// This run against the baseline.
struct BaselineComparison {
  std::string file;
  float tolerance = DEFAULT_BASELINE_TOLERANCE;
  /// The font digests, when they differ (and that was allowed).
  std::optional<std::string> font_before;
  std::optional<std::string> font_now;
  /// Each reader of both runs whose version changed, in the run's order of readers.
  std::vector<ReaderVersionChange> reader_versions;
  /// Worse by more than the tolerance, the largest growth first (a row no longer measured or
  /// NaN now first of all), earlier first among equal ones.
  std::vector<ChangedRow> regressions;
  /// Better by more than the tolerance, the largest fall first (a row measured only now first).
  std::vector<ChangedRow> improvements;
  /// In this run only, in the run's order.
  std::vector<ChangedRow> new_rows;
  /// In the baseline only, in its order.
  std::vector<BaselineRow> gone;
  /// Matched and neither worse nor better beyond the tolerance.
  std::size_t unchanged = 0;
  /// How many of each kind of change the summary lists (the run's --top).
  std::size_t listed = 0;
};

}  // namespace text_export_audit
