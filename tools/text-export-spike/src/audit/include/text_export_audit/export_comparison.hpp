#pragma once

// Which export form holds in every reader: the run's forms side by side, from the verdict's
// cells, and the form to write text in. Worked out once, with the verdict, so that every output
// shows the same matrix and the same recommendation.
//
// Contract
// - A form is ranked when it keeps the text and every reader that measured any form of the run
//   measured it: a form never wins by what a reader did not measure.
// - Forms rank by their largest deviation over every reader, smallest first; a NaN deviation
//   ranks last; among equal ones the run's order stands.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <text_export_spike/svg_export.hpp>

namespace text_export_audit {

struct Verdict;

/// One export form over every reader.
struct FormComparison {
  text_export_spike::ExportForm form = text_export_spike::ExportForm::TextLength;
  /// Whether the form writes text that a reader lays out (text_export_spike::keeps_text).
  bool keeps_text = true;
  /// The mean size in bytes of the documents written in the form, over the rows that got one;
  /// nothing when none did.
  std::optional<std::size_t> document_bytes;
  /// The largest deviation over every reader that measured the form; nothing when none did.
  std::optional<float> worst;
  /// Whether the form takes part in the ranking (see the contract).
  bool ranked = false;
  /// The readers, as indexes into Verdict::readers, whose cell of the form exceeds its bound.
  std::vector<std::size_t> breaking;
  /// Whether every reader has a bound and the form's cell passes it; nothing without a bound
  /// for some reader or a measurement in some cell.
  std::optional<bool> holds;
};

struct ExportComparison {
  /// In the run's order of forms.
  std::vector<FormComparison> forms;
  /// Indexes into `forms` of the ranked forms, best first.
  std::vector<std::size_t> ranking;
};

/// The comparison of the verdict's forms (its cells must be filled); the documents' sizes are
/// those of documents of the given size around each row's element.
[[nodiscard]] ExportComparison compare_exports(const Verdict& verdict, float document_width,
                                               float document_height);

/// The matrix for people: per form, each reader's largest and 95th-percentile deviation, the
/// document size and whether the text stays text, then the recommendation line.
[[nodiscard]] std::string export_matrix_text(const Verdict& verdict,
                                             const ExportComparison& comparison);

/// "recommendation: clusters (worst 0.012 pt over builtin, chromium, firefox); runner-up x-list
/// (worst 2.5 pt)", with, when a threshold is given and no form holds every reader within it,
/// which reader breaks each ranked form. Ends without a line feed.
[[nodiscard]] std::string recommendation_text(const Verdict& verdict,
                                              const ExportComparison& comparison);

/// How a cell of the matrix reads when it has no figures: "no pixels" for a form without text
/// (its reader does not draw),
/// else "not measured".
[[nodiscard]] std::string unmeasured_cell_text(const FormComparison& form);

}  // namespace text_export_audit
