#include <cmath>
#include <string>

#include <text_export_audit/reports.hpp>
#include <text_export_spike/output_text.hpp>

#include "baseline_text.hpp"

namespace text_export_audit {
namespace {

using text_export_spike::markup_text;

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
    const float above = std::isnan(*value) ? INFINITY : *value - *bound;
    if (above > 0.0F && (failing == nullptr || above > furthest)) {
      failing = &row;
      furthest = above;
    }
  }
  return failing;
}

// What the reader's pixels showed of the row.
void append_row_ink(std::string& text, const RowVerdict& row) {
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
// each pair of readers placed the rows apart.
std::string label_out(const LabelVerdict& label, const Verdict& verdict) {
  std::string text = "origins:";
  for (const auto& origin : label.origins) {
    text += ' ';
    text += text_export_spike::describe_origin(origin);
    text += ';';
  }
  text.back() = '\n';
  for (const RowVerdict& row : label.rows) {
    text += "row ";
    text += std::to_string(row.row);
    text += ' ';
    text += cell_text(verdict, row);
    text += ": ";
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
  }
  for (const ReaderDifference& difference : label.between_readers) {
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
  }
  return markup_text(text);
}

// The worst regression of each label, if any, by label.
std::vector<const ChangedRow*> regression_by_label(const Verdict& verdict) {
  std::vector<const ChangedRow*> found(verdict.labels.size(), nullptr);
  if (verdict.baseline) {
    for (const ChangedRow& change : verdict.baseline->regressions) {
      if (found[change.label] == nullptr) {
        found[change.label] = &change;
      }
    }
  }
  return found;
}

// The comparison as a whole, for the suite's output: what no single label carries.
std::string baseline_out(const Verdict& verdict) {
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

}  // namespace

std::string junit_report(const Verdict& verdict) {
  std::size_t failures = 0;
  std::size_t skipped = 0;
  std::size_t errors = 0;
  std::string cases;
  const std::string suite = markup_text(AUDIT_NAME);
  const std::vector<const ChangedRow*> regressions = regression_by_label(verdict);
  for (const LabelVerdict& label : verdict.labels) {
    cases +=
        "    <testcase classname=\"" + suite + "\" name=\"" +
        markup_text(origins_text(label) + ": " + text_export_spike::shortened(label.label.text)) +
        "\">\n";
    if (label.skipped) {
      ++skipped;
      cases += "      <skipped message=\"" + markup_text(*label.skipped) + "\"/>\n";
    } else if (const RowVerdict* row =
                   failing_row(label, verdict, &RowVerdict::deviation, &Cell::bound)) {
      ++failures;
      const std::string message = "deviation " + figure_text(*row->deviation) + " pt (" +
                                  cell_text(verdict, *row) + ", row " + std::to_string(row->row) +
                                  ") is above the threshold of " +
                                  number_text(*verdict.cell(row->form, row->reader).bound) + " pt";
      cases += "      <failure message=\"" + markup_text(message) + "\"/>\n";
    } else if (const RowVerdict* off =
                   failing_row(label, verdict, &RowVerdict::baseline_deviation, &Cell::bound_y)) {
      ++failures;
      const std::string message = "baseline deviation " + figure_text(*off->baseline_deviation) +
                                  " pt (" + cell_text(verdict, *off) + ", row " +
                                  std::to_string(off->row) + ") is above the threshold-y of " +
                                  number_text(*verdict.cell(off->form, off->reader).bound_y) +
                                  " pt";
      cases += "      <failure message=\"" + markup_text(message) + "\"/>\n";
    } else if (const ChangedRow* change =
                   regressions[static_cast<std::size_t>(&label - verdict.labels.data())]) {
      ++failures;
      const RowVerdict& worse = label.rows[change->row];
      const std::string message = "worse than the baseline by more than " +
                                  number_text(verdict.baseline->tolerance) + " pt (" +
                                  cell_text(verdict, worse) + ", row " + std::to_string(worse.row) +
                                  "): " + change_text(verdict, *change);
      cases += "      <failure message=\"" + markup_text(message) + "\"/>\n";
    } else if (!label.deviation) {
      ++skipped;
      cases += "      <skipped message=\"no row was measured\"/>\n";
    }
    if (!label.skipped) {
      cases += "      <system-out>" + label_out(label, verdict) + "</system-out>\n";
    }
    cases += "    </testcase>\n";
  }
  std::size_t tests = verdict.labels.size();
  if (const std::string message = run_errors(verdict); !message.empty()) {
    ++tests;
    ++errors;
    cases += "    <testcase classname=\"" + suite +
             "\" name=\"the run\">\n      <error message=\"" + markup_text(message) +
             "\"/>\n    </testcase>\n";
  }
  const std::string counts = " tests=\"" + std::to_string(tests) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
                             "\" skipped=\"" + std::to_string(skipped) + "\"";
  // How each reader was measured, as the suite's properties.
  std::string properties = "    <properties>\n";
  for (std::size_t r = 0; r < verdict.readers.size() && r < verdict.measuring.size(); ++r) {
    properties += "      <property name=\"measured by " + markup_text(verdict.readers[r].name) +
                  "\" value=\"" + markup_text(measuring_text(verdict.measuring[r])) + "\"/>\n";
  }
  properties += "    </properties>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + suite + "\"" + counts +
         ">\n  <testsuite name=\"" + suite + "\"" + counts + ">\n" + properties + cases +
         (verdict.baseline ? "    <system-out>" + baseline_out(verdict) + "</system-out>\n" : "") +
         "  </testsuite>\n</testsuites>\n";
}

}  // namespace text_export_audit
