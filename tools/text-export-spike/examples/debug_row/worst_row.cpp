/*
 * Keeps the running worst row and formats it for output. consider_row is called once per measured
 * row and either stops the search with a message, passes the row over, or replaces both fields of
 * the worst together; result_line then turns the final value into text.
 */
#include "worst_row.hpp"

#include <text_export_spike/debug_form.hpp>
#include <text_export_spike/number_format.hpp>

namespace debug_row {

std::optional<std::string> consider_row(WorstRow& worst, const text_export_spike::Row& row,
                                        const text_export_spike::RowMeasurement& measurement) {
  // The whole list is searched before the next check, so a Reader problem stops the search even
  // when it stands after a problem of another kind.
  for (const text_export_spike::RowProblem& problem : measurement.problems) {
    if (problem.kind == text_export_spike::RowProblemKind::Reader) {
      return "the SVG reader rejected the document of a row:\n" + problem.message;
    }
  }
  if (!measurement.problems.empty()) {
    return std::nullopt;
  }
  const auto worst_cluster = text_export_spike::worst_cluster(measurement);
  if (!worst_cluster || !(measurement.clusters[*worst_cluster].deviation > worst.deviation)) {
    return std::nullopt;
  }
  worst.deviation = measurement.clusters[*worst_cluster].deviation;
  worst.description.clear();
  text_export_spike::append_debug_string(worst.description, row.text);
  worst.description += " xs ";
  text_export_spike::append_debug_float_list(worst.description, row.xs);
  worst.description += " :: ";
  worst.description += measurement.element;
  return std::nullopt;
}

std::string result_line(const WorstRow& worst) {
  std::string line = "(";
  text_export_spike::append_debug_float(line, worst.deviation);
  line += ", ";
  // The description already holds the row's text in debug form, so that part goes through the
  // debug form twice.
  text_export_spike::append_debug_string(line, worst.description);
  line += ")\n";
  return line;
}

}  // namespace debug_row
