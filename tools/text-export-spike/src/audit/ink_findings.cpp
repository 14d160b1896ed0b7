/*
 * Words one cell's ink figures as report text: a finding on the baselines, written for any cell,
 * and one on how far the DOM's positions lie from the ink, written when the cell holds that
 * comparison. The cell's optional values choose the wording, so a missing measurement is said in
 * words and not shown as a zero.
 */
#include <string>

#include <text_export_audit/reports.hpp>

namespace text_export_audit {
namespace {

void append_spread(std::string& out, const Distribution& d) {
  out += "max ";
  out += figure_text(d.max);
  out += ", 95th percentile ";
  out += figure_text(d.p95);
  out += " over ";
  out += std::to_string(d.count);
  out += d.count == 1 ? " cluster" : " clusters";
}

}  // namespace

InkFindings ink_findings(const Cell& cell) {
  InkFindings findings;
  std::string& baseline = findings.baseline;
  baseline = "baseline by ink: ";
  if (cell.baseline) {
    append_spread(baseline, *cell.baseline);
  } else {
    baseline += "nothing measured";
  }
  baseline += "; ";
  baseline += std::to_string(cell.other_font);
  baseline += " drawn in another font, ";
  baseline += std::to_string(cell.not_drawn);
  baseline += " not drawn";
  if (cell.bound_y) {
    baseline += "; threshold-y ";
    baseline += number_text(*cell.bound_y);
    // A bound can stand without a verdict, so passed_y is tested for a value before it is
    // dereferenced.
    baseline += !cell.passed_y ? ": not measured" : *cell.passed_y ? ": passed" : ": EXCEEDED";
  }
  // findings.dom stays unset here, which keeps "not compared" apart from "compared, and they
  // agree".
  if (!cell.dom_vs_ink) {
    return findings;
  }
  std::string& dom = findings.dom.emplace("DOM against ink: ");
  append_spread(dom, *cell.dom_vs_ink);
  dom += "; ";
  if (cell.disagreeing == 0) {
    dom += "they agree within ";
    dom += number_text(DOM_INK_PRECISION);
    dom += " pt on every one";
  } else {
    dom += "its DOM reports ";
    dom += std::to_string(cell.disagreeing);
    dom += cell.disagreeing == 1 ? " cluster" : " clusters";
    dom += " more than ";
    dom += number_text(DOM_INK_PRECISION);
    dom += " pt from where it draws ";
    dom += cell.disagreeing == 1 ? "it" : "them";
  }
  return findings;
}

}  // namespace text_export_audit
