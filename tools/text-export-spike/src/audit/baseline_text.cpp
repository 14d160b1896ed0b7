/*
 * Turns the results of a finished baseline comparison into short English phrases and compares
 * nothing itself. Figures pass through measured_text, which the texts for changed and gone rows
 * share, so a missing deviation reads the same in both. A changed row holds only indexes into the
 * verdict, so its text needs the verdict it was compared from, while a gone row carries all it
 * prints.
 */
#include "baseline_text.hpp"

#include <text_export_spike/debug_form.hpp>
#include <text_export_spike/output_text.hpp>

namespace text_export_audit {
namespace {

// Zero takes the plural: "0 regressions", "1 regression", "2 regressions".
std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace

// A NaN deviation still counts as present, so it is printed as a figure and not replaced by the
// status.
std::string measured_text(const std::optional<float>& deviation, const std::string& status) {
  if (!deviation) {
    return status;
  }
  std::string text = text_export_spike::figure_text(*deviation);
  text += " pt";
  return text;
}

std::string change_text(const Verdict& verdict, const ChangedRow& change) {
  // The indexes are not checked: labels and rows must still stand in the order they had when
  // compared.
  const RowVerdict& row = verdict.labels[change.label].rows[change.row];
  // The earlier row is read without a test, so a new row, which has none, must not be passed here.
  std::string text = measured_text(change.before->deviation, change.before->status);
  text += " in the baseline, ";
  text += measured_text(row.deviation, std::string(status_name(row.status)));
  text += " now";
  // Rows are matched by index, form and reader, so a label edited in place can pair rows whose
  // texts differ.
  if (change.before->text != row.text) {
    // The debug form, as the summary shows every text: it cannot garble a terminal.
    text += " (the row was ";
    // Shortened before it is escaped, so that the cut cannot split an escape.
    text += text_export_spike::debug_string(text_export_spike::shortened(change.before->text));
    text += ')';
  }
  return text;
}

std::vector<std::string> baseline_notices(const BaselineComparison& comparison) {
  std::vector<std::string> notices;
  for (const ReaderVersionChange& change : comparison.reader_versions) {
    notices.push_back("reader " + change.reader + " changed version: " +
                      (change.before.empty() ? "none given" : change.before) +
                      " in the baseline, " + (change.now.empty() ? "none given" : change.now) +
                      " now; its rows may move together");
  }
  if (comparison.font_before) {
    // Both digests are set together, so testing the earlier one covers this read too.
    notices.push_back("the font changed: SHA-256 " + *comparison.font_before +
                      " in the baseline, " + *comparison.font_now + " now");
  }
  return notices;
}

std::string baseline_counts_text(const BaselineComparison& comparison) {
  return plural(comparison.regressions.size(), "regression", "regressions") + ", " +
         plural(comparison.improvements.size(), "improvement", "improvements") + ", " +
         plural(comparison.new_rows.size(), "new row", "new rows") + ", " +
         plural(comparison.gone.size(), "gone row", "gone rows") + ", " +
         std::to_string(comparison.unchanged) + " unchanged";
}

std::string cell_text(const Verdict& verdict, const RowVerdict& row) {
  std::string text(form_name(row.form));
  text += " / ";
  text += verdict.readers[row.reader].name;
  return text;
}

std::string gone_row_text(const BaselineRow& row) {
  std::string text = text_export_spike::describe_origin(row.origin);
  text += " row ";
  text += std::to_string(row.row);
  text += ", ";
  text += form_name(row.form);
  text += " / ";
  text += row.reader;
  text += ": was ";
  text += measured_text(row.deviation, row.status);
  return text;
}

}  // namespace text_export_audit
