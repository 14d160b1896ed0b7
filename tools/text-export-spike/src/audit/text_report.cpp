/*
 * Turns a finished verdict into the plain-text report. Each helper appends one section to the same
 * string, and text_report fixes their order: what was run, what was not measured, the deviations
 * as a whole, then per cell, per pair of readers and per row, and last the baseline comparison and
 * the outcome. A cell is one export form read by one reader. Labels, rows and readers are referred
 * to by index into the verdict, so those references must belong to the verdict being printed.
 * Optional values decide which lines appear, and the style affects only the words that mark a pass
 * or a failure.
 */
#include <algorithm>
#include <string>

#include <text_export_audit/reports.hpp>
#include <text_export_spike/debug_form.hpp>
#include <text_export_spike/output_text.hpp>
#include <utf8/utf8.hpp>

#include "baseline_text.hpp"

namespace text_export_audit {
namespace {

using text_export_spike::number_text;

// The length of the bar for the fullest bin; the other bars are scaled to it.
constexpr std::size_t HISTOGRAM_BAR_WIDTH = 40;
// Figures in the cell and pair tables start after this column, and the extra lines about ink are
// indented by it to stand under them.
constexpr std::size_t NAME_COLUMN = 34;

// The debug form shows control and invisible characters, so a label cannot garble the terminal
// or hide what it holds; a long one is shortened first.
std::string shown_text(std::string_view text) {
  return text_export_spike::debug_string(text_export_spike::shortened(text));
}

enum class Mark { Pass, Fail };

// Select Graphic Rendition: green for a pass, bold red for a failure, then back to normal.
void append_marked(std::string& out, std::string_view text, Mark mark, SummaryStyle style) {
  // Without colour the text goes out bare, so the wording itself has to tell a pass from a
  // failure, as "passed" and "EXCEEDED" do.
  if (!style.colour) {
    out += text;
    return;
  }
  out += mark == Mark::Pass ? "\033[32m" : "\033[1;31m";
  out += text;
  out += "\033[0m";
}

// Pads on the right and never cuts: text longer than the width is kept whole and pushes what
// follows to the right. The width counts bytes, so a character outside ASCII takes more than one
// of them.
std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// The reader is an index into verdict.readers and must be in range. The same form / reader name is
// used in the cell table, the unmeasured list, the worst rows and the outcome, so a reader of the
// report can match them.
std::string cell_name(const Verdict& verdict, text_export_spike::ExportForm form,
                      std::size_t reader) {
  std::string name(form_name(form));
  name += " / ";
  name += verdict.readers[reader].name;
  return name;
}

// Appended piece by piece, here and below: GCC 12 at -O3 warns of an impossible overlap
// (-Wrestrict) in `"text" + std::string`.
void append_row_place(std::string& out, const LabelVerdict& label, const RowVerdict& row) {
  out += origins_text(label);
  out += " row ";
  out += std::to_string(row.row);
  out += ' ';
  out += shown_text(row.text);
}

void append_reordering(std::string& out, const RowVerdict& row) {
  if (row.measurement.reordering) {
    out += " (may be reordered: ";
    out += *row.measurement.reordering;
    out += ')';
  }
}

void append_header(std::string& out, const Verdict& verdict) {
  out += AUDIT_NAME;
  out += ' ';
  out += verdict.run.version;
  out += ": export ";
  for (std::size_t f = 0; f < verdict.settings.forms.size(); ++f) {
    out += f > 0 ? ", " : "";
    out += form_name(verdict.settings.forms[f]);
  }
  out += verdict.readers.size() > 1 ? "; readers " : "; reader ";
  for (std::size_t r = 0; r < verdict.readers.size(); ++r) {
    out += r > 0 ? ", " : "";
    out += reader_text(verdict.readers[r]);
  }
  // With no readers the loop above adds nothing, and this word completes the phrase as "; reader
  // none".
  out += verdict.readers.empty() ? "none" : "";
  out += '\n';
  out += measuring_line(verdict);
  out += '\n';
  if (verdict.baseline) {
    for (const std::string& notice : baseline_notices(*verdict.baseline)) {
      out += "against the baseline: ";
      out += notice;
      out += '\n';
    }
  }
  out += "audited: ";
  out += std::to_string(verdict.labels.size());
  out += " labels from ";
  out += std::to_string(verdict.text_operations);
  out += " text operations";
  if (verdict.sample_rows > 0) {
    out += " and ";
    out += std::to_string(verdict.sample_rows);
    out += " sample labels";
  }
  out += " (";
  out += std::to_string(verdict.repeats);
  out += " repeats merged), ";
  out += std::to_string(verdict.rows);
  out += " rows\n";
  out += "rows by status, over every export form and reader:";
  // The counts are matched to ROW_STATUSES by position, so both must keep the same order.
  const StatusCounts counts = verdict.status_counts();
  for (std::size_t i = 0; i < ROW_STATUSES.size(); ++i) {
    out += i > 0 ? ", " : " ";
    out += status_name(ROW_STATUSES[i]);
    out += ' ';
    out += std::to_string(counts[i]);
  }
  out += '\n';
}

void append_unmeasured(std::string& out, const Verdict& verdict) {
  const StatusCounts counts = verdict.status_counts();
  // A skipped label adds one to the total, whatever number of rows it would have had. The loop
  // starts at 1 because entry 0 is taken to be the measured rows; a status placed before Measured
  // would make this total wrong.
  std::size_t unmeasured = verdict.skipped_labels;
  for (std::size_t i = 1; i < counts.size(); ++i) {
    unmeasured += counts[i];
  }
  out += "not measured: ";
  out += std::to_string(unmeasured);
  out += '\n';
  for (const LabelVerdict& label : verdict.labels) {
    if (label.skipped) {
      out += "  ";
      out += origins_text(label);
      out += ' ';
      out += shown_text(label.label.text);
      out += ": skipped: ";
      out += *label.skipped;
      out += '\n';
    }
    for (const RowVerdict& row : label.rows) {
      // Rows without characters are passed over here and gathered into one line per cell further
      // down.
      if (row.status == RowStatus::Measured || has_no_characters(row)) {
        continue;
      }
      out += "  ";
      append_row_place(out, label, row);
      out += ", ";
      out += cell_name(verdict, row.form, row.reader);
      out += ": ";
      out += status_name(row.status);
      out += ": ";
      out += row.reason;
      append_reordering(out, row);
      out += '\n';
    }
  }
  // Every row of a form without characters has the same reason: it is told once per cell.
  const std::vector<std::size_t> without_characters = rows_without_characters(verdict);
  // The counts run parallel to verdict.cells, so the same index picks the cell and its number of
  // rows without characters.
  for (std::size_t i = 0; i < verdict.cells.size(); ++i) {
    if (without_characters[i] == 0) {
      continue;
    }
    out += "  ";
    out += cell_name(verdict, verdict.cells[i].form, verdict.cells[i].reader);
    out += ": ";
    out += std::to_string(without_characters[i]);
    out += without_characters[i] == 1 ? " row " : " rows ";
    out += status_name(RowStatus::Skipped);
    out += ": ";
    out += text_export_spike::NO_CHARACTERS_REASON;
    out += '\n';
  }
}

void append_distribution(std::string& out, const Distribution& d) {
  out += "median ";
  out += figure_text(d.median);
  out += ", 95th percentile ";
  out += figure_text(d.p95);
  out += ", 99th percentile ";
  out += figure_text(d.p99);
  out += ", max ";
  out += figure_text(d.max);
  out += " over ";
  out += std::to_string(d.count);
  out += " clusters";
}

void append_histogram(std::string& out, const Verdict& verdict) {
  // Starting at 1 rather than 0 keeps the division below valid when every bin is empty.
  std::size_t largest = 1;
  for (const HistogramBin& bin : verdict.histogram) {
    largest = std::max(largest, bin.count);
  }
  out += "histogram (clusters per deviation, pt, over every export form and reader):\n";
  for (const HistogramBin& bin : verdict.histogram) {
    // Each range includes its lower end and excludes its upper one. A bin without an upper bound
    // is open-ended and is printed with "..." in place of the number.
    std::string range = "  [" + number_text(bin.lower) + ", " +
                        (bin.upper ? number_text(*bin.upper) + ")" : std::string("...)"));
    std::string count = std::to_string(bin.count);
    // Right-aligns the count in 8 characters. The size is compared first because the subtraction
    // is unsigned and would wrap for a longer number.
    count.insert(0, count.size() < 8 ? 8 - count.size() : 0, ' ');
    // Rounds up, so a bin that holds anything shows at least one mark. With a largest bin of 1000,
    // a count of 1 gives (40 + 999) / 1000 = 1, a count of 0 gives 999 / 1000 = 0, and the largest
    // itself gives 40999 / 1000 = 40.
    const std::size_t bar = (bin.count * HISTOGRAM_BAR_WIDTH + largest - 1) / largest;
    out += padded(std::move(range), 18);
    out += count;
    out += ' ';
    out += std::string(bar, '#');
    out += '\n';
  }
}

void append_missing(std::string& out, const Verdict& verdict) {
  if (verdict.missing.empty()) {
    return;
  }
  out +=
      "characters the embedded font lacks (drawn as a box on screen, as a box or from another "
      "font by a reader; left out of the deviation):\n";
  for (const MissingCharacter& missing : verdict.missing) {
    std::string character;
    // The character is encoded as UTF-8 first because shown_text works on strings; the code point
    // before it identifies the character even where the terminal has no glyph for it.
    utf8::append(character, missing.character);
    out += "  ";
    out += text_export_spike::code_point_text(missing.character);
    out += ' ';
    out += shown_text(character);
    out += " in ";
    out += std::to_string(missing.rows);
    out += missing.rows == 1 ? " row\n" : " rows\n";
  }
}

// What the reader's own pixels showed: where it drew the baselines, what it did not draw in the
// embedded font, and, with its DOM measured beside, whether the DOM tells where it draws.
void append_ink_cell(std::string& out, const Verdict& verdict, const Cell& cell) {
  const InkFindings findings = ink_findings(cell);
  out += padded("", NAME_COLUMN);
  out += ' ';
  out += findings.baseline;
  // The reference is absent when the cell has no worst baseline to point at, and the finding then
  // stands alone on its line.
  if (cell.worst_baseline) {
    out += "; largest in ";
    append_row_place(out, verdict.labels[cell.worst_baseline->label],
                     verdict.row(*cell.worst_baseline));
  }
  out += '\n';
  if (findings.dom) {
    out += padded("", NAME_COLUMN);
    out += ' ';
    out += *findings.dom;
    // A place is named only when at least one cluster disagrees; a largest distance that still
    // counts as agreement is not pointed out.
    if (cell.disagreeing > 0 && cell.worst_apart) {
      out += ", furthest in ";
      append_row_place(out, verdict.labels[cell.worst_apart->label],
                       verdict.row(*cell.worst_apart));
    }
    out += '\n';
  }
}

void append_cells(std::string& out, const Verdict& verdict, SummaryStyle style) {
  out += "by export form and reader (pt):\n";
  for (const Cell& cell : verdict.cells) {
    out += padded("  " + cell_name(verdict, cell.form, cell.reader), NAME_COLUMN);
    // An absent deviation means that no cluster was compared, which differs from a deviation of
    // zero. The counts of left-out clusters and unmeasured rows still follow, since they can help
    // explain it.
    if (!cell.deviation) {
      out += " nothing compared";
    } else {
      out += " max ";
      out += figure_text(cell.deviation->max);
      out += ", 95th percentile ";
      out += figure_text(cell.deviation->p95);
      out += " over ";
      out += std::to_string(cell.compared);
      out += " clusters";
    }
    if (cell.left_out > 0) {
      out += " (";
      out += std::to_string(cell.left_out);
      out += " left out)";
    }
    // The measured count is picked by status and the total is summed over all statuses, so with 7
    // measured rows out of 10 the line says "3 of 10 rows not measured". A fully measured cell
    // gets no such note.
    const std::size_t measured = cell.rows[static_cast<std::size_t>(RowStatus::Measured)];
    std::size_t total = 0;
    for (const std::size_t count : cell.rows) {
      total += count;
    }
    if (measured != total) {
      out += "; ";
      out += std::to_string(total - measured);
      out += " of ";
      out += std::to_string(total);
      out += " rows not measured";
    }
    if (cell.worst) {
      out += "; largest in ";
      append_row_place(out, verdict.labels[cell.worst->label], verdict.row(*cell.worst));
    }
    // A bound and its result are separate: a cell can have a threshold and yet no result, and it
    // is then reported as not measured rather than as passed or exceeded.
    if (cell.bound) {
      out += "; threshold ";
      out += number_text(*cell.bound);
      if (!cell.passed) {
        out += ": not measured";
      } else {
        out += ": ";
        append_marked(out, *cell.passed ? "passed" : "EXCEEDED",
                      *cell.passed ? Mark::Pass : Mark::Fail, style);
      }
    }
    out += '\n';
    if (cell.by_ink) {
      append_ink_cell(out, verdict, cell);
    }
  }
}

// A browser's own ways with the tool's documents explain much of its deviation, so they stand
// beside its figures rather than only in its documentation.
void append_differences(std::string& out, const Verdict& verdict) {
  // Readers without recorded differences are passed over, so with none at all this section leaves
  // no heading behind.
  for (const text_export_spike::ReaderIdentity& reader : verdict.readers) {
    if (reader.differences.empty()) {
      continue;
    }
    out += reader.name;
    out += " differs from the built-in reader (as its tests measure):\n";
    for (const std::string& difference : reader.differences) {
      out += "  ";
      out += difference;
      out += '\n';
    }
  }
}

void append_pairs(std::string& out, const Verdict& verdict) {
  if (verdict.pairs.empty()) {
    return;
  }
  out += "between readers (pt, |x - x| over the clusters both compared):\n";
  for (const ReaderPair& pair : verdict.pairs) {
    std::string name = "  ";
    name += form_name(pair.form);
    name += ": ";
    name += verdict.readers[pair.first].name;
    name += " / ";
    name += verdict.readers[pair.second].name;
    out += padded(std::move(name), NAME_COLUMN);
    // The worst label and row are read only past this point, since a pair with no cluster in
    // common has no worst place to name.
    if (!pair.deviation) {
      out += " nothing compared by both\n";
      continue;
    }
    out += " max ";
    out += figure_text(pair.deviation->max);
    out += ", 95th percentile ";
    out += figure_text(pair.deviation->p95);
    out += " over ";
    out += std::to_string(pair.deviation->count);
    out += " clusters; largest in ";
    const LabelVerdict& label = verdict.labels[pair.worst_label];
    out += origins_text(label);
    out += " row ";
    out += std::to_string(pair.worst_row);
    // worst_row is a row number, not a position in label.rows, so it has to be searched for. The
    // first row with that number is taken whatever its form or reader, because only its text is
    // used. If none matches, the number is printed without text.
    const auto row = std::find_if(label.rows.begin(), label.rows.end(),
                                  [&pair](const auto& r) { return r.row == pair.worst_row; });
    if (row != label.rows.end()) {
      out += ' ';
      out += shown_text(row->text);
    }
    out += '\n';
  }
}

void append_worst(std::string& out, const Verdict& verdict) {
  out += "worst rows, over every export form and reader:\n";
  if (verdict.worst.empty()) {
    out += "  none measured\n";
  }
  std::size_t rank = 0;
  for (const RowRef& ref : verdict.worst) {
    const LabelVerdict& label = verdict.labels[ref.label];
    // Unlike a pair's worst_row, ref.row is a position in label.rows.
    const RowVerdict& row = label.rows[ref.row];
    out += "  ";
    out += std::to_string(++rank);
    out += ". ";
    // Every row listed in verdict.worst must have a deviation, because it is read here without a
    // check.
    out += figure_text(*row.deviation);
    out += " pt  ";
    out += cell_name(verdict, row.form, row.reader);
    out += "  ";
    append_row_place(out, label, row);
    out += " at ";
    out += number_text(label.label.size);
    out += " pt";
    append_reordering(out, row);
    out += '\n';
    // The cluster is an index into the row's own measurement. Both positions are printed so that
    // the direction of the shift can be seen, which the deviation alone does not tell.
    if (row.worst_cluster) {
      const text_export_spike::ClusterMeasurement& cluster =
          row.measurement.clusters[*row.worst_cluster];
      out += "     character ";
      out += std::to_string(cluster.char_index);
      out += ' ';
      out += shown_text(text_export_spike::text_of(row.measurement, cluster));
      out += ": on screen at ";
      out += figure_text(cluster.screen_x);
      out += ", reader at ";
      out += figure_text(cluster.reader_x);
      out += '\n';
    }
    // This index refers to row.ink, not to the measured clusters, and a row that has it must also
    // have a baseline deviation, which is read unchecked.
    if (row.worst_baseline) {
      const ClusterInk& ink = row.ink[*row.worst_baseline];
      out += "     baseline drawn at most ";
      out += figure_text(*row.baseline_deviation);
      out += " pt off, at character ";
      out += std::to_string(ink.char_index);
      if (row.dom_ink_apart) {
        out += "; DOM and ink at most ";
        out += figure_text(*row.dom_ink_apart);
        out += " pt apart";
      }
      out += '\n';
    }
  }
}

// Up to `listed` of `count` entries under `heading`, a line each, then how many more there are.
template <typename AppendEntry>
void append_listed(std::string& out, const char* heading, std::size_t count, std::size_t listed,
                   const AppendEntry& append_entry) {
  if (count == 0) {
    return;
  }
  out += heading;
  for (std::size_t i = 0; i < count; ++i) {
    // Reached only when entries are left over, so a list that just fits gets no closing line. With
    // 12 entries and a limit of 10, ten are printed and then "and 2 more".
    if (i == listed) {
      out += "  and ";
      out += std::to_string(count - i);
      out += " more\n";
      break;
    }
    out += "  ";
    append_entry(i);
    out += '\n';
  }
}

// A row of this run in the baseline's lists: its cell and place, then what is said of it.
void append_baseline_row(std::string& out, const Verdict& verdict, std::size_t label_index,
                         std::size_t row_index) {
  const LabelVerdict& label = verdict.labels[label_index];
  const RowVerdict& row = label.rows[row_index];
  out += cell_text(verdict, row);
  out += "  ";
  append_row_place(out, label, row);
  out += ": ";
}

// The `changes`, ranked, each with its before and after.
void append_changes(std::string& out, const Verdict& verdict,
                    const std::vector<ChangedRow>& changes, const char* heading) {
  // The limit comes from the baseline, so the verdict must have one; append_baseline makes sure of
  // that before it calls this. The rank is the position in the list, which therefore has to arrive
  // already sorted.
  append_listed(out, heading, changes.size(), verdict.baseline->listed, [&](std::size_t i) {
    out += std::to_string(i + 1);
    out += ". ";
    append_baseline_row(out, verdict, changes[i].label, changes[i].row);
    out += change_text(verdict, changes[i]);
  });
}

void append_baseline(std::string& out, const Verdict& verdict) {
  if (!verdict.baseline) {
    return;
  }
  const BaselineComparison& comparison = *verdict.baseline;
  out += "against the baseline ";
  out += comparison.file;
  out += " (tolerance ";
  out += number_text(comparison.tolerance);
  out += " pt): ";
  out += baseline_counts_text(comparison);
  out += '\n';
  append_changes(out, verdict, comparison.regressions, "regressions, worst first:\n");
  append_changes(out, verdict, comparison.improvements, "improvements, best first:\n");
  append_listed(out, "new rows:\n", comparison.new_rows.size(), comparison.listed,
                [&](std::size_t i) {
                  const ChangedRow& added = comparison.new_rows[i];
                  append_baseline_row(out, verdict, added.label, added.row);
                  const RowVerdict& row = verdict.labels[added.label].rows[added.row];
                  // A new row has no earlier figure to set against, so its own deviation is given
                  // along with its status name instead of a before and after.
                  out += measured_text(row.deviation, std::string(status_name(row.status)));
                });
  append_listed(out, "gone rows:\n", comparison.gone.size(), comparison.listed, [&](std::size_t i) {
    // A gone row has no counterpart among this run's labels, so its place and text come from the
    // entry itself and not through an index.
    out += gone_row_text(comparison.gone[i]);
    out += ' ';
    out += shown_text(comparison.gone[i].text);
  });
}

void append_outcome(std::string& out, const Verdict& verdict, SummaryStyle style) {
  // Reader failures come first and do not end the section: the outcome is still told after them.
  for (const std::string& failure : verdict.reader_failures) {
    append_marked(out, "reader failure", Mark::Fail, style);
    out += ": ";
    out += failure;
    out += '\n';
  }
  // Returns before any threshold or baseline line. The smallest passing threshold further down is
  // read without a check, so any other outcome must come with one.
  if (verdict.outcome == Outcome::NothingCompared) {
    append_marked(out, "nothing was compared", Mark::Fail, style);
    out +=
        ": no cluster of any row passed through any reader, so the run says nothing about the "
        "export\n";
    return;
  }
  if (verdict.threshold.empty()) {
    out += "no threshold";
  } else {
    out += "threshold ";
    out += threshold_text(verdict.threshold);
    out += ": ";
    const bool exceeded = verdict.outcome == Outcome::Exceeded;
    append_marked(out, exceeded ? "exceeded by" : "passed", exceeded ? Mark::Fail : Mark::Pass,
                  style);
    const char* separator = " ";
    for (const Cell& cell : verdict.cells) {
      // The result is optional, and comparing it with false matches only a cell that was judged
      // and failed. Testing it with ! would also list the cells that were never measured, whose
      // deviation may be absent.
      if (cell.passed == false) {
        out += separator;
        separator = ", ";
        out += cell_name(verdict, cell.form, cell.reader);
        out += " (";
        out += figure_text(cell.deviation->max);
        out += " pt)";
      }
    }
  }
  out += "; the smallest threshold that passes every export form and reader is ";
  out += figure_text_at_least(*verdict.smallest_passing_threshold);
  out += " pt\n";
  if (!verdict.threshold_y.empty()) {
    out += "threshold-y ";
    out += threshold_text(verdict.threshold_y);
    // The first failing cell brings the words "exceeded by" and later ones a comma, so two
    // failures read ": exceeded by A (1 pt), B (2 pt)". With no failure the separator is never
    // printed, and the line is finished after the loop.
    const char* separator = ": exceeded by ";
    bool exceeded = false;
    for (const Cell& cell : verdict.cells) {
      if (cell.passed_y == false) {
        exceeded = true;
        out += separator;
        separator = ", ";
        out += cell_name(verdict, cell.form, cell.reader);
        out += " (";
        out += figure_text(cell.baseline->max);
        out += " pt)";
      }
    }
    // Nothing is added after a list of failures. Otherwise a pass is claimed only if some baseline
    // was measured at all.
    out += exceeded ? "" : verdict.baseline_y ? ": passed" : ": no baseline measured";
    out += '\n';
  }
  if (verdict.smallest_passing_threshold_y) {
    out += "the smallest threshold-y that passes every export form and reader measured by ink is ";
    out += figure_text_at_least(*verdict.smallest_passing_threshold_y);
    out += " pt\n";
  }
  if (verdict.baseline) {
    const std::size_t regressions = verdict.baseline->regressions.size();
    out += "baseline: ";
    // The count and its wording are chosen apart: 0 gives "no row got worse", 1 gives "1 row got
    // worse" and 2 gives "2 rows got worse", each followed by the tolerance.
    out += regressions == 0 ? "no row got worse" : std::to_string(regressions);
    out += regressions == 0 ? "" : regressions == 1 ? " row got worse" : " rows got worse";
    out += " by more than ";
    out += number_text(verdict.baseline->tolerance);
    out += " pt: ";
    append_marked(out, regressions == 0 ? "passed" : "REGRESSED",
                  regressions == 0 ? Mark::Pass : Mark::Fail, style);
    out += '\n';
  }
}

}  // namespace

// Puts the general bound first and the bounds of single readers after it, such as "0.5 pt, name 1
// pt". Either part may be missing, and the comma depends on the text so far, so a reader's bound
// can also come first. A threshold with neither gives an empty string.
std::string threshold_text(const Threshold& threshold) {
  std::string text;
  if (threshold.all) {
    text += number_text(*threshold.all);
    text += " pt";
  }
  for (const auto& [reader, bound] : threshold.readers) {
    text += text.empty() ? "" : ", ";
    text += reader;
    text += ' ';
    text += number_text(bound);
    text += " pt";
  }
  return text;
}

// Builds the whole report in memory and returns it without printing anything. The outcome goes
// last, after the details it rests on.
std::string text_report(const Verdict& verdict, SummaryStyle style) {
  std::string out;
  append_header(out, verdict);
  append_unmeasured(out, verdict);
  out += "deviation (pt, over every export form and reader): ";
  if (verdict.deviation) {
    append_distribution(out, *verdict.deviation);
  } else {
    out += "nothing compared";
  }
  out += '\n';
  // The histogram is left out when nothing was compared, as its bins would have no clusters to
  // show.
  if (verdict.deviation) {
    append_histogram(out, verdict);
  }
  if (verdict.baseline_y) {
    out += "baseline deviation by ink (pt, over every export form and reader measured by ink): ";
    append_distribution(out, *verdict.baseline_y);
    out += '\n';
  }
  append_missing(out, verdict);
  append_cells(out, verdict, style);
  // The matrix of export forms appears only when the verdict carries a comparison.
  if (verdict.comparison) {
    out += export_matrix_text(verdict, *verdict.comparison);
  }
  append_differences(out, verdict);
  append_pairs(out, verdict);
  append_worst(out, verdict);
  append_baseline(out, verdict);
  append_outcome(out, verdict, style);
  return out;
}

}  // namespace text_export_audit
