/*
 * Assembles the whole HTML page from one ReportInput and streams it through a Markup writer to the
 * caller's drain. It first works out each row's worst deviation, the ranking, the failing count
 * and the picture style, since the sections near the top already need some of these. Then come the
 * header, the baseline, the summary, the comparison of forms and the row table. Pictures only
 * refer to glyph outlines, which are collected while the rows are written and defined once after
 * them. Text from the input goes through the escaping text call, while raw is kept for fixed
 * markup and markup built here.
 */
#include <text_export_report/html_report.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "baseline_section.hpp"
#include "export_forms_section.hpp"
#include "glyph_outlines.hpp"
#include "histogram.hpp"
#include "ink_strips.hpp"
#include "markup.hpp"
#include "page_assets.hpp"
#include "row_figures.hpp"
#include "row_picture.hpp"

namespace text_export_report {
namespace {

// Opens the value cell and leaves it open; each caller writes the value and closes the dd element
// itself.
void append_fact(Markup& page, const char* name) {
  page.raw("<dt>").raw(name).raw("</dt><dd>");
}

void append_header(Markup& page, const ReportInput& input) {
  page.raw("<header><h1>Text export audit</h1><dl class=\"facts\">");
  append_fact(page, "Command line");
  page.raw("<code>").text(input.command_line).raw("</code></dd>");
  append_fact(page, "Draw lists");
  if (input.draw_lists.empty()) {
    page.raw("none");
  }
  for (const std::string& path : input.draw_lists) {
    page.raw("<div><code>").text(path).raw("</code></div>");
  }
  page.raw("</dd>");
  append_fact(page, "Settings");
  for (const Setting& setting : input.settings) {
    page.raw("<div>").text(setting.name).raw(": <code>").text(setting.value).raw("</code></div>");
  }
  page.raw("</dd>");
  append_fact(page, "Export form");
  page.raw("<code>").text(input.export_form).raw("</code></dd>");
  append_fact(page, "Readers");
  for (const ReaderInfo& reader : input.readers) {
    page.raw("<div>").text(reader.name).raw(" ").text(reader.version).raw("</div>");
  }
  page.raw("</dd>");
  append_fact(page, "Font");
  page.text(input.font.name).raw(" ").text(input.font.version);
  page.raw("<div>SHA-256 <code>").text(input.font.sha256).raw("</code></div></dd>");
  append_fact(page, "Date");
  page.text(input.date).raw("</dd></dl></header>");
}

// With one reader the deviation column is that reader's; each of several has a column.
std::size_t reader_columns(const ReportInput& input) {
  return input.readers.size() > 1 ? input.readers.size() : 0;
}

std::string reader_name(const ReportInput& input, std::size_t r) {
  return r < input.readers.size() ? input.readers[r].name : "reader " + std::to_string(r + 1);
}

void append_cell_figures(Markup& page, const ReportInput& input) {
  page.raw(
      "<table id=\"figures\"><thead><tr><th>Export form / reader</th>"
      "<th class=\"num\">characters</th><th class=\"num\">median</th>"
      "<th class=\"num\">95th</th><th class=\"num\">99th</th><th class=\"num\">maximum</th>"
      "<th>largest in</th><th>threshold</th></tr></thead><tbody>");
  for (const CellFigures& cell : input.cells) {
    page.raw("<tr><td>").text(cell.form).raw(" / ").text(reader_name(input, cell.reader));
    page.raw("</td><td class=\"num\">").count(cell.clusters).raw("</td>");
    if (cell.figures) {
      // The order has to match the header: median, 95th, 99th, maximum. The cell written when
      // there are no figures spans the same four columns.
      for (const float value :
           {cell.figures->median, cell.figures->p95, cell.figures->p99, cell.figures->max}) {
        page.raw("<td class=\"num\">").figure(value).raw("</td>");
      }
    } else {
      page.raw("<td colspan=\"4\">nothing compared</td>");
    }
    page.raw("<td>").text(cell.worst_row).raw("</td><td>").text(cell.verdict).raw("</td></tr>");
  }
  page.raw("</tbody></table>");
}

// A pair taken over every row carries its form and reads like "x-list: A / B"; a pair within one
// row has an empty form and reads "A / B".
std::string pair_name(const ReportInput& input, const ReadersApart& pair) {
  return (pair.form.empty() ? "" : pair.form + ": ") + reader_name(input, pair.first) + " / " +
         reader_name(input, pair.second);
}

void append_readers_apart(Markup& page, const ReportInput& input) {
  if (input.readers_apart.empty()) {
    return;
  }
  page.raw(
      "<h3>Between readers</h3><p class=\"note\">How far two readers placed the same character "
      "apart, over the characters both compared.</p><table id=\"apart\"><thead><tr>"
      "<th>Readers</th><th class=\"num\">characters</th><th class=\"num\">95th</th>"
      "<th class=\"num\">maximum</th></tr></thead><tbody>");
  for (const ReadersApart& pair : input.readers_apart) {
    page.raw("<tr><td>").text(pair_name(input, pair)).raw("</td><td class=\"num\">");
    page.count(pair.clusters).raw("</td><td class=\"num\">").figure(pair.p95);
    page.raw("</td><td class=\"num\">").figure(pair.max).raw("</td></tr>");
  }
  page.raw("</tbody></table>");
}

// The reader that the row's deviation is named after: the first with the row's largest
// deviation (a NaN above all), as the audit's other outputs name it; where the readers' own
// figures are not given, the reader of the worst character.
std::size_t deviation_reader(const ReportRow& row, const RowWorst& worst) {
  std::optional<std::size_t> found;
  for (std::size_t r = 0; r < row.reader_deviations.size(); ++r) {
    // A reader that compared nothing in the row cannot be named, and it must be skipped before its
    // value is read.
    if (!row.reader_deviations[r]) {
      continue;
    }
    const float value = *row.reader_deviations[r];
    if (!found) {
      found = r;
      continue;
    }
    const float best = *row.reader_deviations[*found];
    // The strict comparison keeps the earlier reader on a tie, and a NaN once found is not
    // replaced. For 0.2, NaN, 0.5 the choice moves from the first reader to the second and stays
    // there, though 0.5 is the largest number.
    if (!std::isnan(best) && (std::isnan(value) || value > best)) {
      found = r;
    }
  }
  // Reached without a find when the row has no reader figures, as with a single reader, or when
  // all of them are absent.
  return found.value_or(worst.reader);
}

// Each reader's largest deviation in the row, one column each, the one the deviation column
// names marked.
void append_reader_cells(Markup& page, const ReportRow& row, std::size_t readers,
                         const RowWorst& worst) {
  const std::size_t named = deviation_reader(row, worst);
  for (std::size_t r = 0; r < readers; ++r) {
    // Where every reader placed every character on screen, no reader is the worst.
    const bool marked = worst.deviation && *worst.deviation != 0.0F && named == r;
    page.raw(marked ? "<td class=\"num reader worst\" title=\"the row's worst\">"
                    : "<td class=\"num reader\">");
    // A row may carry fewer entries than there are readers. It still gets a cell for each column,
    // since the content cell that follows would otherwise move under a reader's heading.
    if (r < row.reader_deviations.size() && row.reader_deviations[r]) {
      page.figure(*row.reader_deviations[r]);
    } else {
      page.raw("\xE2\x80\x94");
    }
    page.raw("</td>");
  }
}

// How far each pair of readers placed the row's characters apart, under the row's text.
void append_row_apart(Markup& page, const ReportInput& input, const ReportRow& row) {
  if (row.readers_apart.empty()) {
    return;
  }
  page.raw("<div class=\"apart\">apart: ");
  for (std::size_t i = 0; i < row.readers_apart.size(); ++i) {
    const ReadersApart& pair = row.readers_apart[i];
    // The form is left empty in a row's pairs, so the name here is just the two readers, followed
    // by their largest distance.
    page.raw(i > 0 ? ", " : "").text(pair_name(input, pair)).raw(" ").figure(pair.max);
    page.raw(" pt");
  }
  page.raw("</div>");
}

// The characters the font lacks, each with its code point and name, since many of them show as
// a box or not at all; a long list starts folded so that the rows stay near the top.
void append_missing(Markup& page, const ReportInput& input) {
  page.raw("<h3>Characters missing from the font</h3>");
  if (input.missing_characters.empty()) {
    page.raw("<p>None.</p>");
    return;
  }
  constexpr std::size_t SHOWN_OPEN = 8;
  page.raw(
      "<p class=\"note\">Drawn as the missing-glyph box on screen; readers take them from "
      "other fonts, so they take no part in the deviations.</p><details id=\"missing-list\"");
  // Eight characters are still shown open; with nine the list starts folded and only the count in
  // its summary line is visible.
  page.raw(input.missing_characters.size() <= SHOWN_OPEN ? " open" : "").raw("><summary>");
  page.count(input.missing_characters.size());
  page.raw(input.missing_characters.size() == 1 ? " character" : " characters");
  page.raw("</summary><ul id=\"missing\">");
  for (const MissingCharacter& missing : input.missing_characters) {
    page.raw("<li><span class=\"glyph\">").text(missing.character).raw("</span> <code>");
    page.text(missing.code_point).raw("</code> ").text(missing.name).raw(", in ");
    page.count(missing.rows).raw(missing.rows == 1 ? " row" : " rows").raw("</li>");
  }
  page.raw("</ul></details>");
}

void append_ink_findings(Markup& page, const ReportInput& input) {
  if (input.ink_findings.empty()) {
    return;
  }
  page.raw("<h3>What the readers drew</h3><ul id=\"ink-findings\">");
  for (const std::string& finding : input.ink_findings) {
    page.raw("<li>").text(finding).raw("</li>");
  }
  page.raw("</ul>");
}

// The failing count is passed in, taken from the rows' own flags, so this text and the fail marks
// in the row table agree. The bound is not applied again here.
void append_summary(Markup& page, const ReportInput& input, std::size_t failing) {
  page.raw("<section id=\"summary\"><h2>Summary</h2><p>");
  page.count(input.label_count).raw(" labels from ").count(input.text_operations);
  page.raw(" text operations");
  if (input.sample_labels > 0) {
    page.raw(" and ").count(input.sample_labels).raw(" sample labels");
  }
  page.raw(" (").count(input.repeats).raw(" repeats merged), ");
  page.count(input.row_count).raw(" rows, ").count(input.cluster_count);
  page.raw(" clusters compared. ");
  // The threshold's text decides this sentence, while the numeric threshold goes only to the
  // histogram. A bound given for single readers can thus be reported although there is no common
  // line to draw.
  if (!input.threshold_text.empty()) {
    page.raw("Threshold ").text(input.threshold_text).raw(": <span id=\"failing-count\">");
    page.count(failing).raw("</span>").raw(failing == 1 ? " row" : " rows").raw(" above it.");
  } else {
    page.raw("No threshold given.");
  }
  page.raw("</p><p id=\"verdict\">").text(input.verdict).raw("</p><p id=\"statuses\">");
  for (std::size_t i = 0; i < input.statuses.size(); ++i) {
    // The lead-in is written with the first status, so an empty list leaves an empty paragraph and
    // not a label without values.
    page.raw(i > 0 ? ", " : "Rows by status: ").text(input.statuses[i].name).raw(" ");
    page.text(input.statuses[i].value);
  }
  page.raw("</p>");
  append_cell_figures(page, input);
  append_readers_apart(page, input);
  append_ink_findings(page, input);
  page.raw("<h3>Deviations</h3>");
  append_histogram(page, input.histogram, input.readers, input.threshold);

  page.raw("<h3>Rows not measured</h3>");
  if (input.skipped.empty()) {
    page.raw("<p>None.</p>");
  } else {
    page.raw(
        "<table id=\"skipped\"><thead><tr><th>Source</th><th>Text</th><th>Reason</th></tr>"
        "</thead><tbody>");
    for (const SkippedRow& row : input.skipped) {
      page.raw("<tr><td>").text(row.source).raw("</td><td class=\"text\">").text(row.text);
      page.raw("</td><td>").text(row.reason).raw("</td></tr>");
    }
    page.raw("</tbody></table>");
  }
  append_missing(page, input);
  page.raw("</section>");
}

// Leaves the section, the table and its body open. The row loop in write_html_report fills them
// and the markup after that loop closes them, so nothing else may be written in between.
void append_controls(Markup& page, const ReportInput& input, std::size_t pictured) {
  page.raw("<section id=\"rows\"><h2>Rows, worst first</h2>");
  if (pictured < input.rows.size()) {
    page.raw("<p class=\"note\">Pictures are drawn for the worst ").count(pictured);
    page.raw(" rows; the other ").count(input.rows.size() - pictured);
    page.raw(" rows are listed without one.</p>");
  }
  page.raw("<div class=\"controls\"><label><input type=\"checkbox\" id=\"failing-only\"");
  // Follows the same condition as the summary's threshold sentence: the checkbox is disabled
  // exactly when the summary says that no threshold was given.
  if (input.threshold_text.empty()) {
    page.raw(" disabled title=\"no threshold given\"");
  }
  page.raw(
      "> failing only</label><label>filter <input type=\"search\" id=\"filter\"></label>"
      "<span><span id=\"shown\">");
  // Both numbers start at the full count, because every row is written to the page whether or not
  // it has a picture.
  page.count(input.rows.size()).raw("</span> of ").count(input.rows.size());
  page.raw(" rows shown</span></div>");
  // The columns keep one width from row to row, since each row lays itself out alone.
  const std::size_t readers = reader_columns(input);
  page.raw("<table id=\"row-table\" style=\"--reader-columns: ");
  // Three readers give "repeat(3, 8.5em)". With one reader there are no reader columns and the
  // value is a plain 0.
  page.raw(readers > 0 ? "repeat(" + std::to_string(readers) + ", 8.5em)" : "0").raw("\">");
  // The deviation button starts out as the descending one, which matches the order in which the
  // rows are written.
  page.raw(
      "<thead><tr><th class=\"num\">#</th>"
      "<th class=\"num\"><button class=\"sort\" data-key=\"deviation\" "
      "aria-sort=\"descending\">deviation</button></th>"
      "<th class=\"num\"><button class=\"sort\" data-key=\"size\" aria-sort=\"none\">font size"
      "</button></th>"
      "<th><button class=\"sort\" data-key=\"source\" aria-sort=\"none\">source</button></th>");
  for (std::size_t r = 0; r < readers; ++r) {
    page.raw("<th class=\"num reader\">").text(input.readers[r].name).raw("</th>");
  }
  page.raw(
      "<th class=\"content\">text, picture and exported element</th></tr></thead>"
      "<tbody id=\"rows-body\">");
}

// Where the row's deviation comes from: its reader and form.
void append_deviation_cell(Markup& page, const ReportInput& input, const ReportRow& row,
                           const RowWorst& worst) {
  page.raw("<td class=\"num dev\">");
  // A row without a deviation names no reader or form either, since there is no figure for them to
  // explain.
  if (!worst.deviation) {
    page.raw("\xE2\x80\x94</td>");
    return;
  }
  page.figure(*worst.deviation).raw("<div class=\"where\">");
  page.text(reader_name(input, deviation_reader(row, worst)));
  if (!row.form.empty()) {
    page.raw(", ").text(row.form);
  }
  page.raw("</div></td>");
}

// A picture is parsed but drawn only when its row comes into view: the page's script moves it
// out of its template then. The slot keeps the picture's size so that the page does not jump.
void append_picture_slot(Markup& page, GlyphOutlines& outlines, const ReportRow& row,
                         const RowWorst& worst, const ReportInput& input,
                         const PictureStyle& style) {
  // The picture goes to a buffer of its own because the slot's opening tag needs the size, which
  // is known only once the picture has been written.
  Markup picture;
  const PictureSize size = append_row_picture(picture, outlines, row, worst, input.readers, style);
  // Written as negated comparisons so that a NaN size is caught along with zero and negative ones.
  // Such a result has no aspect ratio to reserve, so its markup goes straight into the page
  // without a template.
  if (!(size.width > 0.0) || !(size.height > 0.0)) {
    page.raw(picture.str());
    return;
  }
  // The width and the aspect ratio together fix the height, so the slot takes up its space while
  // the template's content is not rendered.
  page.raw("<div class=\"slot\" style=\"width: ").coordinate(size.width).raw("px; ");
  page.raw("aspect-ratio: ").coordinate(size.width).raw(" / ").coordinate(size.height);
  page.raw("\"><template>").raw(picture.str()).raw("</template></div>");
}

void append_sort_number(Markup& page, double key) {
  // Infinite keys are spelled the way JavaScript converts strings to numbers, so they remain
  // usable as sort values. Finite keys are narrowed to float before they are written.
  if (std::isinf(key)) {
    page.raw(key > 0 ? "Infinity" : "-Infinity");
  } else {
    page.number(static_cast<float>(key));
  }
}

}  // namespace

void write_html_report(const ReportInput& input, const std::function<void(std::string_view)>& drain,
                       const ReportOptions& options) {
  // Runs parallel to the input rows: entry i belongs to row i. The input itself is never
  // reordered; the ranking is a separate list of indexes into both.
  std::vector<RowWorst> worsts;
  worsts.reserve(input.rows.size());
  for (const ReportRow& row : input.rows) {
    worsts.push_back(row_worst(row));
  }
  const std::vector<std::size_t> order = worst_first(worsts);
  const auto failing = static_cast<std::size_t>(std::count_if(
      input.rows.begin(), input.rows.end(), [](const ReportRow& row) { return row.fails; }));
  float largest = 0.0F;
  for (const RowWorst& worst : worsts) {
    // Infinite and NaN deviations are left out, or one such row would spoil the colour scale for
    // all the others: 0.3, infinity and NaN give 0.3. With no finite deviation it stays 0.
    if (worst.deviation && std::isfinite(*worst.deviation)) {
      largest = std::max(largest, *worst.deviation);
    }
  }
  PictureStyle style;
  style.exaggeration = exaggeration(worsts);
  // A finite threshold sets the colour scale, so that colours compare with the bound; otherwise
  // the largest finite deviation does. The pictures and the comparison of forms share this value
  // and so use the same colours.
  style.colour_reference =
      input.threshold && std::isfinite(*input.threshold) ? *input.threshold : largest;
  // The limit may exceed the number of rows. Capping it keeps the subtraction in append_controls
  // from wrapping around, as both counts are unsigned.
  const std::size_t pictured = std::min(options.max_pictures, input.rows.size());

  // Output goes out in page order from here on, so anything a section prints has to be known
  // before that section is appended. That is why the counts and the style are computed above.
  Markup page(drain);
  page.raw("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n");
  // A policy given in a meta element does not cover what precedes it, so it has to stay ahead of
  // the style and the script. Both are inline, and the policy must go on permitting them when they
  // are edited.
  page.raw("<meta http-equiv=\"Content-Security-Policy\" content=\"")
      .raw(CONTENT_SECURITY_POLICY)
      .raw("\">\n");
  page.raw("<title>Text export audit</title>\n<style>").raw(STYLE).raw("</style></head>\n<body>\n");
  append_header(page, input);
  append_baseline(page, input);
  append_summary(page, input, failing);
  append_export_forms(page, input, style.colour_reference);
  append_controls(page, input, pictured);

  // One instance serves all pictures, so a glyph used in many rows is defined once. It has to
  // outlive the loop, because its definitions are written after the last picture.
  GlyphOutlines outlines;
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    // The position in the ranking is not the row's index: the rank drives numbering and pictures,
    // the index fetches the row and its worst figures.
    const std::size_t index = order[rank];
    const ReportRow& row = input.rows[index];
    const RowWorst& worst = worsts[index];
    const bool row_fails = row.fails;
    page.raw("\n<tr").raw(row_fails ? " class=\"fail\"" : "").raw(" data-rank=\"").count(rank + 1);
    page.raw("\" data-dev=\"");
    append_sort_number(page, sort_key(worst));
    page.raw("\" data-size=\"");
    // A NaN size counts as 0 for sorting, as NaN has no place in an order. The visible cell below
    // still receives the size as it is.
    append_sort_number(page, std::isnan(row.font_size) ? 0.0 : static_cast<double>(row.font_size));
    page.raw("\" data-fail=\"").raw(row_fails ? "1" : "0").raw("\">");
    page.raw("<td class=\"num\">").count(rank + 1).raw("</td>");
    append_deviation_cell(page, input, row, worst);
    page.raw("<td class=\"num\">").number(row.font_size).raw("</td><td class=\"source\">");
    page.text(row.source).raw("</td>");
    append_reader_cells(page, row, reader_columns(input), worst);
    page.raw("<td class=\"content\"><div class=\"text\">").text(row.text).raw("</div>");
    for (const std::string& problem : row.problems) {
      page.raw("<div class=\"problem\">").text(problem).raw("</div>");
    }
    for (const std::string& note : row.notes) {
      page.raw("<div class=\"note\">").text(note).raw("</div>");
    }
    append_row_apart(page, input, row);
    page.raw("<div class=\"detail\">");
    // Since the rows come worst first, the rank alone decides which ones get a picture; the
    // exported element is written for every row.
    if (rank < pictured) {
      append_picture_slot(page, outlines, row, worst, input, style);
    }
    page.raw("<pre class=\"element\">").text(row.element).raw("</pre></div></td></tr>");
  }
  page.raw("\n</tbody></table></section>\n");
  append_ink_strips(page, input);

  // Every glyph outline that the pictures use, once; each picture refers to them by id.
  page.raw(
      "<svg id=\"glyphs\" width=\"0\" height=\"0\" "
      "style=\"position:absolute\" aria-hidden=\"true\"><defs>");
  // Must come after every call that draws a picture: an outline first used later would have a
  // reference but no definition.
  outlines.append_definitions(page);
  page.raw("</defs></svg>\n<script>").raw(SCRIPT).raw("</script>\n</body></html>\n");
  page.finish();
}

std::string html_report(const ReportInput& input, const ReportOptions& options) {
  std::string page;
  // Collects the streamed pieces into one string, so both entry points give the same page. Each
  // piece is copied as it arrives, and the lambda's reference to the string is used only during
  // this call.
  write_html_report(
      input, [&page](std::string_view piece) { page += piece; }, options);
  return page;
}

}  // namespace text_export_report
