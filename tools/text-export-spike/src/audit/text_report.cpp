/*
 * Renders an audit result and its Summary as plain text for a terminal. text_report writes the
 * heading and totals, then lets one append function per section add to the same string, and closes
 * with reader failures and the verdict. The Summary holds indices into the result's labels, rows
 * and readers rather than copies, so both must come from the same audit. Sections for missing
 * characters, breakdowns and reader pairs vanish when they have nothing to show, while the skipped
 * count, the histogram and the worst-rows heading are printed regardless.
 */
#include <algorithm>
#include <string>

#include <text_export_audit/reports.hpp>
#include <text_export_spike/debug_form.hpp>
#include <text_layout/utf8.hpp>

namespace text_export_audit {
namespace {

// Length in characters of the bar for the fullest bin; the other bars are scaled to it.
constexpr std::size_t HISTOGRAM_BAR_WIDTH = 40;

std::string debug_quoted(std::string_view text) {
  // The debug form shows control and invisible characters, so a label cannot garble the
  // terminal or hide what it holds.
  return text_export_spike::debug_string(text);
}

std::string origin_of(const LabelResult& label) {
  return text_export_spike::describe_origin(label.label.origin);
}

// A reader without a version is shown by its name alone, which avoids a trailing space.
std::string reader_text(const text_export_spike::ReaderIdentity& reader) {
  return reader.version.empty() ? reader.name : reader.name + " " + reader.version;
}

// A browser's own ways with the tool's documents explain much of its deviation, so they stand
// beside its figures rather than only in its documentation.
void append_differences(std::string& out, const AuditResult& result) {
  for (const text_export_spike::ReaderIdentity& reader : result.readers) {
    if (reader.differences.empty()) {
      continue;
    }
    out += reader.name + " differs from the built-in reader (as its tests measure):\n";
    for (const std::string& difference : reader.differences) {
      out += "  " + difference + "\n";
    }
  }
}

// Appended piece by piece, here and below: GCC 12 at -O3 warns of an impossible overlap
// (-Wrestrict) in `"text" + std::string`.
void append_skipped(std::string& out, const AuditResult& result, const Summary& summary) {
  out += "skipped: ";
  out += std::to_string(summary.skipped.size());
  out += '\n';
  for (const Skipped& skipped : summary.skipped) {
    const LabelResult& label = result.labels[skipped.label];
    out += "  ";
    out += origin_of(label);
    // Without a row index the entry stands for the whole label. With one, the index finds the row,
    // but the number printed is the row's own.
    if (skipped.row) {
      out += " row ";
      out += std::to_string(label.rows[*skipped.row].row);
    }
    out += ' ';
    out += debug_quoted(label.label.label.text);
    out += ": ";
    out += skipped.reason;
    out += '\n';
  }
}

void append_histogram(std::string& out, const Summary& summary) {
  // Starts at 1 rather than 0 because it is the divisor below, and every bin is empty when nothing
  // was compared.
  std::size_t largest = 1;
  for (const HistogramBin& bin : summary.histogram) {
    largest = std::max(largest, bin.count);
  }
  out += "histogram (clusters per deviation, pt):\n";
  for (const HistogramBin& bin : summary.histogram) {
    std::string range = "  [" + number_text(bin.lower) + ", " +
                        (bin.upper ? number_text(*bin.upper) + ")" : std::string("...)"));
    // Pads short ranges to 18 columns so that the counts line up; taking the larger size keeps
    // resize from cutting a longer one. "  [0.001, 0.01)" has 15 characters and gains 3 spaces.
    range.resize(std::max<std::size_t>(range.size(), 18), ' ');
    std::string count = std::to_string(bin.count);
    // Right-aligns the count in 8 columns. The size test comes first because the unsigned
    // subtraction would wrap for a longer number.
    count.insert(0, count.size() < 8 ? 8 - count.size() : 0, ' ');
    // Rounds up, so a bin that holds anything shows at least one mark. With a largest bin of 1000,
    // a count of 1 gives (40 + 999) / 1000 = 1, a count of 0 gives 0 and a count of 1000 gives 40.
    const std::size_t bar = (bin.count * HISTOGRAM_BAR_WIDTH + largest - 1) / largest;
    out += range + count + " " + std::string(bar, '#') + "\n";
  }
}

void append_missing(std::string& out, const Summary& summary) {
  if (summary.missing.empty()) {
    return;
  }
  out +=
      "characters the embedded font lacks (drawn as a box on screen, as a box or from another "
      "font by a reader; left out of the deviation):\n";
  for (const MissingCharacter& missing : summary.missing) {
    // The code point is encoded as UTF-8 first, because debug_quoted takes text and not a single
    // character.
    std::string character;
    text_layout::append_utf8(character, missing.character);
    out += "  " + code_point_text(missing.character) + " " + debug_quoted(character) + " in " +
           std::to_string(missing.occurrences) + " place(s)\n";
  }
}

void append_breakdowns(std::string& out, const AuditResult& result, const Summary& summary) {
  // Empty when the audit had one form and one reader, where the section would only repeat the
  // overall deviation.
  if (summary.breakdowns.empty()) {
    return;
  }
  out += "by export form and reader (pt):\n";
  for (const Breakdown& breakdown : summary.breakdowns) {
    std::string name = "  " + std::string(form_name(breakdown.form)) + " / " +
                       result.readers[breakdown.reader].name;
    // Pads to 34 columns without cutting longer names, the same width as in the section on reader
    // pairs.
    name.resize(std::max<std::size_t>(name.size(), 34), ' ');
    out += name + " max " + number_text(breakdown.deviation.max) + ", 95th percentile " +
           number_text(breakdown.deviation.p95) + " over " +
           std::to_string(breakdown.deviation.count) + " clusters";
    if (breakdown.left_out > 0) {
      out += " (" + std::to_string(breakdown.left_out) + " left out)";
    }
    out += "\n";
  }
}

void append_readers_apart(std::string& out, const AuditResult& result, const Summary& summary,
                          const AuditSettings& settings) {
  if (summary.readers_apart.empty()) {
    return;
  }
  out += "between readers, " + std::string(form_name(settings.forms.front())) +
         " (pt, |x - x| over the clusters both compared):\n";
  for (const ReadersApart& pair : summary.readers_apart) {
    std::string name =
        "  " + result.readers[pair.first].name + " / " + result.readers[pair.second].name;
    name.resize(std::max<std::size_t>(name.size(), 34), ' ');
    out += name + " max " + number_text(pair.deviation.max) + ", 95th percentile " +
           number_text(pair.deviation.p95) + " over " + std::to_string(pair.deviation.count) +
           " clusters";
    if (pair.worst_label) {
      const LabelResult& label = result.labels[*pair.worst_label];
      // worst_row is matched against each row's own number, not used as an index. Rows of other
      // forms or readers can carry the same number, and the first match supplies the text; with no
      // match, the number stands alone.
      const auto row = std::find_if(label.rows.begin(), label.rows.end(),
                                    [&pair](const auto& r) { return r.row == pair.worst_row; });
      out += "; largest in ";
      out += origin_of(label);
      out += " row ";
      out += std::to_string(pair.worst_row);
      if (row != label.rows.end()) {
        out += ' ';
        out += debug_quoted(row->text);
      }
    }
    out += "\n";
  }
}

void append_worst(std::string& out, const AuditResult& result, const Summary& summary) {
  out += "worst rows:\n";
  std::size_t rank = 0;
  for (const RowRef& ref : summary.worst) {
    const LabelResult& label = result.labels[ref.label];
    // Here ref.row is a position in label.rows, unlike worst_row in the section on reader pairs,
    // which is a row number.
    const RowResult& row = label.rows[ref.row];
    out += "  " + std::to_string(++rank) + ". " +
           number_text(text_export_spike::max_deviation(row.measurement)) + " pt  " +
           origin_of(label) + " row " + std::to_string(row.row) + "  " + debug_quoted(row.text) +
           " at " + number_text(label.label.label.size) + " pt\n";
    // Names the cluster behind the row's deviation, with both positions, so the direction of the
    // shift can be seen; the line is left out when the row has no worst cluster.
    if (const auto worst = text_export_spike::worst_cluster(row.measurement)) {
      const text_export_spike::ClusterMeasurement& cluster = row.measurement.clusters[*worst];
      out += "     character " + std::to_string(cluster.char_index) + " " +
             debug_quoted(cluster.text) + ": on screen at " + number_text(cluster.screen_x) +
             ", reader at " + number_text(cluster.reader_x) + "\n";
    }
  }
}

}  // namespace

// The order of the append calls is the order of the sections in the report. The settings supply
// only the first form's name, the one the headline figures are for.
std::string text_report(const AuditResult& result, const Summary& summary,
                        const AuditSettings& settings, std::string_view version) {
  std::string readers;
  for (const auto& reader : result.readers) {
    readers += (readers.empty() ? "" : ", ") + reader_text(reader);
  }
  std::string out = std::string(AUDIT_NAME) + " " + std::string(version) + ": export " +
                    std::string(form_name(settings.forms.front())) +
                    (result.readers.size() > 1 ? ", readers " : ", reader ") +
                    (readers.empty() ? std::string("none") : readers) + "\n";
  out += "audited: " + std::to_string(summary.labels) + " labels, " + std::to_string(summary.rows) +
         " rows, " + std::to_string(summary.clusters) + " clusters\n";
  if (summary.left_out > 0) {
    out += "left out of the comparison: " + std::to_string(summary.left_out) +
           " clusters (characters the font lacks, the clusters their advance moves in a reader "
           "that draws them from another font, and positions that not every reader gave)\n";
  }
  append_skipped(out, result, summary);
  out += "deviation (pt): median " + number_text(summary.deviation.median) + ", 95th percentile " +
         number_text(summary.deviation.p95) + ", 99th percentile " +
         number_text(summary.deviation.p99) + ", max " + number_text(summary.deviation.max) + "\n";
  append_histogram(out, summary);
  append_missing(out, summary);
  append_breakdowns(out, result, summary);
  append_differences(out, result);
  append_readers_apart(out, result, summary, settings);
  append_worst(out, result, summary);
  for (const std::string& failure : result.reader_failures) {
    out += "reader failure: " + failure + "\n";
  }
  // The threshold is tested before passed, since passed is also true when no threshold was given
  // and would then read as a verdict.
  if (summary.threshold) {
    out += "threshold " + number_text(*summary.threshold) +
           " pt: " + (summary.passed ? "passed" : "exceeded");
  } else {
    out += "no threshold";
  }
  // Printed in either case, so a run without a threshold still tells which value to choose.
  out += "; the smallest threshold that passes is " +
         number_text(summary.smallest_passing_threshold) + " pt\n";
  return out;
}

}  // namespace text_export_audit
