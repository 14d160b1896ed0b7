/*
 * Builds the audit's JSON document by appending text to one string, with no tree of values in
 * between. json_report writes the outer object and hands its larger parts to helpers that append
 * to the same string, so the order of the calls is the layout of the document. The code around
 * each call writes the keys, commas and brackets, and a change to one side must keep the other
 * balanced. Free text passes through append_string, which escapes it, and floats pass through
 * append_number, which replaces what JSON cannot hold. The summary comes last because its entries
 * point by index into the labels written before it.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <text_export_audit/reader_comparison.hpp>
#include <text_export_audit/reports.hpp>
#include <text_layout/utf8.hpp>

namespace text_export_audit {
namespace {

// Writes the quotes as well as the content, so callers add none. Quotes, backslashes and
// characters below U+0020 are escaped because JSON forbids them raw in a string; the rest goes out
// as UTF-8, so U+2300 stays a character and does not become an escape.
void append_string(std::string& out, std::string_view text) {
  out += '"';
  // Decoding first turns any ill-formed byte (a file name is not bound to be UTF-8) into
  // U+FFFD, so that the document is always valid JSON.
  for (const char32_t c : text_layout::decode_utf8(text)) {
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
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
          out += buffer;
        } else {
          text_layout::append_utf8(out, c);
        }
    }
  }
  out += '"';
}

// JSON has no infinity and no NaN: such a value is written as null.
void append_number(std::string& out, float value) {
  // number_text spells such values as bare words like "inf", which would make the whole document
  // unreadable to a parser, so the check comes before the call.
  out += std::isfinite(value) ? number_text(value) : "null";
}

void append_bool(std::string& out, bool value) {
  out += value ? "true" : "false";
}

// An absent value becomes null and not an empty string, so "not skipped" stays distinct from a
// reason without text.
void append_optional_string(std::string& out, const std::optional<std::string>& value) {
  if (value) {
    append_string(out, *value);
  } else {
    out += "null";
  }
}

// The count has to be read with the figures: an empty set has zeros throughout, just like a set
// whose deviations are all zero.
void append_distribution(std::string& out, const Distribution& d) {
  out += "{\"count\":" + std::to_string(d.count);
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

// Begins with a comma, so it must follow another member of an object that is still open. Both
// indexes must be valid in result.readers; they are not checked here.
void append_reader_pair(std::string& out, const AuditResult& result, std::size_t first,
                        std::size_t second) {
  out += ",\"readers\":[";
  append_string(out, result.readers[first].name);
  out += ',';
  append_string(out, result.readers[second].name);
  out += ']';
}

// Writes an object whose "kind" tells which other members to expect. Whatever is not a draw list
// is taken for a sample, and std::get throws for any other alternative, so a new kind of origin
// needs its own branch before that line.
void append_origin(std::string& out, const text_export_spike::LabelOrigin& origin) {
  if (const auto* draw_list = std::get_if<text_export_spike::DrawListOrigin>(&origin)) {
    out += "{\"kind\":\"draw_list\",\"file\":";
    append_string(out, draw_list->file);
    out += ",\"operation\":" + std::to_string(draw_list->operation_index) + "}";
    return;
  }
  const auto& sample = std::get<text_export_spike::SampleOrigin>(origin);
  out += "{\"kind\":\"sample\",\"row\":" + std::to_string(sample.row) + ",\"sweep_width\":";
  if (sample.sweep_width) {
    append_number(out, *sample.sweep_width);
  } else {
    out += "null";
  }
  out += '}';
}

// "left_out" is the opposite of is_compared and not a copy of the cluster's field of that name.
// append_row counts with the same test, so its number matches the clusters marked here.
void append_cluster(std::string& out, const text_export_spike::ClusterMeasurement& cluster) {
  out += "{\"index\":" + std::to_string(cluster.char_index) + ",\"text\":";
  append_string(out, cluster.text);
  out += ",\"screen_x\":";
  append_number(out, cluster.screen_x);
  out += ",\"reader_x\":";
  append_number(out, cluster.reader_x);
  out += ",\"deviation\":";
  append_number(out, cluster.deviation);
  out += ",\"missing_glyph\":";
  append_bool(out, cluster.missing_glyph);
  out += ",\"left_out\":";
  append_bool(out, !text_export_spike::is_compared(cluster));
  out += '}';
}

// Writes one result, which is one label row in one export form through one reader. The same "row"
// number can therefore occur several times in a label's list, told apart by "export" and "reader".
void append_row(std::string& out, const RowResult& row, const AuditResult& result) {
  out += "{\"row\":" + std::to_string(row.row) + ",\"text\":";
  append_string(out, row.text);
  out += ",\"export\":";
  append_string(out, form_name(row.form));
  out += ",\"reader\":";
  append_string(out, result.readers[row.reader].name);
  out += ",\"element\":";
  append_string(out, row.measurement.element);
  out += ",\"skipped\":";
  // skip_reason gives an empty string for a compared row, which would come out as "" here, so it
  // is asked only about the others and a compared row gets null.
  append_optional_string(out, compared(row) ? std::nullopt : std::optional(skip_reason(row)));
  out += ",\"deviation\":";
  // Written for skipped rows too, so a consumer has to look at "skipped" before trusting this
  // figure.
  append_number(out, text_export_spike::max_deviation(row.measurement));
  out += ",\"missing_characters\":[";
  for (std::size_t i = 0; i < row.measurement.missing_characters.size(); ++i) {
    // The comma goes before every element but the first, so an empty list comes out as [] and no
    // comma trails. The other lists of the document follow the same pattern.
    out += i > 0 ? "," : "";
    append_string(out, code_point_text(row.measurement.missing_characters[i]));
  }
  const auto& clusters = row.measurement.clusters;
  out += "],\"left_out\":" +
         std::to_string(std::count_if(clusters.begin(), clusters.end(), [](const auto& cluster) {
           return !text_export_spike::is_compared(cluster);
         }));
  out += ",\"clusters\":[";
  for (std::size_t i = 0; i < row.measurement.clusters.size(); ++i) {
    out += i > 0 ? "," : "";
    append_cluster(out, row.measurement.clusters[i]);
  }
  out += "]}";
}

// The label's "deviation" covers the first export form over every reader, while "rows" lists the
// results of all forms. A row in another form can thus show a larger deviation than its label.
void append_label(std::string& out, const LabelResult& label, const AuditResult& result,
                  const AuditSettings& settings) {
  out += "{\"origin\":";
  append_origin(out, label.label.origin);
  out += ",\"text\":";
  append_string(out, label.label.label.text);
  out += ",\"size\":";
  append_number(out, label.label.label.size);
  out += ",\"wrap_width\":";
  if (label.label.label.wrap_width) {
    append_number(out, *label.label.label.wrap_width);
  } else {
    out += "null";
  }
  out += ",\"skipped\":";
  append_optional_string(out, label.skipped);
  out += ",\"deviation\":";
  append_number(out, label_deviation(label, settings));
  out += ",\"rows\":[";
  for (std::size_t i = 0; i < label.rows.size(); ++i) {
    out += i > 0 ? "," : "";
    append_row(out, label.rows[i], result);
  }
  out += "],\"between_readers\":[";
  // Worked out from the label's rows here and not taken from the summary. The list is empty when
  // no row was compared by two readers, as with a single reader.
  const std::vector<ReaderDifference> differences = reader_differences(label);
  for (std::size_t i = 0; i < differences.size(); ++i) {
    const ReaderDifference& difference = differences[i];
    out += i > 0 ? "," : "";
    out += "{\"row\":" + std::to_string(difference.row) + ",\"export\":";
    append_string(out, form_name(difference.form));
    append_reader_pair(out, result, difference.first, difference.second);
    out += ",\"clusters\":" + std::to_string(difference.clusters) + ",\"deviation\":";
    append_number(out, difference.deviation);
    // The cluster where the two readers are furthest apart. It is null when they share no compared
    // cluster with a usable distance; readers that agree exactly still give an index, with a
    // deviation of 0.
    out += ",\"index\":" +
           (difference.char_index ? std::to_string(*difference.char_index) : std::string("null")) +
           "}";
  }
  out += "]}";
}

// The order of "exports" carries meaning: the first entry is the form that the label deviations
// and the main figures of the summary are about.
void append_settings(std::string& out, const AuditSettings& settings) {
  out += "{\"files\":[";
  for (std::size_t i = 0; i < settings.files.size(); ++i) {
    out += i > 0 ? "," : "";
    append_string(out, settings.files[i]);
  }
  out += "],\"samples\":";
  append_bool(out, settings.harvest.samples);
  out += ",\"filter\":";
  append_string(out, settings.filter);
  out += ",\"scale\":";
  append_number(out, settings.round_trip.scale);
  out += ",\"pixels_per_point\":";
  append_number(out, settings.round_trip.pixels_per_point);
  out += ",\"hinting\":";
  append_bool(out, settings.round_trip.hinting);
  out += ",\"element_x\":";
  append_number(out, settings.round_trip.element_x);
  out += ",\"element_y\":";
  append_number(out, settings.round_trip.element_y);
  out += ",\"exports\":[";
  for (std::size_t i = 0; i < settings.forms.size(); ++i) {
    out += i > 0 ? "," : "";
    append_string(out, form_name(settings.forms[i]));
  }
  out += "]}";
}

// The summary must have been made from this same result, because its reader indexes are looked up
// in result.readers without a check.
void append_summary(std::string& out, const AuditResult& result, const Summary& summary,
                    const AuditSettings& settings) {
  out += "{\"labels\":" + std::to_string(summary.labels) +
         ",\"rows\":" + std::to_string(summary.rows) +
         ",\"clusters\":" + std::to_string(summary.clusters) +
         ",\"left_out\":" + std::to_string(summary.left_out) + ",\"skipped\":[";
  for (std::size_t i = 0; i < summary.skipped.size(); ++i) {
    const Skipped& skipped = summary.skipped[i];
    out += i > 0 ? "," : "";
    // "label" and "row" are positions in the document's own lists, not the "row" number inside a
    // result. If a label has two results each for its rows 0 and 1, then "row":2 here means the
    // first result of label row 1. A null row means the whole label was skipped.
    out += "{\"label\":" + std::to_string(skipped.label) +
           ",\"row\":" + (skipped.row ? std::to_string(*skipped.row) : std::string("null")) +
           ",\"reason\":";
    append_string(out, skipped.reason);
    out += '}';
  }
  out += "],\"deviation\":";
  append_distribution(out, summary.deviation);
  out += ",\"histogram\":[";
  for (std::size_t i = 0; i < summary.histogram.size(); ++i) {
    const HistogramBin& bin = summary.histogram[i];
    out += i > 0 ? "," : "";
    out += "{\"lower\":";
    append_number(out, bin.lower);
    out += ",\"upper\":";
    // The last bin is open upwards, which null expresses.
    if (bin.upper) {
      append_number(out, *bin.upper);
    } else {
      out += "null";
    }
    out += ",\"count\":" + std::to_string(bin.count) + "}";
  }
  out += "],\"missing_characters\":[";
  for (std::size_t i = 0; i < summary.missing.size(); ++i) {
    const MissingCharacter& missing = summary.missing[i];
    // append_string takes UTF-8, so the code point is encoded first. A control character then
    // still gets its escape there.
    std::string character;
    text_layout::append_utf8(character, missing.character);
    out += i > 0 ? "," : "";
    out += "{\"code_point\":";
    append_string(out, code_point_text(missing.character));
    out += ",\"character\":";
    append_string(out, character);
    out += ",\"occurrences\":" + std::to_string(missing.occurrences) + "}";
  }
  out += "],\"worst\":[";
  for (std::size_t i = 0; i < summary.worst.size(); ++i) {
    out += i > 0 ? "," : "";
    // Positions in the lists, as in "skipped" above.
    out += "{\"label\":" + std::to_string(summary.worst[i].label) +
           ",\"row\":" + std::to_string(summary.worst[i].row) + "}";
  }
  out += "],\"breakdowns\":[";
  for (std::size_t i = 0; i < summary.breakdowns.size(); ++i) {
    const Breakdown& breakdown = summary.breakdowns[i];
    out += i > 0 ? "," : "";
    out += "{\"export\":";
    append_string(out, form_name(breakdown.form));
    out += ",\"reader\":";
    append_string(out, result.readers[breakdown.reader].name);
    out += ",\"deviation\":";
    append_distribution(out, breakdown.deviation);
    out += ",\"left_out\":" + std::to_string(breakdown.left_out) + '}';
  }
  out += "],\"readers_apart\":[";
  for (std::size_t i = 0; i < summary.readers_apart.size(); ++i) {
    const ReadersApart& pair = summary.readers_apart[i];
    out += i > 0 ? ",{\"export\":" : "{\"export\":";
    // ReadersApart does not name its form, since the pairs are measured in the first one; the name
    // is added here so that an entry can be read by itself.
    append_string(out, form_name(settings.forms.front()));
    append_reader_pair(out, result, pair.first, pair.second);
    out += ",\"deviation\":";
    append_distribution(out, pair.deviation);
    out += ",\"worst\":";
    // Unlike in "skipped" and "worst", "row" is here the label row's own number, because a
    // distance between two readers belongs to no single result.
    out += pair.worst_label ? "{\"label\":" + std::to_string(*pair.worst_label) +
                                  ",\"row\":" + std::to_string(pair.worst_row) + "}"
                            : std::string("null");
    out += '}';
  }
  out += "],\"threshold\":";
  // With null here no limit was set, and "passed" is true whatever the deviations are.
  if (summary.threshold) {
    append_number(out, *summary.threshold);
  } else {
    out += "null";
  }
  out += ",\"passed\":";
  append_bool(out, summary.passed);
  out += ",\"smallest_passing_threshold\":";
  append_number(out, summary.smallest_passing_threshold);
  out += '}';
}

}  // namespace

// Reader names and versions are listed once near the top; rows and pairs refer to readers by name,
// so they can be read without counting entries.
std::string json_report(const AuditResult& result, const Summary& summary,
                        const AuditSettings& settings, std::string_view version) {
  std::string out = "{\"schema_version\":" + std::to_string(JSON_SCHEMA_VERSION);
  out += ",\"tool\":{\"name\":";
  append_string(out, AUDIT_NAME);
  out += ",\"version\":";
  append_string(out, version);
  out += "},\"settings\":";
  append_settings(out, settings);
  out += ",\"readers\":[";
  for (std::size_t i = 0; i < result.readers.size(); ++i) {
    out += i > 0 ? "," : "";
    out += "{\"name\":";
    append_string(out, result.readers[i].name);
    out += ",\"version\":";
    append_string(out, result.readers[i].version);
    out += ",\"differences\":[";
    for (std::size_t d = 0; d < result.readers[i].differences.size(); ++d) {
      out += d > 0 ? "," : "";
      append_string(out, result.readers[i].differences[d]);
    }
    out += "]}";
  }
  out += "],\"reader_failures\":[";
  for (std::size_t i = 0; i < result.reader_failures.size(); ++i) {
    out += i > 0 ? "," : "";
    append_string(out, result.reader_failures[i]);
  }
  out += "],\"labels\":[\n";
  for (std::size_t i = 0; i < result.labels.size(); ++i) {
    // Each label takes one line of the document, since append_string escapes line feeds within
    // texts. Line-based tools can therefore tell the labels apart.
    out += i > 0 ? ",\n" : "";
    append_label(out, result.labels[i], result, settings);
  }
  out += "\n],\"summary\":";
  append_summary(out, result, summary, settings);
  out += "}\n";
  return out;
}

}  // namespace text_export_audit
