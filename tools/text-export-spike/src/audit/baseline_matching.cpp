/*
 * Compares the rows of a new verdict with those of a baseline and sorts them into unchanged,
 * worse, better, new and gone. The baseline's flat row list is first grouped back into labels,
 * these are paired with the verdict's labels, and only then are rows looked up by cell within each
 * pair. Labels and rows are referred to by index throughout, so neither input may change while the
 * comparison runs.
 */
#include <text_export_audit/baseline_matching.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace text_export_audit {
namespace {

// Worse means a larger deviation, or a measurement or number that was lost.
enum class Change { Same, Worse, Better };

// Whether the row changed, and by how much: the growth for a worse row, the fall for a better
// one; infinite when a measurement or a number came or went, so that such rows lead.
std::pair<Change, float> change_of(std::optional<float> before, std::optional<float> now,
                                   float tolerance) {
  constexpr float EVERYTHING = std::numeric_limits<float>::infinity();
  // The missing and NaN cases must be settled before the subtraction: a NaN growth fails both
  // tests below and would pass as unchanged.
  if (!before && !now) {
    return {Change::Same, 0.0F};
  }
  if (!now) {
    return {Change::Worse, EVERYTHING};
  }
  if (!before) {
    return {Change::Better, EVERYTHING};
  }
  if (std::isnan(*before) && std::isnan(*now)) {
    return {Change::Same, 0.0F};
  }
  if (std::isnan(*now)) {
    return {Change::Worse, EVERYTHING};
  }
  if (std::isnan(*before)) {
    return {Change::Better, EVERYTHING};
  }
  const float growth = *now - *before;
  // A change of exactly the tolerance still counts as the same. With a tolerance of 0.25 and 1.0
  // before, 1.25 now is Same, 1.5 is Worse by 0.5 and 0.5 is Better by 0.5.
  if (growth > tolerance) {
    return {Change::Worse, growth};
  }
  if (-growth > tolerance) {
    return {Change::Better, -growth};
  }
  return {Change::Same, 0.0F};
}

// The sort is stable, so rows with equal amounts, such as the infinite ones, stay in the verdict's
// order. change_of never returns NaN as the amount, which the ordering relies on.
std::vector<ChangedRow> largest_first(std::vector<std::pair<float, ChangedRow>> ranked) {
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<ChangedRow> rows;
  rows.reserve(ranked.size());
  for (auto& [amount, row] : ranked) {
    rows.push_back(std::move(row));
  }
  return rows;
}

// A label of the baseline: its rows, in the baseline's order.
struct BaselineLabel {
  std::string content;
  std::string origin;
  // Indexes into Baseline::rows, not copies of the rows.
  std::vector<std::size_t> rows;
};

// Rows with the same content and origin form one label, even when they are not next to each other.
// Rows of labels A, A, B give A with rows 0 and 1, and B with row 2.
std::vector<BaselineLabel> labels_of(const Baseline& baseline) {
  std::vector<BaselineLabel> labels;
  std::map<std::pair<std::string, std::string>, std::size_t> known;
  for (std::size_t i = 0; i < baseline.rows.size(); ++i) {
    const BaselineRow& row = baseline.rows[i];
    std::string content = label_content_key(row.label_text, row.size, row.wrap_width);
    std::string origin = text_export_spike::describe_origin(row.origin);
    // labels.size() is the index a new label is about to get; for a known pair it is ignored and
    // the stored index is used. The map takes copies of both texts, so they can still be moved
    // into the label below.
    const auto [found, added] = known.try_emplace({content, origin}, labels.size());
    if (added) {
      labels.push_back({std::move(content), std::move(origin), {}});
    }
    labels[found->second].rows.push_back(i);
  }
  return labels;
}

// For each label of the verdict, the index of its baseline label, if any: matched on content and
// origin, then on content, then on origin, each step among the labels the steps before left.
std::vector<std::optional<std::size_t>> match_labels(const Verdict& verdict,
                                                     const std::vector<BaselineLabel>& before) {
  std::vector<std::string> content;
  std::vector<std::string> origin;
  for (const LabelVerdict& label : verdict.labels) {
    content.push_back(
        label_content_key(label.label.text, label.label.size, label.label.wrap_width));
    // A baseline row keeps only its label's first origin, so the first one is used here too; the
    // list must not be empty.
    origin.push_back(text_export_spike::describe_origin(label.origins.front()));
  }
  std::vector<std::optional<std::size_t>> matched(verdict.labels.size());
  std::vector<bool> taken(before.size(), false);
  // Runs one round of matching with the given pair of key functions. A baseline label is given
  // away at most once, and verdict labels are served in order.
  const auto step = [&](auto key_now, auto key_before) {
    std::map<std::string, std::size_t> left;
    for (std::size_t b = 0; b < before.size(); ++b) {
      if (!taken[b]) {
        // When several free labels share a key, only the first is on offer in this round; the
        // others wait for a later step.
        left.try_emplace(key_before(before[b]), b);
      }
    }
    for (std::size_t l = 0; l < verdict.labels.size(); ++l) {
      if (matched[l]) {
        continue;
      }
      const auto found = left.find(key_now(l));
      // An entry may have been claimed by an earlier label of this same round, so taken is checked
      // again.
      if (found != left.end() && !taken[found->second]) {
        matched[l] = found->second;
        taken[found->second] = true;
      }
    }
  };
  // The exact match goes first, so that a label that stayed in place is not lost to another one
  // with the same text. Joining the two keys is unambiguous because the content consists of three
  // parts with their lengths.
  step([&](std::size_t l) { return content[l] + origin[l]; },
       [](const BaselineLabel& b) { return b.content + b.origin; });
  step([&](std::size_t l) { return content[l]; }, [](const BaselineLabel& b) { return b.content; });
  step([&](std::size_t l) { return origin[l]; }, [](const BaselineLabel& b) { return b.origin; });
  return matched;
}

}  // namespace

