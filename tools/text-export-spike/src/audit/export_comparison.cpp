/*
 * Reduces the verdict's cells, one for each form and reader, to one comparison per form, ranks the
 * forms and renders the outcome as a matrix and a recommendation. compare_exports must run first,
 * on a verdict whose cells are filled. The text functions then need that same verdict, because the
 * comparison refers to readers by index and takes names and per-reader figures from it. The forms
 * stay in the run's order, and the ranking is a separate list of indexes into them.
 */
#include <text_export_audit/export_comparison.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include <text_export_audit/verdict.hpp>
#include <text_export_spike/output_text.hpp>

namespace text_export_audit {
namespace {

using text_export_spike::ExportForm;
using text_export_spike::figure_text;

// Least widths, not limits: a longer text pushes the rest of its line to the right.
constexpr std::size_t FORM_COLUMN = 21;
constexpr std::size_t READER_COLUMN = 26;

// NaN after every number, so that a form with a NaN deviation ranks last.
bool worse_than(float a, float b) {
  // NaN against 1 is true, 1 against NaN is false and NaN against NaN is false, so two NaN
  // deviations count as equal. The sort needs this consistent order, which a plain > would not
  // give.
  return std::isnan(a) ? !std::isnan(b) : a > b;
}

std::string padded(std::string text, std::size_t width) {
  // At least one space always follows the text, even when it fills the column: at width 21, 13
  // characters grow to 21, but 30 grow to 31.
  text.resize(std::max(text.size() + 1, width), ' ');
  return text;
}

// The mean size of the documents of each form, each row's document counted once whatever the
// readers: every reader of a row reads the same document.
std::vector<std::optional<std::size_t>> mean_document_bytes(const Verdict& verdict, float width,
                                                            float height) {
  const std::vector<ExportForm>& forms = verdict.settings.forms;
  std::vector<std::size_t> total(forms.size(), 0);
  std::vector<std::size_t> documents(forms.size(), 0);
  for (const LabelVerdict& label : verdict.labels) {
    // Kept per label, because row indexes start again in each one.
    std::set<std::pair<std::size_t, std::size_t>> seen;
    for (const RowVerdict& row : label.rows) {
      const auto f =
          static_cast<std::size_t>(std::find(forms.begin(), forms.end(), row.form) - forms.begin());
      // The order of the tests matters. The form's index is checked before it is used, and a row
      // without an element is passed over before it is marked as seen, so another reader's result
      // for the same row can still supply the document.
      if (f == forms.size() || row.measurement.element.empty() ||
          !seen.emplace(row.row, f).second) {
        continue;
      }
      total[f] += text_export_spike::svg_size(row.measurement.element.size(), width, height);
      ++documents[f];
    }
  }
  std::vector<std::optional<std::size_t>> means(forms.size());
  for (std::size_t f = 0; f < forms.size(); ++f) {
    if (documents[f] > 0) {
      // Adding half the divisor rounds to the nearest byte: 10 bytes over 4 documents give (10 +
      // 2) / 4 = 3. A form without documents keeps no mean, which also avoids dividing by zero.
      means[f] = (total[f] + documents[f] / 2) / documents[f];
    }
  }
  return means;
}

std::string reader_list(const Verdict& verdict, const std::vector<std::size_t>& readers) {
  std::string text;
  for (std::size_t i = 0; i < readers.size(); ++i) {
    // Two names are joined as "a and b", three as "a, b and c".
    text += i == 0 ? "" : i + 1 == readers.size() ? " and " : ", ";
    text += verdict.readers[readers[i]].name;
  }
  return text;
}

std::string worst_text(const FormComparison& form) {
  return form.worst ? figure_text(*form.worst) + " pt" : "not measured";
}

}  // namespace

ExportComparison compare_exports(const Verdict& verdict, float document_width,
                                 float document_height) {
  ExportComparison comparison;
  const std::size_t readers = verdict.readers.size();
  // The readers that measured any form: a ranked form must have been measured by each.
  std::vector<bool> measured_any(readers, false);
  for (const Cell& cell : verdict.cells) {
    // A reader with no deviation in any form stays false here, so it keeps no form out of the
    // ranking below.
    measured_any[cell.reader] = measured_any[cell.reader] || cell.deviation.has_value();
  }
  const auto bytes = mean_document_bytes(verdict, document_width, document_height);
  for (std::size_t f = 0; f < verdict.settings.forms.size(); ++f) {
    FormComparison form;
    form.form = verdict.settings.forms[f];
    form.keeps_text = text_export_spike::keeps_text(form.form);
    form.document_bytes = bytes[f];
    // Without readers the inner loop never runs, and flags starting as true would let a form pass
    // unmeasured.
    bool every_reader = readers > 0;
    bool every_passed = readers > 0;
    for (std::size_t r = 0; r < readers; ++r) {
      const Cell& cell = verdict.cell(form.form, r);
      if (cell.deviation) {
        const float max = cell.deviation->max;
        // The first measured cell sets the value and later ones replace it only when worse. A NaN
        // stays once met: 0.3, NaN, 0.5 ends as NaN, since 0.5 is not worse than NaN.
        form.worst = form.worst && !worse_than(max, *form.worst) ? *form.worst : max;
      } else if (measured_any[r]) {
        every_reader = false;
      }
      // Compared with false instead of negated, so that a cell that neither passed nor failed is
      // not listed as breaking.
      if (cell.passed == false) {
        form.breaking.push_back(r);
      }
      every_passed = every_passed && cell.passed == true;
    }
    form.ranked = form.keeps_text && form.worst && every_reader;
    // One failing reader settles the answer even when others gave no verdict. With no failure but
    // some cell undecided, the field stays empty, which is distinct from false.
    if (!form.breaking.empty()) {
      form.holds = false;
    } else if (every_passed) {
      form.holds = true;
    }
    comparison.forms.push_back(form);
    if (form.ranked) {
      // The form was just appended, so f is also its place in the comparison's list.
      comparison.ranking.push_back(f);
    }
  }
  // Stable, so that equal forms keep the run's order. The arguments are swapped to put the
  // smallest deviation first: worsts of 0.5, 0.012 and NaN rank as 1, 0, 2. A ranked form has a
  // worst value, so both reads are valid.
  std::stable_sort(comparison.ranking.begin(), comparison.ranking.end(),
                   [&comparison](std::size_t a, std::size_t b) {
                     return worse_than(*comparison.forms[b].worst, *comparison.forms[a].worst);
                   });
  return comparison;
}

std::string unmeasured_cell_text(const FormComparison& form) {
  return form.keeps_text ? "not measured" : "no pixels";
}

std::string recommendation_text(const Verdict& verdict, const ExportComparison& comparison) {
  std::string text = "recommendation: ";
  if (comparison.ranking.empty()) {
    text += "none: no form that keeps the text was measured by every reader that measured any";
    return text;
  }
  const FormComparison& best = comparison.forms[comparison.ranking.front()];
  text += form_name(best.form);
  text += " (worst ";
  text += worst_text(best);
  std::vector<std::size_t> all(verdict.readers.size());
  for (std::size_t r = 0; r < all.size(); ++r) {
    all[r] = r;
  }
  text += " over ";
  text += reader_list(verdict, all);
  text += ")";
  if (comparison.ranking.size() > 1) {
    const FormComparison& second = comparison.forms[comparison.ranking[1]];
    text += "; runner-up ";
    text += form_name(second.form);
    text += " (worst ";
    text += worst_text(second);
    text += ")";
  }
  // Without a threshold the text ends with the ranking, and nothing is said about holding.
  if (verdict.threshold.empty()) {
    return text;
  }
  const bool any_holds =
      std::any_of(comparison.ranking.begin(), comparison.ranking.end(),
                  [&comparison](std::size_t f) { return comparison.forms[f].holds == true; });
  if (best.holds == true) {
    text += "; it holds every reader within the threshold";
  } else if (any_holds) {
    // Always finds one, since any_holds was tested first, and the first found is the best because
    // the ranking is sorted.
    const auto holding =
        std::find_if(comparison.ranking.begin(), comparison.ranking.end(),
                     [&comparison](std::size_t f) { return comparison.forms[f].holds == true; });
    text += "; the best form that holds every reader within the threshold is ";
    text += form_name(comparison.forms[*holding].form);
  } else {
    text += "; no form holds every reader within the threshold:";
    // A space leads the first form and "; " each later one.
    const char* separator = " ";
    for (const std::size_t f : comparison.ranking) {
      const FormComparison& form = comparison.forms[f];
      text += separator;
      separator = "; ";
      text += form_name(form.form);
      text += form.breaking.empty() ? " has a reader without a bound"
                                    : " breaks in " + reader_list(verdict, form.breaking);
    }
  }
  return text;
}

std::string export_matrix_text(const Verdict& verdict, const ExportComparison& comparison) {
  std::string out = "export forms compared (worst / 95th percentile deviation, pt):\n";
  out += padded("  form", FORM_COLUMN);
  for (const auto& reader : verdict.readers) {
    out += padded(reader.name, READER_COLUMN);
  }
  out += "document  text\n";
  // Lines follow the run's order of forms, not the ranking, which shows only in the
  // recommendation.
  for (const FormComparison& form : comparison.forms) {
    out += padded("  " + std::string(form_name(form.form)), FORM_COLUMN);
    for (std::size_t r = 0; r < verdict.readers.size(); ++r) {
      const Cell& cell = verdict.cell(form.form, r);
      out += padded(cell.deviation ? figure_text(cell.deviation->max) + " / " +
                                         figure_text(cell.deviation->p95)
                                   : unmeasured_cell_text(form),
                    READER_COLUMN);
    }
    // Ten matches the heading, "document" and its two spaces, so the two must change together.
    out += padded(form.document_bytes ? std::to_string(*form.document_bytes) + " B" : "none", 10);
    out += form.keeps_text ? "yes" : "no (outlines)";
    out += '\n';
  }
  out += recommendation_text(verdict, comparison);
  // The recommendation comes without a line feed, so the matrix adds its own.
  out += '\n';
  return out;
}

}  // namespace text_export_audit
