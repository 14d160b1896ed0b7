/*
 * Writes the table that sets the export forms against the readers, followed by the recommendation.
 * The header takes its columns from the input's reader list while each body row walks its own
 * figures, so the two line up only when every form has one entry per reader in the same order. The
 * colour scale is handed in by the caller, not worked out here.
 */
#include "export_forms_section.hpp"

#include "row_figures.hpp"

namespace text_export_report {

void append_export_forms(Markup& page, const ReportInput& input, float colour_reference) {
  if (!input.export_forms) {
    return;
  }
  const FormComparisonTable& table = *input.export_forms;
  page.raw(
      "<section id=\"export-forms\"><h2>Export forms compared</h2><p class=\"note\">Per reader "
      "the largest / the 95th-percentile deviation (pt), coloured by the largest.</p>"
      "<table id=\"export-matrix\"><thead><tr><th>Export form</th>");
  for (const ReaderInfo& reader : input.readers) {
    page.raw("<th class=\"num\">").text(reader.name).raw("</th>");
  }
  page.raw("<th class=\"num\">document (bytes)</th><th>text stays text</th></tr></thead><tbody>");
  for (const FormComparisonRow& form : table.forms) {
    page.raw("<tr><td>").text(form.form).raw("</td>");
    for (const FormReaderFigures& figures : form.readers) {
      // Both figures must be present, since the cell shows them as a pair; with either one absent
      // the cell gives the reason as text and stays uncoloured.
      if (figures.max && figures.p95) {
        page.raw("<td class=\"num\" style=\"background:")
            .raw(deviation_colour(*figures.max, colour_reference))
            .raw("\">")
            .figure(*figures.max)
            .raw(" / ")
            .figure(*figures.p95)
            .raw("</td>");
      } else {
        page.raw("<td class=\"num\">").text(figures.unmeasured).raw("</td>");
      }
    }
    page.raw("<td class=\"num\">");
    if (form.document_bytes) {
      page.count(*form.document_bytes);
    } else {
      page.raw("\xE2\x80\x94");
    }
    page.raw("</td><td>").raw(form.keeps_text ? "yes" : "no").raw("</td></tr>");
  }
  page.raw("</tbody></table><p id=\"recommendation\">")
      .text(table.recommendation)
      .raw("</p></section>\n");
}

}  // namespace text_export_report
