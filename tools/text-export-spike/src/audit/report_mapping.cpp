/*
 * Turns an audit and its summary into the input of the HTML report. report_input fills the fields
 * one after the other: counts, histogram and skipped rows come from the summary, while the table
 * rows and the missing characters are gathered again from the results, as the summary does not
 * hold them in the shape needed. Everything measured is about the first export form, and readers
 * are referred to by their index in AuditResult::readers throughout. The file also reads the
 * embedded font's identity through HarfBuzz and OpenSSL and quotes the command line for a shell.
 */
#include <text_export_audit/report_mapping.hpp>

#include <hb-ot.h>
#include <hb.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>
#include <span>
#include <string_view>

#include <korvane_paint/font.hpp>
#include <text_export_audit/reader_comparison.hpp>
#include <text_export_audit/reports.hpp>
#include <text_layout/utf8.hpp>

namespace text_export_audit {
namespace {

using text_export_report::ReportCharacter;
using text_export_report::ReportInput;
using text_export_report::ReportRow;

// Used for the table and for the list of skipped rows, so both name a row in the same way.
std::string row_source(const LabelResult& label, std::size_t row) {
  return text_export_spike::describe_origin(label.label.origin) + " row " + std::to_string(row);
}

std::string on_off(bool value) {
  return value ? "on" : "off";
}

// The filter and the further forms are added only when the run had them, so the page shows no
// empty settings.
std::vector<text_export_report::Setting> settings_shown(const AuditSettings& settings) {
  std::vector<text_export_report::Setting> shown{
      {"scale", number_text(settings.round_trip.scale)},
      {"pixels per point", number_text(settings.round_trip.pixels_per_point)},
      {"hinting", on_off(settings.round_trip.hinting)},
      {"samples", on_off(settings.harvest.samples)},
  };
  if (!settings.filter.empty()) {
    shown.push_back({"filter", settings.filter});
  }
  if (settings.forms.size() > 1) {
    std::string forms;
    // Starts at 1, since the first form is shown separately as the report's export form.
    for (std::size_t i = 1; i < settings.forms.size(); ++i) {
      forms += (forms.empty() ? "" : ", ") + std::string(form_name(settings.forms[i]));
    }
    shown.push_back({"also measured", forms});
  }
  return shown;
}

// The summary's last bin has no upper end; the histogram draws it as wide as the one before.
std::vector<text_export_report::HistogramBin> histogram_shown(const Summary& summary) {
  std::vector<text_export_report::HistogramBin> bins;
  for (const HistogramBin& bin : summary.histogram) {
    // After a bin from 0.5 to 1.0, an open bin that starts at 1.0 is drawn up to 1.5. A histogram
    // with nothing but an open bin gets a width of 1.
    const float width = bins.empty() ? 1.0F : bins.back().high - bins.back().low;
    bins.push_back({bin.lower, bin.upper.value_or(bin.lower + width), bin.count});
  }
  return bins;
}

std::vector<text_export_report::ReaderFigures> figures_shown(const AuditResult& result,
                                                             const Summary& summary,
                                                             const AuditSettings& settings) {
  std::vector<text_export_report::ReaderFigures> figures(result.readers.size());
  for (const Breakdown& breakdown : summary.breakdowns) {
    // The breakdowns also hold the other forms through the first reader. Without the test on the
    // form, those would overwrite the first reader's figures.
    if (breakdown.form == settings.forms.front() && breakdown.reader < figures.size()) {
      const Distribution& d = breakdown.deviation;
      figures[breakdown.reader] = {d.median, d.p95, d.p99, d.max};
    }
  }
  return figures;
}

// The summary counts places; the page says in how many rows, so a row counts a character once.
std::vector<text_export_report::MissingCharacter> missing_shown(const AuditResult& result,
                                                                const AuditSettings& settings) {
  std::map<char32_t, std::size_t> rows;
  for (const LabelResult& label : result.labels) {
    for (const RowResult& row : label.rows) {
      // One reader's results are enough: with two readers, each row would otherwise be counted
      // twice.
      if (row.form != settings.forms.front() || row.reader != 0 || !compared(row)) {
        continue;
      }
      const auto& missing = row.measurement.missing_characters;
      // The set drops repeats within a row, so a row that lacks the same character three times
      // adds 1. The map around it puts the characters in code point order.
      for (const char32_t c : std::set<char32_t>(missing.begin(), missing.end())) {
        ++rows[c];
      }
    }
  }
  std::vector<text_export_report::MissingCharacter> shown;
  for (const auto& [c, count] : rows) {
    std::string character;
    text_layout::append_utf8(character, c);
    shown.push_back({character, count});
  }
  return shown;
}

std::vector<text_export_report::SkippedRow> skipped_shown(const AuditResult& result,
                                                          const Summary& summary) {
  std::vector<text_export_report::SkippedRow> shown;
  for (const Skipped& skipped : summary.skipped) {
    const LabelResult& label = result.labels[skipped.label];
    if (skipped.row) {
      // The summary's index finds the result in label.rows; the number shown is the result's own
      // row. The two differ as soon as a row has several results.
      const RowResult& row = label.rows[*skipped.row];
      shown.push_back({row_source(label, row.row), row.text, skipped.reason});
    } else {
      shown.push_back({text_export_spike::describe_origin(label.label.origin),
                       label.label.label.text, skipped.reason});
    }
  }
  return shown;
}

// The character of `row` that starts at `index`, added in the order met when new.
ReportCharacter& character_at(ReportRow& row, std::vector<std::size_t>& indices, std::size_t index,
                              std::size_t readers) {
  // indices runs parallel to row.characters: the position found in one is the position in the
  // other, so both must grow together. The returned reference holds until the next call, which may
  // add a character and move the others.
  const auto found = std::find(indices.begin(), indices.end(), index);
  if (found != indices.end()) {
    return row.characters[static_cast<std::size_t>(found - indices.begin())];
  }
  indices.push_back(index);
  // One place per reader from the start, so that row_shown can assign by reader index.
  row.characters.emplace_back().readers.resize(readers);
  return row.characters.back();
}

// One label row in the first form, from every reader's result for it.
ReportRow row_shown(const LabelResult& label, const std::vector<const RowResult*>& results,
                    const std::vector<ReaderDifference>& differences, const AuditResult& result) {
  // The results must not be empty and must all belong to the same label row, because source and
  // text are taken from the first.
  ReportRow shown;
  shown.source = row_source(label, results.front()->row);
  shown.text = results.front()->text;
  shown.font_size = label.label.label.size;
  std::vector<std::size_t> indices;
  for (const RowResult* row : results) {
    if (row->reader_failure) {
      continue;
    }
    // Taken from the first reader that gives a non-empty one.
    if (shown.element.empty()) {
      shown.element = row->measurement.element;
    }
    // The page shows one row for all readers, so each message needs the name of the reader it came
    // from.
    for (const auto& problem : row->measurement.problems) {
      shown.problems.push_back(result.readers[row->reader].name + ": " + problem.message);
    }
    for (const auto& cluster : row->measurement.clusters) {
      ReportCharacter& character =
          character_at(shown, indices, cluster.char_index, result.readers.size());
      // Each reader overwrites the text and the screen position, so those of the last one stay.
      // The missing mark is different: once any reader sets it, it remains.
      character.text = cluster.text;
      character.screen_x = cluster.screen_x;
      character.missing_from_font = character.missing_from_font || cluster.missing_glyph;
      // A cluster left out for another reason than its own missing glyph has no placement to
      // show: the readers did not all give it, or a missing character moves it.
      if (compared(*row) && (cluster.missing_glyph || !cluster.left_out)) {
        character.readers[row->reader] =
            text_export_report::ReaderPlacement{cluster.reader_x, cluster.deviation};
      }
    }
  }
  if (result.readers.size() > 1) {
    shown.reader_deviations.resize(result.readers.size());
    for (const RowResult* row : results) {
      // A reader that did not compare the row keeps its untouched entry, so no deviation is
      // claimed for it.
      if (compared(*row)) {
        shown.reader_deviations[row->reader] = text_export_spike::max_deviation(row->measurement);
      }
    }
    for (const ReaderDifference& difference : differences) {
      // The differences cover every row and form of the label, so those of this row in this form
      // are picked out.
      if (difference.row == results.front()->row && difference.form == results.front()->form) {
        // Where report_input passes a pair's 95th percentile, a single row passes 0 and gives just
        // the cluster count and the largest distance.
        shown.readers_apart.push_back(
            {difference.first, difference.second, difference.clusters, 0.0F, difference.deviation});
      }
    }
  }
  return shown;
}

std::vector<ReportRow> rows_shown(const AuditResult& result, const AuditSettings& settings) {
  std::vector<ReportRow> rows;
  for (const LabelResult& label : result.labels) {
    // Row results come row by row, so each label row's results are found together.
    std::map<std::size_t, std::vector<const RowResult*>> by_row;
    for (const RowResult& row : label.rows) {
      // Besides the other forms, this keeps out a reader index that result.readers does not have,
      // as row_shown uses it without a check.
      if (row.form == settings.forms.front() && row.reader < result.readers.size()) {
        by_row[row.row].push_back(&row);
      }
    }
    // Worked out once per label; row_shown takes from it what belongs to its row.
    const std::vector<ReaderDifference> differences = reader_differences(label);
    for (const auto& [index, results] : by_row) {
      // A row that no reader compared is among the skipped rows with its reason; listing it
      // again would make the table disagree with the summary's count.
      const bool shown = std::any_of(results.begin(), results.end(),
                                     [](const RowResult* row) { return compared(*row); });
      if (shown) {
        rows.push_back(row_shown(label, results, differences, result));
      }
    }
  }
  return rows;
}

// Asks twice: the first call returns the length without the terminating null, the second fills a
// buffer with room for it and sets length to what was written. For a name of six characters, the
// buffer is seven long and the text is cut back to six. A name the font does not have gives an
// empty string.
std::string font_name(hb_face_t* face, hb_ot_name_id_t id) {
  unsigned length = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
  std::string text(length + 1, '\0');
  length = length + 1;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &length, text.data());
  text.resize(length);
  return text;
}

// Two lower-case digits per byte, high half first, so 0x0A becomes "0a" and the whole is 64
// characters. A failing digest gives a word in its place, so the report can still be made.
std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
    return "unavailable";
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    text += HEX[digest[i] >> 4U];
    text += HEX[digest[i] & 0xFU];
  }
  return text;
}

