/*
 * Translates a verdict into the input of the HTML report and hands that to the report's renderer.
 * report_input fills the input section by section through the helpers above it, which resolve the
 * verdict's label, row and reader indices and turn figures and statuses into text. The verdict is
 * only read. html_page returns the page as one string, while write_html_page passes it to a sink
 * in pieces; both build the complete input first.
 */
#include <text_export_audit/report_mapping.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <text_export_audit/reports.hpp>
#include <text_export_report/html_report.hpp>
#include <text_export_spike/output_text.hpp>
#include <utf8/utf8.hpp>

#include "baseline_text.hpp"

namespace text_export_audit {
namespace {

using text_export_report::ReportCharacter;
using text_export_report::ReportInput;
using text_export_report::ReportRow;
using text_export_spike::shortened;

// The longest exported element the page shows whole: an element of a label of ordinary length
// is far shorter; a huge one would make the page too large to open.
constexpr std::size_t ELEMENT_SHOWN = 2000;

std::string on_off(bool value) {
  return value ? "on" : "off";
}

// Names a row the same way in the cells, the unmeasured rows, the baseline changes and the row
// table, so that a reader of the page can find it again.
std::string row_source(const LabelVerdict& label, const RowVerdict& row) {
  return origins_text(label) + " row " + std::to_string(row.row) + ", " +
         std::string(form_name(row.form));
}

std::vector<text_export_report::Setting> settings_shown(const Verdict& verdict) {
  const RunSettings& settings = verdict.settings;
  std::vector<text_export_report::Setting> shown{
      {"scale", number_text(settings.scale)},
      {"pixels per point", number_text(settings.pixels_per_point)},
      {"hinting", on_off(settings.hinting)},
      {"samples", on_off(settings.samples)},
  };
  // "measured by: ..." without its name.
  const std::string measuring = measuring_line(verdict);
  // Keeps what follows the first ": ", so measuring_line has to contain that separator.
  shown.push_back({"measured by", measuring.substr(measuring.find(": ") + 2)});
  // Without a filter there is no line for one; with a filter, the name of the setting tells how
  // case was treated.
  if (!settings.filter.empty()) {
    shown.push_back({settings.filter_exact_case ? "filter (exact case)" : "filter (any case)",
                     settings.filter});
  }
  return shown;
}

// The verdict's last bin has no upper end, which the report knows as an infinite one.
std::vector<text_export_report::HistogramBin> histogram_shown(const Verdict& verdict) {
  std::vector<text_export_report::HistogramBin> bins;
  for (const HistogramBin& bin : verdict.histogram) {
    bins.push_back({bin.lower, bin.upper.value_or(std::numeric_limits<float>::infinity()),
                    bin.count, bin.by_reader});
  }
  return bins;
}

// The values are matched by position, so their order has to follow the fields of ReaderFigures.
text_export_report::ReaderFigures figures_of(const Distribution& d) {
  return {d.median, d.p95, d.p99, d.max};
}

// A cell without a bound has no verdict, which differs from a cell with a bound that nothing was
// measured for. The figure told is the bound, not the deviation: a bound of 0.5 that holds reads
// "passed 0.5 pt".
std::string cell_verdict(const Cell& cell) {
  if (!cell.bound) {
    return "";
  }
  if (!cell.passed) {
    return "not measured";
  }
  return (*cell.passed ? "passed " : "EXCEEDED ") + number_text(*cell.bound) + " pt";
}

std::vector<text_export_report::CellFigures> cells_shown(const Verdict& verdict) {
  std::vector<text_export_report::CellFigures> cells;
  for (const Cell& cell : verdict.cells) {
    // A cell without a deviation has no figures, and one without a worst row has an empty source.
    cells.push_back({std::string(form_name(cell.form)), cell.reader, cell.compared,
                     cell.deviation ? std::optional(figures_of(*cell.deviation)) : std::nullopt,
                     cell.worst
                         ? row_source(verdict.labels[cell.worst->label], verdict.row(*cell.worst))
                         : std::string(),
                     cell_verdict(cell)});
  }
  return cells;
}

// Gathers three kinds of entries: labels skipped as a whole, single rows that were not measured,
// and one sum per cell for the rows without characters.
std::vector<text_export_report::SkippedRow> unmeasured_shown(const Verdict& verdict) {
  std::vector<text_export_report::SkippedRow> shown;
  for (const LabelVerdict& label : verdict.labels) {
    if (label.skipped) {
      shown.push_back(
          {origins_text(label), shortened(label.label.text), "skipped: " + *label.skipped});
    }
    for (const RowVerdict& row : label.rows) {
      // Rows without characters are held back here and summed up per cell below; listing them here
      // too would tell them twice.
      if (row.status != RowStatus::Measured && !has_no_characters(row)) {
        shown.push_back({row_source(label, row) + " / " + verdict.readers[row.reader].name,
                         shortened(row.text),
                         std::string(status_name(row.status)) + ": " + row.reason});
      }
    }
  }
  // Every row of a form without characters has the same reason: it is told once per cell.
  const std::vector<std::size_t> without_characters = rows_without_characters(verdict);
  // The counts have the same indices as the verdict's cells.
  for (std::size_t i = 0; i < verdict.cells.size(); ++i) {
    if (without_characters[i] > 0) {
      const Cell& cell = verdict.cells[i];
      shown.push_back(
          {std::string(form_name(cell.form)) + " / " + verdict.readers[cell.reader].name,
           std::to_string(without_characters[i]) + (without_characters[i] == 1 ? " row" : " rows"),
           std::string(status_name(RowStatus::Skipped)) + ": " +
               std::string(text_export_spike::NO_CHARACTERS_REASON)});
    }
  }
  return shown;
}

// The character of `row` that starts at `index`, added in the order met when new.
ReportCharacter& character_at(ReportRow& row, std::vector<std::size_t>& indices, std::size_t index,
                              std::size_t readers) {
  // `indices` runs parallel to the row's characters: the position of an index in it is the
  // position of its character.
  const auto found = std::find(indices.begin(), indices.end(), index);
  if (found != indices.end()) {
    return row.characters[static_cast<std::size_t>(found - indices.begin())];
  }
  // Both lists grow together, or later lookups would return the wrong character.
  indices.push_back(index);
  // Every reader gets a slot at once, which stays empty until that reader's placement is filled
  // in. The reference returned holds only until the next character is added, since the vector may
  // then move.
  row.characters.emplace_back().readers.resize(readers);
  return row.characters.back();
}

bool above_bound(const RowVerdict& row, const Verdict& verdict) {
  const std::optional<float> bound = verdict.cell(row.form, row.reader).bound;
  // A deviation equal to the bound is not above it, while a NaN is: it would otherwise compare as
  // false and the row would look fine.
  return row.deviation && bound && (std::isnan(*row.deviation) || *row.deviation > *bound);
}

// What a reader's pixels showed of the row.
std::string ink_note(const RowVerdict& row, const Verdict& verdict) {
  // The reader's name comes first because the notes of all readers end up in one list.
  std::string note = verdict.readers[row.reader].name + " by ink: ";
  if (!row.ink_reason.empty()) {
    return note + "not measured: " + row.ink_reason;
  }
  // Unlike the other figures, a missing baseline is told in words, so the note never ends after
  // its colon.
  note += row.baseline_deviation ? "baseline " + figure_text(*row.baseline_deviation) + " pt off"
                                 : std::string("no baseline measured");
  if (row.other_font + row.not_drawn > 0) {
    note += ", " + std::to_string(row.other_font) + " clusters drawn in another font, " +
            std::to_string(row.not_drawn) + " not drawn";
  }
  if (row.dom_ink_apart) {
    note += ", DOM and ink " + figure_text(*row.dom_ink_apart) + " pt apart at most";
  }
  return note;
}

void add_notes(ReportRow& shown, const LabelVerdict& label,
               const std::vector<const RowVerdict*>& results, const Verdict& verdict) {
  if (label.origins.size() > 1) {
    std::string origins = "the same label at";
    // Starts at the second origin: origins A, B and C give "the same label at B, C".
    for (std::size_t i = 1; i < label.origins.size(); ++i) {
      origins += i > 1 ? ", " : " ";
      origins += text_export_spike::describe_origin(label.origins[i]);
    }
    shown.notes.push_back(std::move(origins));
  }
  for (const RowVerdict* row : results) {
    if (row->measurement.reordering) {
      shown.notes.push_back("may be reordered: " + *row->measurement.reordering);
      // One note about reordering is enough for the row, so the first reader that has one speaks
      // for all.
      break;
    }
  }
  for (const RowVerdict* row : results) {
    if (row->by_ink) {
      shown.notes.push_back(ink_note(*row, verdict));
    }
  }
}

// One label row in one form, from every reader's verdict on it.
ReportRow row_shown(const LabelVerdict& label, const std::vector<const RowVerdict*>& results,
                    const Verdict& verdict) {
  // `results` must not be empty. All of them belong to the same row and form, so the first can
  // supply what they share.
  const RowVerdict& first = *results.front();
  ReportRow shown;
  shown.source = row_source(label, first);
  shown.form = std::string(form_name(first.form));
  shown.text = shortened(first.text);
  shown.font_size = label.label.size;
  // Shared by all readers of this row, so that a character several of them placed becomes one
  // entry with several placements.
  std::vector<std::size_t> indices;
  for (const RowVerdict* row : results) {
    if (row->status != RowStatus::Measured) {
      shown.problems.push_back(verdict.readers[row->reader].name + ": " +
                               std::string(status_name(row->status)) + ": " + row->reason);
      // A reader that did not measure the row adds its reason and no characters.
      continue;
    }
    // Once one reader is above its bound the row fails, whatever the readers after it say.
    shown.fails = shown.fails || above_bound(*row, verdict);
    // The element comes from the first measured result that has one.
    if (shown.element.empty()) {
      shown.element = shortened(row->measurement.element, ELEMENT_SHOWN);
    }
    for (const auto& cluster : row->measurement.clusters) {
      ReportCharacter& character =
          character_at(shown, indices, cluster.char_index, verdict.readers.size());
      // Text and screen position are set again by each reader, so the last one's stay; the missing
      // glyph below is instead kept once any reader has reported it.
      character.text = text_export_spike::text_of(row->measurement, cluster);
      character.screen_x = cluster.screen_x;
      character.missing_from_font = character.missing_from_font || cluster.missing_glyph;
      // A cluster left out for another reason than its own missing glyph has no placement to
      // show: the readers did not all give it, or a missing character moves it.
      if (cluster.missing_glyph || !cluster.left_out) {
        character.readers[row->reader] =
            text_export_report::ReaderPlacement{cluster.reader_x, cluster.deviation};
      }
    }
  }
  add_notes(shown, label, results, verdict);
  // With a single reader there is nothing to set side by side, and both lists stay empty.
  if (verdict.readers.size() > 1) {
    shown.reader_deviations.resize(verdict.readers.size());
    for (const RowVerdict* row : results) {
      shown.reader_deviations[row->reader] = row->deviation;
    }
    for (const ReaderDifference& difference : label.between_readers) {
      // The label's differences cover all its rows and forms, so those of this row are picked out;
      // a pair without a character index has no distance to show.
      if (difference.row == first.row && difference.form == first.form && difference.char_index) {
        // Only the number of clusters and the largest distance are known for one row here; the
        // figure between them is left at zero.
        shown.readers_apart.push_back(
            {difference.first, difference.second, difference.clusters, 0.0F, difference.deviation});
      }
    }
  }
  return shown;
}

std::vector<ReportRow> rows_shown(const Verdict& verdict) {
  std::vector<ReportRow> rows;
  for (const LabelVerdict& label : verdict.labels) {
    // The key is the row number and then the form's position in the settings, so the sorted map
    // lists the rows in order and the forms of each in the order they were asked for. Row 2 in the
    // second form has the key 2, 1.
    std::map<std::pair<std::size_t, std::size_t>, std::vector<const RowVerdict*>> by_row;
    for (const RowVerdict& row : label.rows) {
      // A form that is not in the settings gets the position after the last one and so sorts
      // behind the others.
      const auto form = static_cast<std::size_t>(
          std::find(verdict.settings.forms.begin(), verdict.settings.forms.end(), row.form) -
          verdict.settings.forms.begin());
      by_row[{row.row, form}].push_back(&row);
    }
    for (const auto& [key, results] : by_row) {
      // A row that no reader measured is among the rows not measured, with its reasons;
      // listing it again would make the table disagree with the counts.
      const bool measured = std::any_of(results.begin(), results.end(), [](const RowVerdict* row) {
        return row->status == RowStatus::Measured;
      });
      if (measured) {
        rows.push_back(row_shown(label, results, verdict));
      }
    }
  }
  return rows;
}

// Gives the row's figure before and after. A change without an earlier state, such as a new row,
// has an empty text for the former.
text_export_report::BaselineChange change_shown(const Verdict& verdict, const ChangedRow& change) {
  const LabelVerdict& label = verdict.labels[change.label];
  const RowVerdict& row = label.rows[change.row];
  return {row_source(label, row) + " / " + verdict.readers[row.reader].name, shortened(row.text),
          change.before ? measured_text(change.before->deviation, change.before->status) : "",
          measured_text(row.deviation, std::string(status_name(row.status)))};
}

// Needs a verdict with a baseline; report_input checks for one before the call.
text_export_report::BaselineShown baseline_shown(const Verdict& verdict) {
  const BaselineComparison& comparison = *verdict.baseline;
  text_export_report::BaselineShown shown;
  shown.headline = "Against the baseline " + comparison.file + " (tolerance " +
                   number_text(comparison.tolerance) + " pt): " + baseline_counts_text(comparison) +
                   ".";
  shown.notices = baseline_notices(comparison);
  // The pairs hold pointers, so what the loop adds reaches the lists in `shown` and not copies of
  // them.
  for (const auto& [changes, into] : {std::pair{&comparison.regressions, &shown.regressions},
                                      std::pair{&comparison.improvements, &shown.improvements},
                                      std::pair{&comparison.new_rows, &shown.new_rows}}) {
    for (const ChangedRow& change : *changes) {
      into->push_back(change_shown(verdict, change));
    }
  }
  for (const BaselineRow& row : comparison.gone) {
    // A row that is gone has no place in this verdict, so its origin and reader's name come from
    // the baseline itself, and the text for its present state is empty.
    shown.gone.push_back({text_export_spike::describe_origin(row.origin) + " row " +
                              std::to_string(row.row) + ", " + std::string(form_name(row.form)) +
                              " / " + row.reader,
                          shortened(row.text), measured_text(row.deviation, row.status), ""});
  }
  return shown;
}

std::string verdict_text(const Verdict& verdict) {
  switch (verdict.outcome) {
    case Outcome::NothingCompared:
      return "Nothing was compared: the run says nothing about the export.";
    case Outcome::Exceeded: {
      std::string text = "Exceeded by";
      // A blank comes before the first entry and a comma before each later one, whichever of the
      // two checks adds it.
      const char* separator = " ";
      for (const Cell& cell : verdict.cells) {
        // The comparison is true only for a cell that has a verdict and failed. Writing
        // `!cell.passed` would pick the cells without a verdict instead, which may have no
        // deviation to read.
        if (cell.passed == false) {
          text += separator + std::string(form_name(cell.form)) + " / " +
                  verdict.readers[cell.reader].name + " (" + figure_text(cell.deviation->max) +
                  " pt)";
          separator = ", ";
        }
        // Checked apart from the deviation, so one cell can be named twice, once for each bound it
        // exceeded.
        if (cell.passed_y == false) {
          text += separator + std::string(form_name(cell.form)) + " / " +
                  verdict.readers[cell.reader].name + " (baseline " +
                  figure_text(cell.baseline->max) + " pt)";
          separator = ", ";
        }
      }
      return text + ".";
    }
    case Outcome::Regressed:
      // This outcome has to come with a baseline, as its regressions and tolerance are read
      // without a check.
      return "Regressed: " + std::to_string(verdict.baseline->regressions.size()) +
             (verdict.baseline->regressions.size() == 1 ? " row" : " rows") +
             " worse than the baseline by more than " + number_text(verdict.baseline->tolerance) +
             " pt.";
    // Leaves the switch for the sentence below, which needs the smallest passing threshold to be
    // set.
    case Outcome::Passed:
      break;
  }
  // A run without a threshold has the same outcome as one that passed, so the text tells the two
  // apart.
  return (verdict.threshold.empty() ? "No threshold; " : "Passed; ") +
         std::string("the smallest threshold that passes every export form and reader is ") +
         figure_text_at_least(*verdict.smallest_passing_threshold) + " pt.";
}

text_export_report::FormComparisonTable export_forms_shown(const Verdict& verdict,
                                                           const ExportComparison& comparison) {
  text_export_report::FormComparisonTable table;
  for (const FormComparison& form : comparison.forms) {
    text_export_report::FormComparisonRow row;
    row.form = form_name(form.form);
    row.document_bytes = form.document_bytes;
    row.keeps_text = form.keeps_text;
    // Every reader adds exactly one entry, measured or not, which keeps the entries of each form
    // in the order of the verdict's readers.
    for (std::size_t r = 0; r < verdict.readers.size(); ++r) {
      const Cell& cell = verdict.cell(form.form, r);
      if (cell.deviation) {
        row.readers.push_back({cell.deviation->max, cell.deviation->p95, {}});
      } else {
        row.readers.push_back({std::nullopt, std::nullopt, unmeasured_cell_text(form)});
      }
    }
    table.forms.push_back(std::move(row));
  }
  table.recommendation = recommendation_text(verdict, comparison);
  return table;
}

}  // namespace

ReportInput report_input(const Verdict& verdict) {
  ReportInput input;
  input.command_line = verdict.run.command_line;
  input.draw_lists = verdict.settings.files;
  input.settings = settings_shown(verdict);
  for (const text_export_spike::ExportForm form : verdict.settings.forms) {
    input.export_form += (input.export_form.empty() ? "" : ", ") + std::string(form_name(form));
  }
  // The readers keep the verdict's order because cells, placements and pairs refer to them by
  // index.
  for (const auto& reader : verdict.readers) {
    input.readers.push_back({reader.name, reader.version});
  }
  input.font = {verdict.font.name, verdict.font.version, verdict.font.sha256};
  input.date = verdict.run.date;
  input.label_count = verdict.labels.size();
  input.text_operations = verdict.text_operations;
  input.sample_labels = verdict.sample_rows;
  input.repeats = verdict.repeats;
  input.row_count = verdict.rows;
  for (const Cell& cell : verdict.cells) {
    // A cluster compared in several forms or by several readers counts once for each cell.
    input.cluster_count += cell.compared;
  }
  const StatusCounts counts = verdict.status_counts();
  for (std::size_t i = 0; i < ROW_STATUSES.size(); ++i) {
    // The counts stand in the order of ROW_STATUSES, so one index serves for both the name and the
    // number.
    input.statuses.push_back(
        {std::string(status_name(ROW_STATUSES[i])), std::to_string(counts[i])});
  }
  input.skipped = unmeasured_shown(verdict);
  for (const MissingCharacter& missing : verdict.missing) {
    std::string character;
    // The report takes text, so the code point is encoded first: U+00E9 becomes the two bytes C3
    // A9.
    utf8::append(character, missing.character);
    input.missing_characters.push_back({character, missing.rows, code_point_text(missing.character),
                                        text_export_spike::character_name(missing.character)});
  }
  input.cells = cells_shown(verdict);
  for (const ReaderPair& pair : verdict.pairs) {
    // Pairs that have no common distance are left out rather than shown as zero.
    if (pair.deviation) {
      input.readers_apart.push_back({pair.first, pair.second, pair.deviation->count,
                                     pair.deviation->p95, pair.deviation->max,
                                     std::string(form_name(pair.form))});
    }
  }
  input.histogram = histogram_shown(verdict);
  // Only the `all` part goes in as a number; the text on the next line is made from the whole
  // threshold.
  input.threshold = verdict.threshold.all;
  input.threshold_text = threshold_text(verdict.threshold);
  input.verdict = verdict_text(verdict);
  if (verdict.baseline) {
    input.baseline = baseline_shown(verdict);
  }
  if (verdict.comparison) {
    input.export_forms = export_forms_shown(verdict, *verdict.comparison);
  }
  for (const Cell& cell : verdict.cells) {
    // A cell measured by ink always adds a line on the baseline, and a second one on the DOM only
    // where there is such a finding.
    if (cell.by_ink) {
      const InkFindings findings = ink_findings(cell);
      const std::string name =
          std::string(form_name(cell.form)) + " / " + verdict.readers[cell.reader].name + ": ";
      input.ink_findings.push_back(name + findings.baseline);
      if (findings.dom) {
        input.ink_findings.push_back(name + *findings.dom);
      }
    }
  }
  input.rows = rows_shown(verdict);
  for (const RowRef& ref : verdict.worst) {
    const RowVerdict& row = verdict.row(ref);
    // Only rows that kept their pixels get a strip, so there can be fewer strips than worst rows.
    if (row.pixels) {
      input.ink_strips.push_back(
          {row_source(verdict.labels[ref.label], row) + " / " + verdict.readers[row.reader].name,
           shortened(row.text), row.pixels->scale, row.pixels->width, row.pixels->height,
           row.pixels->reader, row.pixels->font});
    }
  }
  return input;
}

std::string html_page(const Verdict& verdict) {
  return text_export_report::html_report(report_input(verdict));
}

void write_html_page(const Verdict& verdict, text_export_spike::TextSink& out) {
  text_export_report::write_html_report(report_input(verdict),
                                        [&out](std::string_view piece) { out += piece; });
  // Comes after the renderer's last piece, so that what the sink still holds is passed on.
  out.finish();
}

}  // namespace text_export_audit