BaselineComparison compare_with_baseline(const Verdict& verdict, const Baseline& baseline,
                                         float tolerance) {
  BaselineComparison comparison;
  comparison.file = baseline.file;
  comparison.tolerance = tolerance;
  // The two font fields are set only when the hashes differ.
  if (baseline.font_sha256 != verdict.font.sha256) {
    comparison.font_before = baseline.font_sha256;
    comparison.font_now = verdict.font.sha256;
  }
  for (const text_export_spike::ReaderIdentity& reader : verdict.readers) {
    const auto before =
        std::find_if(baseline.readers.begin(), baseline.readers.end(),
                     [&reader](const BaselineReader& known) { return known.name == reader.name; });
    // A reader that the baseline does not know is not a version change and is passed over here.
    if (before != baseline.readers.end() && before->version != reader.version) {
      comparison.reader_versions.push_back({reader.name, before->version, reader.version});
    }
  }

  const std::vector<BaselineLabel> before_labels = labels_of(baseline);
  const std::vector<std::optional<std::size_t>> label_match = match_labels(verdict, before_labels);
  std::vector<bool> matched(baseline.rows.size(), false);
  std::vector<std::pair<float, ChangedRow>> worse;
  std::vector<std::pair<float, ChangedRow>> better;
  for (std::size_t l = 0; l < verdict.labels.size(); ++l) {
    const LabelVerdict& label = verdict.labels[l];
    // Stays empty for a label without a counterpart, so all of its rows become new rows.
    std::map<std::string, std::size_t> recorded;
    if (label_match[l]) {
      for (const std::size_t i : before_labels[*label_match[l]].rows) {
        const BaselineRow& row = baseline.rows[i];
        recorded.emplace(row_cell_key(row.row, row.form, row.reader), i);
      }
    }
    for (std::size_t r = 0; r < label.rows.size(); ++r) {
      const RowVerdict& row = label.rows[r];
      const auto found =
          recorded.find(row_cell_key(row.row, row.form, verdict.readers[row.reader].name));
      if (found == recorded.end()) {
        comparison.new_rows.push_back({l, r, std::nullopt});
        continue;
      }
      matched[found->second] = true;
      const BaselineRow& before = baseline.rows[found->second];
      const auto [change, amount] = change_of(before.deviation, row.deviation, tolerance);
      switch (change) {
        case Change::Same:
          ++comparison.unchanged;
          break;
        case Change::Worse:
          // The baseline row is copied into the result, which thus does not depend on the baseline
          // staying alive.
          worse.emplace_back(amount, ChangedRow{l, r, before});
          break;
        case Change::Better:
          better.emplace_back(amount, ChangedRow{l, r, before});
          break;
      }
    }
  }
  comparison.regressions = largest_first(std::move(worse));
  comparison.improvements = largest_first(std::move(better));
  // What no verdict row claimed is gone, in the baseline's order. This covers single cells missing
  // from a matched label as well as all rows of labels that found no partner.
  for (std::size_t i = 0; i < baseline.rows.size(); ++i) {
    if (!matched[i]) {
      comparison.gone.push_back(baseline.rows[i]);
    }
  }
  return comparison;
}

}  // namespace text_export_audit