text_export_report::FontInfo read_font_info() {
  const std::span<const std::uint8_t> bytes = korvane_paint::ROBOTO;
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  // The face holds its own reference to the blob, so this one can be given up at once. The names
  // are copied into strings before the face goes.
  hb_blob_destroy(blob);
  text_export_report::FontInfo info{font_name(face, HB_OT_NAME_ID_FONT_FAMILY),
                                    font_name(face, HB_OT_NAME_ID_VERSION_STRING),
                                    sha256_hex(bytes)};
  hb_face_destroy(face);
  return info;
}

// Words of only these characters read back the same without quotes.
bool plain_word(const std::string& word) {
  // An empty word is not plain: without quotes it would vanish from the line. The parameter is
  // unsigned because std::isalnum is undefined for negative values, which bytes above 0x7F can be
  // as plain char.
  return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 ||
           std::string_view("-_./=,:+@%").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

}  // namespace

const text_export_report::FontInfo& embedded_font_info() {
  // Initialized on the first call, once even with several threads; the reference stays valid for
  // the rest of the program.
  static const text_export_report::FontInfo info = read_font_info();
  return info;
}

std::string command_line_text(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& word : arguments) {
    // An empty first word has already been written as a pair of quotes, so an empty line really
    // means that no word came before.
    line += line.empty() ? "" : " ";
    if (plain_word(word)) {
      line += word;
      continue;
    }
    line += '\'';
    for (const char c : word) {
      // Nothing can be escaped inside single quotes, so a quote ends the quoted part, is added
      // with a backslash and starts a new part: it's becomes 'it'\''s'.
      line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    line += '\'';
  }
  return line;
}

