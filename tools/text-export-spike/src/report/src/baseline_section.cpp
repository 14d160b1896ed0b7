/*
 * Turns an already prepared baseline comparison into one page section, or into nothing when the
 * run had no baseline. Notices come first, then the headline, then up to four tables that share
 * one row writer. Nothing is sorted or counted here, so the order of the input lists is the order
 * on the page.
 */
#include "baseline_section.hpp"

namespace text_export_report {
namespace {

void append_changes(Markup& page, const char* id, const char* heading,
                    const std::vector<BaselineChange>& changes) {
  // An empty list leaves out its heading too, so a run without regressions has no element with
  // that id.
  if (changes.empty()) {
    return;
  }
  page.raw("<h3>").raw(heading).raw("</h3><table id=\"").raw(id).raw("\"><thead><tr>");
  page.raw(
      "<th>Source</th><th>Text</th><th class=\"num\">baseline</th><th class=\"num\">now</th>"
      "</tr></thead><tbody>");
  for (const BaselineChange& change : changes) {
    page.raw("<tr><td>").text(change.source).raw("</td><td class=\"text\">").text(change.text);
    // A new row has no earlier value and a gone row no present one; the dash keeps such a cell
    // from looking like lost data.
    page.raw("</td><td class=\"num\">")
        .text(change.before.empty() ? "\xE2\x80\x94" : change.before);
    page.raw("</td><td class=\"num\">").text(change.now.empty() ? "\xE2\x80\x94" : change.now);
    page.raw("</td></tr>");
  }
  page.raw("</tbody></table>");
}

}  // namespace

void append_baseline(Markup& page, const ReportInput& input) {
  if (!input.baseline) {
    return;
  }
  const BaselineShown& baseline = *input.baseline;
  page.raw("<section id=\"baseline\"><h2>Against the baseline</h2>");
  for (const std::string& notice : baseline.notices) {
    page.raw("<p class=\"notice\"><strong>").text(notice).raw("</strong></p>");
  }
  page.raw("<p id=\"baseline-counts\">").text(baseline.headline).raw("</p>");
  append_changes(page, "regressions", "Worse, worst first", baseline.regressions);
  append_changes(page, "improvements", "Better, best first", baseline.improvements);
  append_changes(page, "new-rows", "New rows", baseline.new_rows);
  append_changes(page, "gone-rows", "Gone rows", baseline.gone);
  page.raw("</section>");
}

}  // namespace text_export_report
