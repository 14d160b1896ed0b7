/*
 * Writes a whole audit verdict as one JSON object, straight into a text sink without building a
 * tree first. Small helpers write strings, numbers, optionals and arrays; the object writers print
 * their keys by hand in a fixed order and pass nested values down, so the braces and commas must
 * balance within each writer. Rows, cells and pairs name their reader by an index, and references
 * name a row by its place in a label, which is why the verdict travels along with the part being
 * written. Strings share one escaping function, and the entry point finishes the sink after the
 * last brace.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <text_export_audit/reports.hpp>
#include <text_export_spike/text_sink.hpp>
#include <utf8/utf8.hpp>

namespace text_export_audit {
namespace {

using text_export_spike::TextSink;

// Writes `text` with its quotes. Keys are printed as plain literals, so this is for values, and
// for the status names that serve as keys in append_statuses.
void append_string(TextSink& sink, std::string_view text) {
  // Escaped in place: a report holds a string per cluster, too many for a copy of each.
  std::string& out = sink.text();
  out += '"';
  // Decoding first turns any ill-formed byte (a file name is not bound to be UTF-8) into
  // U+FFFD, so that the document is always valid JSON.
  for (const char32_t c : utf8::decode_all(text)) {
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      default:
        // JSON allows no raw control character below U+0020 in a string. Those without a short
        // escape above get the four-digit form: U+001B becomes a backslash followed by u001b. That
        // is six characters and a terminator, which fits the eight bytes of the buffer.
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
          out += buffer;
        } else {
          utf8::append(out, c);
        }
    }
  }
  out += '"';
  // The characters went directly into the sink's string, so the sink is asked here, once per
  // string and after the closing quote, whether it is time to pass text on.
  sink.pass_on_if_full();
}

// JSON has no infinity and no NaN: such a value is written as null.
void append_number(TextSink& out, float value) {
  // In the output a figure that is not finite looks the same as an optional without a value: both
  // are null.
  out += std::isfinite(value) ? number_text(value) : "null";
}

void append_count(TextSink& out, std::size_t value) {
  out += std::to_string(value);
}

void append_bool(TextSink& out, bool value) {
  out += value ? "true" : "false";
}

// Writes the value through `append`, or null when there is none, so the key before it is present
// either way and never left without a value. T is deduced from an optional, so a caller with a
// condition of its own builds one first, choosing between std::optional(x) and std::nullopt.
template <class T, class Append>
void append_optional(TextSink& out, const std::optional<T>& value, Append append) {
  if (value) {
    append(out, *value);
  } else {
    out += "null";
  }
}

// `items` as a JSON array, each written by `append`.
template <class Items, class Append>
void append_array(TextSink& out, const Items& items, Append append,
                  std::string_view separator = ",") {
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    // The separator goes in front of an item, except the first, so none trails after the last.
    // Items a and b give [a,b], and an empty container gives [].
    out += first ? "" : separator;
    first = false;
    append(out, item);
  }
  out += ']';
}

// The count goes out as a whole number; the four figures pass through append_number and turn into
// null if they are not finite. A caller without a distribution writes null in place of the whole
// object, through append_optional.
void append_distribution(TextSink& out, const Distribution& d) {
  out += "{\"count\":";
  append_count(out, d.count);
  out += ",\"median\":";
  append_number(out, d.median);
  out += ",\"p95\":";
  append_number(out, d.p95);
  out += ",\"p99\":";
  append_number(out, d.p99);
  out += ",\"max\":";
  append_number(out, d.max);
  out += '}';
}

// The counts are read at the index of the status in ROW_STATUSES, so both must keep the same
// order. A status that no row has is written too, with 0, which gives the object the same keys for
// a cell as for the summary.
void append_statuses(TextSink& out, const StatusCounts& counts) {
  out += '{';
  for (std::size_t i = 0; i < ROW_STATUSES.size(); ++i) {
    out += i > 0 ? "," : "";
    append_string(out, status_name(ROW_STATUSES[i]));
    out += ':';
    append_count(out, counts[i]);
  }
  out += '}';
}

// Adds a member to an object that is already open, with its leading comma, so at least one member
// must come before it. `first` and `second` are indexes into verdict.readers and go out as names.
void append_reader_pair(TextSink& out, const Verdict& verdict, std::size_t first,
                        std::size_t second) {
  out += ",\"readers\":[";
  append_string(out, verdict.readers[first].name);
  out += ',';
  append_string(out, verdict.readers[second].name);
  out += ']';
}

// "kind" tells a consumer which of the two shapes follows. What is not a draw list is taken for a
// sample, and std::get throws on any other alternative, so a new kind of origin needs a branch
// before that line.
void append_origin(TextSink& out, const text_export_spike::LabelOrigin& origin) {
  if (const auto* draw_list = std::get_if<text_export_spike::DrawListOrigin>(&origin)) {
    out += "{\"kind\":\"draw_list\",\"file\":";
    append_string(out, draw_list->file);
    out += ",\"operation\":";
    append_count(out, draw_list->operation_index);
    out += '}';
    return;
  }
  const auto& sample = std::get<text_export_spike::SampleOrigin>(origin);
  out += "{\"kind\":\"sample\",\"row\":";
  append_count(out, sample.row);
  out += ",\"sweep_width\":";
  append_optional(out, sample.sweep_width, append_number);
  out += '}';
}

// `placed` is false for a row the reader did not place as the row's own characters: its
// clusters' positions are kept, but they have no deviation.
void append_cluster(TextSink& out, const text_export_spike::RowMeasurement& measurement,
                    const text_export_spike::ClusterMeasurement& cluster, bool placed) {
  out += "{\"index\":";
  append_count(out, cluster.char_index);
  out += ",\"text\":";
  append_string(out, text_export_spike::text_of(measurement, cluster));
  out += ",\"screen_x\":";
  append_number(out, cluster.screen_x);
  out += ",\"reader_x\":";
  append_number(out, cluster.reader_x);
  out += ",\"deviation\":";
  append_optional(out, placed ? std::optional(cluster.deviation) : std::nullopt, append_number);
  out += ",\"missing_glyph\":";
  append_bool(out, cluster.missing_glyph);
  out += ",\"font_not_used\":";
  append_bool(out, cluster.font_not_used);
  out += ",\"left_out\":";
  // The flag is the negation of is_compared, so a cluster that takes no part in the comparison has
  // true here, whatever its positions say.
  append_bool(out, !text_export_spike::is_compared(cluster));
  out += '}';
}

// Positions and differences are optional and become null where the ink or the DOM gave none; the
// index and the status are there for any cluster, so a gap can be read together with its status.
void append_ink_cluster(TextSink& out, const ClusterInk& cluster) {
  out += "{\"index\":";
  append_count(out, cluster.char_index);
  out += ",\"status\":";
  append_string(out, ink_status_name(cluster.status));
  out += ",\"x\":";
  append_optional(out, cluster.x, append_number);
  out += ",\"deviation\":";
  append_optional(out, cluster.deviation, append_number);
  out += ",\"baseline\":";
  append_optional(out, cluster.baseline, append_number);
  out += ",\"score\":";
  // append_number takes a float, so the score is narrowed to that precision before it is written.
  append_number(out, static_cast<float>(cluster.score));
  out += ",\"dom_x\":";
  append_optional(out, cluster.dom_x, append_number);
  out += ",\"apart\":";
  append_optional(out, cluster.apart, append_number);
  out += '}';
}

// A row without by_ink gets null for the whole object. Zeros in "other_font" or "not_drawn"
// therefore appear just where by_ink is set, and do not stand for a row that was measured another
// way.
void append_row_ink(TextSink& out, const RowVerdict& row) {
  if (!row.by_ink) {
    out += "null";
    return;
  }
  out += "{\"reason\":";
  // The verdict keeps "no reason" as an empty string; the report writes it as null, as append_row
  // does for the row's own reason.
  append_optional(out, row.ink_reason.empty() ? std::nullopt : std::optional(row.ink_reason),
                  append_string);
  out += ",\"baseline_deviation\":";
  append_optional(out, row.baseline_deviation, append_number);
  out += ",\"other_font\":";
  append_count(out, row.other_font);
  out += ",\"not_drawn\":";
  append_count(out, row.not_drawn);
  out += ",\"dom_ink_apart\":";
  append_optional(out, row.dom_ink_apart, append_number);
  out += ",\"disagreeing\":";
  append_count(out, row.disagreeing);
  out += ",\"clusters\":";
  append_array(out, row.ink, append_ink_cluster);
  out += '}';
}

// The two numbers differ in kind. ref.label is the position in the report's "labels" array and is
// written as it is. ref.row is the position in that label's list of rows, whose entries also
// differ by export form and reader, so the row is looked up and its own number is written: the
// entry at position 5 may be row 1.
void append_row_ref(TextSink& out, const Verdict& verdict, const RowRef& ref) {
  out += "{\"label\":";
  append_count(out, ref.label);
  out += ",\"row\":";
  append_count(out, verdict.row(ref).row);
  out += '}';
}

void append_cell_ink(TextSink& out, const Verdict& verdict, const Cell& cell) {
  if (!cell.by_ink) {
    out += "null";
    return;
  }
  // append_optional hands over just the sink and the value, so the lambda brings along the verdict
  // that append_row_ref needs for its lookup.
  const auto row_ref = [&verdict](TextSink& o, const RowRef& ref) {
    append_row_ref(o, verdict, ref);
  };
  out += "{\"baseline\":";
  append_optional(out, cell.baseline, append_distribution);
  out += ",\"worst_baseline\":";
  append_optional(out, cell.worst_baseline, row_ref);
  out += ",\"other_font\":";
  append_count(out, cell.other_font);
  out += ",\"not_drawn\":";
  append_count(out, cell.not_drawn);
  out += ",\"dom_vs_ink\":";
  append_optional(out, cell.dom_vs_ink, append_distribution);
  out += ",\"disagreeing\":";
  append_count(out, cell.disagreeing);
  out += ",\"worst_apart\":";
  append_optional(out, cell.worst_apart, row_ref);
  out += ",\"bound_y\":";
  // A bound can be set while "passed_y" is null: the limit was asked for, but there is no verdict
  // on it. A consumer must not read that null as a failure or as a pass.
  append_optional(out, cell.bound_y, append_number);
  out += ",\"passed_y\":";
  append_optional(out, cell.passed_y, append_bool);
  out += '}';
}

// Writes one row as one reader placed it in one export form. The same text can thus occur several
// times in a label, told apart by "row", "export" and "reader" together.
void append_row(TextSink& out, const RowVerdict& row, const Verdict& verdict) {
  out += "{\"row\":";
  append_count(out, row.row);
  out += ",\"text\":";
  append_string(out, row.text);
  out += ",\"export\":";
  append_string(out, form_name(row.form));
  out += ",\"reader\":";
  append_string(out, verdict.readers[row.reader].name);
  out += ",\"status\":";
  append_string(out, status_name(row.status));
  out += ",\"reason\":";
  append_optional(out, row.reason.empty() ? std::nullopt : std::optional(row.reason),
                  append_string);
  out += ",\"reordering\":";
  append_optional(out, row.measurement.reordering, append_string);
  out += ",\"deviation\":";
  append_optional(out, row.deviation, append_number);
  out += ",\"element\":";
  append_string(out, row.measurement.element);
  out += ",\"missing_characters\":";
  append_array(out, row.measurement.missing_characters,
               [](TextSink& o, char32_t c) { append_string(o, code_point_text(c)); });
  out += ",\"compared\":";
  append_count(out, row.compared);
  out += ",\"left_out\":";
  append_count(out, row.left_out);
  out += ",\"clusters\":";
  // Any other status counts as not placed, so the clusters of such a row show their positions with
  // a null deviation. A status added later falls on that side too, until it is named here.
  const bool placed =
      row.status == RowStatus::Measured || row.status == RowStatus::NothingToCompare;
  append_array(out, row.measurement.clusters,
               [&row, placed](TextSink& o, const text_export_spike::ClusterMeasurement& cluster) {
                 append_cluster(o, row.measurement, cluster, placed);
               });
  out += ",\"ink\":";
  append_row_ink(out, row);
  out += '}';
}

// A skipped label is written with the same keys as the others: "skipped" then holds the reason,
// and "rows" is whatever the verdict has for it, [] if there are none.
void append_label(TextSink& out, const LabelVerdict& label, const Verdict& verdict) {
  out += "{\"origins\":";
  append_array(out, label.origins, append_origin);
  out += ",\"text\":";
  append_string(out, label.label.text);
  out += ",\"size\":";
  append_number(out, label.label.size);
  out += ",\"wrap_width\":";
  append_optional(out, label.label.wrap_width, append_number);
  out += ",\"skipped\":";
  append_optional(out, label.skipped, append_string);
  out += ",\"deviation\":";
  append_optional(out, label.deviation, append_number);
  out += ",\"rows\":";
  append_array(out, label.rows,
               [&verdict](TextSink& o, const RowVerdict& row) { append_row(o, row, verdict); });
  out += ",\"between_readers\":";
  append_array(
      out, label.between_readers, [&verdict](TextSink& o, const ReaderDifference& difference) {
        o += "{\"row\":";
        append_count(o, difference.row);
        o += ",\"export\":";
        append_string(o, form_name(difference.form));
        append_reader_pair(o, verdict, difference.first, difference.second);
        o += ",\"clusters\":";
        append_count(o, difference.clusters);
        o += ",\"deviation\":";
        // char_index decides for both values. The difference holds a plain float even when there
        // is no cluster to point to, and writing it then would pass off a meaningless number as a
        // result, so both become null.
        append_optional(o,
                        difference.char_index ? std::optional(difference.deviation) : std::nullopt,
                        append_number);
        o += ",\"index\":";
        append_optional(o, difference.char_index, append_count);
        o += '}';
      });
  out += '}';
}

// Records the settings of the run next to its results, so that two reports can be checked for
// equal conditions before their figures are compared.
void append_settings(TextSink& out, const RunSettings& settings) {
  out += "{\"files\":";
  append_array(out, settings.files,
               [](TextSink& o, const std::string& file) { append_string(o, file); });
  out += ",\"samples\":";
  append_bool(out, settings.samples);
  out += ",\"filter\":";
  append_string(out, settings.filter);
  out += ",\"filter_exact_case\":";
  append_bool(out, settings.filter_exact_case);
  out += ",\"scale\":";
  append_number(out, settings.scale);
  out += ",\"pixels_per_point\":";
  append_number(out, settings.pixels_per_point);
  out += ",\"hinting\":";
  append_bool(out, settings.hinting);
  out += ",\"element_x\":";
  append_number(out, settings.element_x);
  out += ",\"element_y\":";
  append_number(out, settings.element_y);
  out += ",\"exports\":";
  append_array(out, settings.forms, [](TextSink& o, text_export_spike::ExportForm form) {
    append_string(o, form_name(form));
  });
  out += ",\"measure\":";
  // The optional holds a measure and not its name, so it is tested here and turned into text; null
  // says that the settings name no measure.
  if (settings.measure) {
    append_string(out, measure_name(*settings.measure));
  } else {
    out += "null";
  }
  out += ",\"ink_scale\":";
  append_number(out, static_cast<float>(settings.ink_scale));
  out += '}';
}

// Serves both thresholds of the run. A bound for all readers may be absent, which gives null; the
// bounds for single readers are pairs of name and number, written as objects in their stored
// order, and [] if there are none.
void append_threshold(TextSink& out, const Threshold& threshold) {
  out += "{\"all\":";
  append_optional(out, threshold.all, append_number);
  out += ",\"readers\":";
  append_array(out, threshold.readers, [](TextSink& o, const auto& bound) {
    o += "{\"reader\":";
    append_string(o, bound.first);
    o += ",\"bound\":";
    append_number(o, bound.second);
    o += '}';
  });
  out += '}';
}

// How a row stood, in the baseline or now.
void append_standing(TextSink& out, std::string_view status,
                     const std::optional<float>& deviation) {
  // The status comes in as text because a baseline row stores it as text, while a row of this
  // verdict stores an enumerator that append_change puts through status_name first.
  out += "{\"status\":";
  append_string(out, status);
  out += ",\"deviation\":";
  append_optional(out, deviation, append_number);
  out += '}';
}

void append_change(TextSink& out, const Verdict& verdict, const ChangedRow& change) {
  // change.label and change.row are positions in the verdict, so both must be in range. The row
  // number in the output is the row's own, not change.row.
  const RowVerdict& row = verdict.labels[change.label].rows[change.row];
  out += "{\"label\":";
  append_count(out, change.label);
  out += ",\"row\":";
  append_count(out, row.row);
  out += ",\"export\":";
  append_string(out, form_name(row.form));
  out += ",\"reader\":";
  append_string(out, verdict.readers[row.reader].name);
  out += ",\"before\":";
  // A row without an earlier standing gets null for "before". "now" needs no such test, because
  // the change points at a row of this verdict.
  if (change.before) {
    append_standing(out, change.before->status, change.before->deviation);
  } else {
    out += "null";
  }
  out += ",\"now\":";
  append_standing(out, status_name(row.status), row.deviation);
  out += '}';
}

// Writes null for a run without a baseline. Otherwise the comparison goes out in two parts: the
// counts first, then the rows behind them.
void append_baseline(TextSink& out, const Verdict& verdict) {
  if (!verdict.baseline) {
    out += "null";
    return;
  }
  const BaselineComparison& comparison = *verdict.baseline;
  out += "{\"file\":";
  append_string(out, comparison.file);
  out += ",\"tolerance\":";
  append_number(out, comparison.tolerance);
  out += ",\"font\":";
  // font_before decides for both names: font_now is dereferenced without a test of its own, so
  // whoever fills the comparison must set the two together.
  if (comparison.font_before) {
    out += "{\"before\":";
    append_string(out, *comparison.font_before);
    out += ",\"now\":";
    append_string(out, *comparison.font_now);
    out += '}';
  } else {
    out += "null";
  }
  out += ",\"reader_versions\":";
  append_array(out, comparison.reader_versions, [](TextSink& o, const ReaderVersionChange& change) {
    o += "{\"reader\":";
    append_string(o, change.reader);
    o += ",\"before\":";
    append_string(o, change.before);
    o += ",\"now\":";
    append_string(o, change.now);
    o += '}';
  });
  // Four of these counts are the sizes of the lists below and cannot drift from them. Unchanged
  // rows have a count alone and are not listed.
  out += ",\"counts\":{\"regressions\":";
  append_count(out, comparison.regressions.size());
  out += ",\"improvements\":";
  append_count(out, comparison.improvements.size());
  out += ",\"new\":";
  append_count(out, comparison.new_rows.size());
  out += ",\"gone\":";
  append_count(out, comparison.gone.size());
  out += ",\"unchanged\":";
  append_count(out, comparison.unchanged);
  out += '}';
  const auto changes = [&verdict](TextSink& o, const ChangedRow& change) {
    append_change(o, verdict, change);
  };
  out += ",\"regressions\":";
  append_array(out, comparison.regressions, changes);
  out += ",\"improvements\":";
  append_array(out, comparison.improvements, changes);
  out += ",\"new\":";
  append_array(out, comparison.new_rows, changes);
  out += ",\"gone\":";
  // A row that is gone has no place in this verdict that an index could point to. It is described
  // in full from the baseline instead: its origin, label text, size and wrap width, and its reader
  // by name.
  append_array(out, comparison.gone, [](TextSink& o, const BaselineRow& row) {
    o += "{\"origin\":";
    append_origin(o, row.origin);
    o += ",\"label_text\":";
    append_string(o, row.label_text);
    o += ",\"size\":";
    append_number(o, row.size);
    o += ",\"wrap_width\":";
    append_optional(o, row.wrap_width, append_number);
    o += ",\"row\":";
    append_count(o, row.row);
    o += ",\"text\":";
    append_string(o, row.text);
    o += ",\"export\":";
    append_string(o, form_name(row.form));
    o += ",\"reader\":";
    append_string(o, row.reader);
    o += ",\"before\":";
    append_standing(o, row.status, row.deviation);
    o += '}';
  });
  out += '}';
}

// The switch has no default, so a compiler can warn when a new outcome has no name here. The
// return after it serves a value outside the enumerators.
std::string_view outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::Passed:
      return "passed";
    case Outcome::Exceeded:
      return "exceeded";
    case Outcome::Regressed:
      return "regressed";
    case Outcome::NothingCompared:
      return "nothing compared";
  }
  return "nothing compared";
}

// The forms are written in the order of comparison.forms, which "ranking" refers to by index; the
// recommendation is made from the same comparison and closes the object.
void append_export_comparison(TextSink& out, const Verdict& verdict,
                              const ExportComparison& comparison) {
  out += "{\"forms\":";
  append_array(out, comparison.forms, [&verdict](TextSink& o, const FormComparison& form) {
    o += "{\"export\":";
    append_string(o, form_name(form.form));
    o += ",\"keeps_text\":";
    append_bool(o, form.keeps_text);
    o += ",\"document_bytes\":";
    append_optional(o, form.document_bytes, append_count);
    o += ",\"worst\":";
    append_optional(o, form.worst, append_number);
    o += ",\"readers\":[";
    // A plain loop takes the place of append_array because the index r is needed twice, for the
    // cell of this form and for the reader's name.
    for (std::size_t r = 0; r < verdict.readers.size(); ++r) {
      const Cell& cell = verdict.cell(form.form, r);
      o += r > 0 ? "," : "";
      o += "{\"reader\":";
      append_string(o, verdict.readers[r].name);
      // The pointer to member picks the figure, so "max" and "p95" share one test for a cell
      // without a deviation.
      const auto figure = [&o, &cell](float Distribution::*member) {
        if (cell.deviation) {
          append_number(o, (*cell.deviation).*member);
        } else {
          o += "null";
        }
      };
      o += ",\"max\":";
      figure(&Distribution::max);
      o += ",\"p95\":";
      figure(&Distribution::p95);
      o += ",\"unmeasured\":";
      // This mirrors the two figures above: null when they are there, a text when they are not. A
      // consumer thus finds either numbers or an explanation for a reader.
      if (cell.deviation) {
        o += "null";
      } else {
        append_string(o, unmeasured_cell_text(form));
      }
      o += '}';
    }
    o += "],\"ranked\":";
    append_bool(o, form.ranked);
    o += ",\"breaking\":";
    // `breaking` holds indexes into verdict.readers, written as names so that the list can be read
    // on its own.
    append_array(o, form.breaking, [&verdict](TextSink& b, std::size_t reader) {
      append_string(b, verdict.readers[reader].name);
    });
    o += ",\"holds\":";
    append_optional(o, form.holds, append_bool);
    o += '}';
  });
  out += ",\"ranking\":";
  // The ranking holds positions in comparison.forms, and its own order is the result. With a
  // ranking of 2, 0 the name of forms[2] is written first and that of forms[0] second.
  append_array(out, comparison.ranking, [&comparison](TextSink& o, std::size_t f) {
    append_string(o, form_name(comparison.forms[f].form));
  });
  out += ",\"recommendation\":";
  append_string(out, recommendation_text(verdict, comparison));
  out += '}';
}

// Gathers the figures for the run as a whole, then those for its cells and its pairs of readers.
// Rows are given here by reference; their clusters stand under "labels".
void append_summary(TextSink& out, const Verdict& verdict) {
  out += "{\"labels\":";
  append_count(out, verdict.labels.size());
  out += ",\"text_operations\":";
  append_count(out, verdict.text_operations);
  out += ",\"sample_labels\":";
  append_count(out, verdict.sample_rows);
  out += ",\"repeats\":";
  append_count(out, verdict.repeats);
  out += ",\"rows\":";
  append_count(out, verdict.rows);
  out += ",\"skipped_labels\":";
  append_count(out, verdict.skipped_labels);
  out += ",\"statuses\":";
  append_statuses(out, verdict.status_counts());
  out += ",\"deviation\":";
  append_optional(out, verdict.deviation, append_distribution);
  out += ",\"histogram\":";
  // A bin without an upper edge gets null there, as JSON has no infinity to write.
  append_array(out, verdict.histogram, [](TextSink& o, const HistogramBin& bin) {
    o += "{\"lower\":";
    append_number(o, bin.lower);
    o += ",\"upper\":";
    append_optional(o, bin.upper, append_number);
    o += ",\"count\":";
    append_count(o, bin.count);
    o += '}';
  });
  out += ",\"missing_characters\":";
  append_array(out, verdict.missing, [](TextSink& o, const MissingCharacter& missing) {
    // append_string takes UTF-8 text, so the single character is encoded first. The code point
    // beside it keeps the entry readable when the character cannot be shown.
    std::string character;
    utf8::append(character, missing.character);
    o += "{\"code_point\":";
    append_string(o, code_point_text(missing.character));
    o += ",\"character\":";
    append_string(o, character);
    o += ",\"rows\":";
    append_count(o, missing.rows);
    o += '}';
  });
  out += ",\"cells\":";
  append_array(out, verdict.cells, [&verdict](TextSink& o, const Cell& cell) {
    o += "{\"export\":";
    append_string(o, form_name(cell.form));
    o += ",\"reader\":";
    append_string(o, verdict.readers[cell.reader].name);
    o += ",\"compared\":";
    append_count(o, cell.compared);
    o += ",\"left_out\":";
    append_count(o, cell.left_out);
    o += ",\"statuses\":";
    append_statuses(o, cell.rows);
    o += ",\"deviation\":";
    append_optional(o, cell.deviation, append_distribution);
    o += ",\"worst\":";
    // The label and the row number are enough here, because the cell around them already names the
    // export form and the reader.
    append_optional(o, cell.worst, [&verdict](TextSink& w, const RowRef& ref) {
      w += "{\"label\":";
      append_count(w, ref.label);
      w += ",\"row\":";
      append_count(w, verdict.row(ref).row);
      w += '}';
    });
    o += ",\"bound\":";
    append_optional(o, cell.bound, append_number);
    o += ",\"passed\":";
    append_optional(o, cell.passed, append_bool);
    o += ",\"ink\":";
    append_cell_ink(o, verdict, cell);
    o += '}';
  });
  out += ",\"pairs\":";
  append_array(out, verdict.pairs, [&verdict](TextSink& o, const ReaderPair& pair) {
    o += "{\"export\":";
    append_string(o, form_name(pair.form));
    append_reader_pair(o, verdict, pair.first, pair.second);
    o += ",\"deviation\":";
    append_optional(o, pair.deviation, append_distribution);
    o += ",\"worst\":";
    // worst_label and worst_row are plain numbers that mean something just when the pair has a
    // deviation. Without this test a pair with nothing to compare would seem to point at a real
    // row.
    if (pair.deviation) {
      o += "{\"label\":";
      append_count(o, pair.worst_label);
      o += ",\"row\":";
      append_count(o, pair.worst_row);
      o += '}';
    } else {
      o += "null";
    }
    o += '}';
  });
  out += ",\"worst\":";
  // This list covers the whole verdict, across forms and readers, so its entries name both, unlike
  // the worst row of a cell.
  append_array(out, verdict.worst, [&verdict](TextSink& o, const RowRef& ref) {
    const RowVerdict& row = verdict.labels[ref.label].rows[ref.row];
    o += "{\"label\":";
    append_count(o, ref.label);
    o += ",\"row\":";
    append_count(o, row.row);
    o += ",\"export\":";
    append_string(o, form_name(row.form));
    o += ",\"reader\":";
    append_string(o, verdict.readers[row.reader].name);
    o += ",\"deviation\":";
    append_optional(o, row.deviation, append_number);
    o += '}';
  });
  out += ",\"smallest_passing_threshold\":";
  append_optional(out, verdict.smallest_passing_threshold, append_number);
  // Despite the likeness of the keys, this is the vertical distribution baseline_y, which belongs
  // with the y threshold below; the comparison with an earlier report is the top-level "baseline".
  out += ",\"baseline_deviation\":";
  append_optional(out, verdict.baseline_y, append_distribution);
  out += ",\"smallest_passing_threshold_y\":";
  append_optional(out, verdict.smallest_passing_threshold_y, append_number);
  out += ",\"outcome\":";
  append_string(out, outcome_name(verdict.outcome));
  // True for Outcome::Passed alone. A run that compared nothing is false here just like one that
  // exceeded a bound or regressed, and "outcome" tells them apart.
  out += ",\"passed\":";
  append_bool(out, verdict.outcome == Outcome::Passed);
  out += ",\"export_comparison\":";
  if (verdict.comparison) {
    append_export_comparison(out, verdict, *verdict.comparison);
  } else {
    out += "null";
  }
  out += '}';
}

}  // namespace

// Writes the report from front to back in one pass and leaves the verdict unchanged. The order of
// the calls is the order of the keys, and text already passed on cannot be taken back, so a value
// must be known when its turn comes.
void write_json_report(const Verdict& verdict, text_export_spike::TextSink& out) {
  out += "{\"schema_version\":";
  append_count(out, JSON_SCHEMA_VERSION);
  out += ",\"tool\":{\"name\":";
  append_string(out, AUDIT_NAME);
  out += ",\"version\":";
  append_string(out, verdict.run.version);
  out += "},\"run\":{\"command_line\":";
  append_string(out, verdict.run.command_line);
  out += ",\"date\":";
  append_string(out, verdict.run.date);
  out += "},\"font\":{\"name\":";
  append_string(out, verdict.font.name);
  out += ",\"version\":";
  append_string(out, verdict.font.version);
  out += ",\"sha256\":";
  append_string(out, verdict.font.sha256);
  out += "},\"settings\":";
  append_settings(out, verdict.settings);
  out += ",\"threshold\":";
  append_threshold(out, verdict.threshold);
  out += ",\"threshold_y\":";
  append_threshold(out, verdict.threshold_y);
  out += ",\"readers\":";
  // append_array hands over the reader without its position, so a counter outside the lambda steps
  // along with it. `measuring` must hold its entries in the order of the readers; at() throws if
  // it has too few.
  std::size_t reader_index = 0;
  append_array(
      out, verdict.readers,
      [&verdict, &reader_index](TextSink& o, const text_export_spike::ReaderIdentity& reader) {
        const ReaderMeasuring& measuring = verdict.measuring.at(reader_index++);
        o += "{\"name\":";
        append_string(o, reader.name);
        o += ",\"version\":";
        append_string(o, reader.version);
        o += ",\"differences\":";
        append_array(o, reader.differences,
                     [](TextSink& d, const std::string& text) { append_string(d, text); });
        // Here the key itself is left out when there is no program, where other missing values in
        // the report are null. A consumer must test for the key.
        if (!reader.program.empty()) {
          o += ",\"program\":";
          append_string(o, reader.program);
        }
        o += ",\"measure\":";
        append_string(o, measure_name(measuring.by));
        o += ",\"measured_by\":";
        append_string(o, measuring_text(measuring));
        o += '}';
      });
  out += ",\"reader_failures\":";
  append_array(out, verdict.reader_failures,
               [](TextSink& o, const std::string& failure) { append_string(o, failure); });
  out += ",\"labels\":[\n";
  // Labels are written in the order of the verdict, skipped ones included, so the label numbers
  // elsewhere in the report are positions in this array. A label takes one line of the file: the
  // breaks stand between labels, and a line break within a text is escaped.
  for (std::size_t i = 0; i < verdict.labels.size(); ++i) {
    out += i > 0 ? ",\n" : "";
    append_label(out, verdict.labels[i], verdict);
  }
  out += "\n],\"baseline\":";
  append_baseline(out, verdict);
  out += ",\"summary\":";
  append_summary(out, verdict);
  out += "}\n";
  // Must stay the last call, after the closing brace, so that the sink can deal with the text it
  // still holds.
  out.finish();
}

// Gives the report as one string, for a caller that can hold it whole in memory. It relies on a
// default-constructed sink still having the full text after finish().
std::string json_report(const Verdict& verdict) {
  TextSink out;
  write_json_report(verdict, out);
  // text() gives a reference into the local sink, so without the move the whole report would be
  // copied on return.
  return std::move(out.text());
}

}  // namespace text_export_audit
