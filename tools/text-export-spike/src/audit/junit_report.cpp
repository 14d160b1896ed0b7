/*
 * Turns a finished verdict into a JUnit XML document with one test case per label, written to a
 * sink as it goes. write_junit_report walks the labels twice: label_case first decides each one
 * for the counts in the opening tags, then decides it again for the element inside its test case,
 * so both walks have to pass the same arguments. Text taken from the verdict is escaped before it
 * reaches the sink. Errors of the run itself share one extra test case, and the comparison with a
 * baseline goes into the suite's own system-out.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <text_export_audit/reports.hpp>
#include <text_export_spike/output_text.hpp>

#include "baseline_text.hpp"

namespace text_export_audit {
namespace {

using text_export_spike::markup_text;
using text_export_spike::TextSink;

// The measured row of the label whose `figure` is furthest above its cell's `bound`, if any.
const RowVerdict* failing_row(const LabelVerdict& label, const Verdict& verdict,
                              std::optional<float> RowVerdict::*figure,
                              std::optional<float> Cell::*bound_of) {
  const RowVerdict* failing = nullptr;
  float furthest = 0.0F;
  for (const RowVerdict& row : label.rows) {
    const std::optional<float> bound = verdict.cell(row.form, row.reader).*bound_of;
    const std::optional<float> value = row.*figure;
    if (!value || !bound) {
      continue;
    }
    // A NaN figure counts as infinitely far above its bound: compared as it is, it would never be
    // greater and the row would pass. Otherwise a figure of 0.75 with a bound of 0.5 is 0.25
    // above.
    const float above = std::isnan(*value) ? INFINITY : *value - *bound;
    // A figure equal to its bound does not fail, and of rows equally far above the first one
    // stays.
    if (above > 0.0F && (failing == nullptr || above > furthest)) {
      failing = &row;
      furthest = above;
    }
  }
  return failing;
}

// What the reader's pixels showed of the row.
void append_row_ink(std::string& text, const RowVerdict& row) {
  // With a reason for the missing ink, none of the figures below are told.
  if (!row.ink_reason.empty()) {
    text += "; ink not measured: ";
    text += row.ink_reason;
    return;
  }
  if (row.baseline_deviation) {
    text += "; baseline ";
    text += figure_text(*row.baseline_deviation);
    text += " pt off";
  }
  // Both counts are told as soon as one is above zero, so "0 clusters drawn in another font, 2 not
  // drawn" can occur.
  if (row.other_font + row.not_drawn > 0) {
    text += "; ";
    text += std::to_string(row.other_font);
    text += " clusters drawn in another font, ";
    text += std::to_string(row.not_drawn);
    text += " not drawn";
  }
  if (row.dom_ink_apart) {
    text += "; DOM and ink ";
    text += number_text(*row.dom_ink_apart);
    text += " pt apart at most";
    if (row.disagreeing > 0) {
      text += ", ";
      text += std::to_string(row.disagreeing);
      text += " clusters beyond ";
      text += number_text(DOM_INK_PRECISION);
      text += " pt";
    }
  }
}

// Every origin, every row in every form through every reader with its status, and how far
// each pair of readers placed the rows apart; escaped line by line as it is written, since a
// long label has a line for each of its many rows.
void write_label_out(TextSink& out, const LabelVerdict& label, const Verdict& verdict) {
  std::string text = "origins:";
  for (const auto& origin : label.origins) {
    text += ' ';
    text += text_export_spike::describe_origin(origin);
    text += ';';
  }
  // The last separator becomes the line end: "origins: a; b;" turns into "origins: a; b" and a
  // newline.
  text.back() = '\n';
  // Escapes the pending line into the sink's buffer, lets the sink pass it on, and empties `text`
  // for the next line. A line that is not followed by this call would run into the next one.
  const auto put = [&out, &text] {
    text_export_spike::append_markup_text(out.text(), text);
    out.pass_on_if_full();
    text.clear();
  };
  put();
  for (const RowVerdict& row : label.rows) {
    text += "row ";
    text += std::to_string(row.row);
    text += ' ';
    text += cell_text(verdict, row);
    text += ": ";
    // A row without a deviation tells its status and reason in place of a figure.
    if (row.deviation) {
      text += "deviation ";
      text += figure_text(*row.deviation);
      text += " pt";
    } else {
      text += status_name(row.status);
      text += ": ";
      text += row.reason;
    }
    if (row.measurement.reordering) {
      text += " (may be reordered: ";
      text += *row.measurement.reordering;
      text += ')';
    }
    if (row.by_ink) {
      append_row_ink(text, row);
    }
    text += '\n';
    put();
  }
  for (const ReaderDifference& difference : label.between_readers) {
    // Without a character index the pair has no largest distance, and its deviation is no measured
    // figure.
    if (!difference.char_index) {
      continue;
    }
    text += "row ";
    text += std::to_string(difference.row);
    text += ' ';
    text += form_name(difference.form);
    text += ": ";
    text += verdict.readers[difference.first].name;
    text += " and ";
    text += verdict.readers[difference.second].name;
    text += ' ';
    text += figure_text(difference.deviation);
    text += " pt apart\n";
    put();
  }
}

// The worst regression of each label, if any, by label.
std::vector<const ChangedRow*> regression_by_label(const Verdict& verdict) {
  // One slot per label, at the label's index in the verdict; it stays null without a regression or
  // a baseline.
  std::vector<const ChangedRow*> found(verdict.labels.size(), nullptr);
  if (verdict.baseline) {
    for (const ChangedRow& change : verdict.baseline->regressions) {
      // The first regression met for a label is kept, so this relies on the list having the worst
      // ones first.
      if (found[change.label] == nullptr) {
        found[change.label] = &change;
      }
    }
  }
  return found;
}

// The comparison as a whole, for the suite's output: what no single label carries.
std::string baseline_out(const Verdict& verdict) {
  // The caller has to make sure that there is a baseline.
  const BaselineComparison& comparison = *verdict.baseline;
  std::string text = "against the baseline " + comparison.file + " (tolerance " +
                     number_text(comparison.tolerance) +
                     " pt): " + baseline_counts_text(comparison) + "\n";
  for (const std::string& notice : baseline_notices(comparison)) {
    text += notice + "\n";
  }
  for (const BaselineRow& row : comparison.gone) {
    text += "gone: " + gone_row_text(row) + " " + text_export_spike::shortened(row.text) + "\n";
  }
  return markup_text(text);
}

// An empty result means that the run had no error; write_junit_report decides by it whether to add
// the extra test case.
std::string run_errors(const Verdict& verdict) {
  std::string message;
  if (verdict.outcome == Outcome::NothingCompared) {
    message = "nothing was compared: the run says nothing about the export";
  }
  for (const std::string& failure : verdict.reader_failures) {
    message += message.empty() ? "" : "; ";
    message += "reader failure: ";
    message += failure;
  }
  return message;
}

// What a label's test case says: failed, skipped or passed, and why.
struct LabelCase {
  enum class Kind { Passed, Failed, Skipped };
  Kind kind = Kind::Passed;
  std::string message;
};

// The first check that applies decides: a skipped label, a deviation above its bound, a baseline
// deviation above its bound, a regression, and last a label without any measured row. A label with
// several troubles therefore reports only the first of them.
LabelCase label_case(const LabelVerdict& label, const Verdict& verdict,
                     const ChangedRow* regression) {
  if (label.skipped) {
    return {LabelCase::Kind::Skipped, *label.skipped};
  }
  // failing_row returns only rows that have both the figure and the bound, which is why both can
  // be dereferenced below.
  if (const RowVerdict* row = failing_row(label, verdict, &RowVerdict::deviation, &Cell::bound)) {
    return {LabelCase::Kind::Failed,
            "deviation " + figure_text(*row->deviation) + " pt (" + cell_text(verdict, *row) +
                ", row " + std::to_string(row->row) + ") is above the threshold of " +
                number_text(*verdict.cell(row->form, row->reader).bound) + " pt"};
  }
  if (const RowVerdict* off =
          failing_row(label, verdict, &RowVerdict::baseline_deviation, &Cell::bound_y)) {
    return {LabelCase::Kind::Failed,
            "baseline deviation " + figure_text(*off->baseline_deviation) + " pt (" +
                cell_text(verdict, *off) + ", row " + std::to_string(off->row) +
                ") is above the threshold-y of " +
                number_text(*verdict.cell(off->form, off->reader).bound_y) + " pt"};
  }
  if (regression != nullptr) {
    // `regression->row` is an index into the label's rows, whereas the number in the message is
    // the row's own. A regression is only found when there is a baseline, so its tolerance can be
    // read.
    const RowVerdict& worse = label.rows[regression->row];
    return {LabelCase::Kind::Failed,
            "worse than the baseline by more than " + number_text(verdict.baseline->tolerance) +
                " pt (" + cell_text(verdict, worse) + ", row " + std::to_string(worse.row) +
                "): " + change_text(verdict, *regression)};
  }
  // Checked after the failures, so that a label with nothing measured does not count as passed.
  if (!label.deviation) {
    return {LabelCase::Kind::Skipped, "no row was measured"};
  }
  return {};
}

}  // namespace

void write_junit_report(const Verdict& verdict, TextSink& out) {
  const std::vector<const ChangedRow*> regressions = regression_by_label(verdict);
  // The suite's counts come first in the document: they are counted before any case is written,
  // so that no case need be held until the end.
  std::size_t failures = 0;
  std::size_t skipped = 0;
  // `regressions` has the same indices as the labels, here and in the second walk.
  for (std::size_t l = 0; l < verdict.labels.size(); ++l) {
    const LabelCase::Kind kind = label_case(verdict.labels[l], verdict, regressions[l]).kind;
    failures += kind == LabelCase::Kind::Failed ? 1 : 0;
    skipped += kind == LabelCase::Kind::Skipped ? 1 : 0;
  }
  const std::string errors_message = run_errors(verdict);
  // All errors of the run share one test case: ten labels and two reader failures make 11 tests
  // and 1 error.
  const std::size_t errors = errors_message.empty() ? 0 : 1;
  const std::size_t tests = verdict.labels.size() + errors;
  const std::string suite = markup_text(AUDIT_NAME);
  // The document has a single suite, so the same counts stand on both the outer and the inner
  // element.
  const std::string counts = " tests=\"" + std::to_string(tests) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
                             "\" skipped=\"" + std::to_string(skipped) + "\"";
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + suite + "\"" + counts +
         ">\n  <testsuite name=\"" + suite + "\"" + counts + ">\n";
  // How each reader was measured, as the suite's properties.
  out += "    <properties>\n";
  // Stops at the shorter list, since a reader may have no entry in `measuring`.
  for (std::size_t r = 0; r < verdict.readers.size() && r < verdict.measuring.size(); ++r) {
    out += "      <property name=\"measured by " + markup_text(verdict.readers[r].name) +
           "\" value=\"" + markup_text(measuring_text(verdict.measuring[r])) + "\"/>\n";
  }
  out += "    </properties>\n";
  for (std::size_t l = 0; l < verdict.labels.size(); ++l) {
    const LabelVerdict& label = verdict.labels[l];
    out +=
        "    <testcase classname=\"" + suite + "\" name=\"" +
        markup_text(origins_text(label) + ": " + text_export_spike::shortened(label.label.text)) +
        "\">\n";
    const LabelCase found = label_case(label, verdict, regressions[l]);
    // A passed label gets neither element, which is how JUnit tells a pass.
    if (found.kind == LabelCase::Kind::Skipped) {
      out += "      <skipped message=\"" + markup_text(found.message) + "\"/>\n";
    } else if (found.kind == LabelCase::Kind::Failed) {
      out += "      <failure message=\"" + markup_text(found.message) + "\"/>\n";
    }
    // This asks for the label's own skip, not for the kind of its case: a label skipped because no
    // row was measured still lists its rows with their reasons.
    if (!label.skipped) {
      out += "      <system-out>";
      // Writes straight into the sink between the two tags, so a long label is never held as one
      // string.
      write_label_out(out, label, verdict);
      out += "</system-out>\n";
    }
    out += "    </testcase>\n";
  }
  // This is the case that `errors` added to the number of tests; the two have to stay in step.
  if (errors > 0) {
    out += "    <testcase classname=\"" + suite + "\" name=\"the run\">\n      <error message=\"" +
           markup_text(errors_message) + "\"/>\n    </testcase>\n";
  }
  if (verdict.baseline) {
    out += "    <system-out>" + baseline_out(verdict) + "</system-out>\n";
  }
  out += "  </testsuite>\n</testsuites>\n";
  out.finish();
}

std::string junit_report(const Verdict& verdict) {
  TextSink out;
  write_junit_report(verdict, out);
  // The sink was made without a receiver, so the document is still in its buffer, and moving it
  // out saves a copy.
  return std::move(out.text());
}

}  // namespace text_export_audit