// settings.forms must not be empty, and the summary must belong to this result, since its indexes
// are used to look up labels and rows.
ReportInput report_input(const AuditResult& result, const Summary& summary,
                         const AuditSettings& settings, const RunFacts& facts) {
  ReportInput input;
  input.command_line = facts.command_line;
  input.draw_lists = settings.files;
  input.settings = settings_shown(settings);
  input.export_form = std::string(form_name(settings.forms.front()));
  for (const auto& reader : result.readers) {
    // Added in the audit's order, because figures, pairs and row placements refer to readers by
    // that index.
    input.readers.push_back({reader.name, reader.version});
  }
  input.font = embedded_font_info();
  input.date = facts.date;
  input.label_count = summary.labels;
  input.row_count = summary.rows;
  input.cluster_count = summary.clusters;
  input.skipped = skipped_shown(result, summary);
  input.missing_characters = missing_shown(result, settings);
  input.figures = figures_shown(result, summary, settings);
  for (const ReadersApart& pair : summary.readers_apart) {
    input.readers_apart.push_back(
        {pair.first, pair.second, pair.deviation.count, pair.deviation.p95, pair.deviation.max});
  }
  input.histogram = histogram_shown(summary);
  input.threshold = summary.threshold;
  input.rows = rows_shown(result, settings);
  return input;
}

}  // namespace text_export_audit
