/*
 * Boils the audit's per-row measurements down to one Summary: distributions of cluster deviations,
 * a histogram, the worst rows, what was skipped and a pass verdict. summarize walks the labels
 * once, filling lists and maps keyed by form and reader index, and turns them into figures after
 * the walk. The headline figures come from the main rows, those of the first form as read by
 * reader 0, while the verdict takes in the first form under every reader. settings.forms must hold
 * at least one entry, because front() is called on it.
 */
#include <text_export_audit/summary.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace text_export_audit {
namespace {

// Bin edges in points: finer where exports usually land, so that a small drift and a broken
// one are told apart at a glance.
constexpr std::array<float, 8> HISTOGRAM_EDGES{0.0F, 0.001F, 0.01F, 0.05F, 0.1F, 0.25F, 0.5F, 1.0F};

// Needs a non-empty list in ascending order. The rank counts from 1: 10 values at 0.95 give
// ceil(9.5) = 10, the last value, and 4 values at 0.5 give rank 2, the lower of the middle two.
// The result is thus a measured value, not an interpolated one.
float nearest_rank(const std::vector<float>& sorted, double fraction) {
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

bool is_main(const RowResult& row, const AuditSettings& settings) {
  return row.form == settings.forms.front() && row.reader == 0;
}

}  // namespace

bool compared(const RowResult& row) {
  return !row.reader_failure && row.measurement.problems.empty();
}

// A reader failure takes precedence over the row's problems, whose messages are otherwise joined
// with "; ". A row that compared() accepts yields an empty string.
std::string skip_reason(const RowResult& row) {
  if (row.reader_failure) {
    return "the reader failed: " + *row.reader_failure;
  }
  std::string reason;
  for (const text_export_spike::RowProblem& problem : row.measurement.problems) {
    reason += reason.empty() ? "" : "; ";
    reason += problem.message;
  }
  return reason;
}

// Sorts the caller's list in place, so any order it had is lost. An empty list returns early,
// since nearest_rank and back() both need an element.
Distribution distribution_of(std::vector<float>& deviations) {
  Distribution result;
  result.count = deviations.size();
  if (deviations.empty()) {
    return result;
  }
  std::sort(deviations.begin(), deviations.end());
  result.median = nearest_rank(deviations, 0.5);
  result.p95 = nearest_rank(deviations, 0.95);
  result.p99 = nearest_rank(deviations, 0.99);
  result.max = deviations.back();
  return result;
}

// Looks at the first form only, but under every reader, and passes over rows that could not be
// compared. With no such row left the result is 0.
float label_deviation(const LabelResult& label, const AuditSettings& settings) {
  float worst = 0.0F;
  for (const RowResult& row : label.rows) {
    if (row.form == settings.forms.front() && compared(row)) {
      worst = std::max(worst, text_export_spike::max_deviation(row.measurement));
    }
  }
  return worst;
}

Summary summarize(const AuditResult& result, const AuditSettings& settings, std::size_t top,
                  std::optional<float> threshold) {
  Summary summary;
  summary.labels = result.labels.size();
  summary.threshold = threshold;
  std::vector<float> deviations;
  std::map<char32_t, std::size_t> missing;
  std::vector<std::pair<float, RowRef>> rows;
  // One list of deviations, and the clusters left out, per (form, reader).
  std::map<std::pair<std::size_t, std::size_t>, std::vector<float>> breakdowns;
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> left_out;
  // One list of differences per pair of readers, and where the largest is.
  std::map<std::pair<std::size_t, std::size_t>, std::vector<float>> apart;
  std::map<std::pair<std::size_t, std::size_t>, std::pair<float, RowRef>> apart_worst;

  for (std::size_t l = 0; l < result.labels.size(); ++l) {
    const LabelResult& label = result.labels[l];
    // A skipped label is still counted in summary.labels but adds nothing to the other figures;
    // the missing row index marks the whole label as skipped.
    if (label.skipped) {
      summary.skipped.push_back(Skipped{l, std::nullopt, *label.skipped});
      continue;
    }
    summary.smallest_passing_threshold =
        std::max(summary.smallest_passing_threshold, label_deviation(label, settings));
    for (std::size_t r = 0; r < label.rows.size(); ++r) {
      const RowResult& row = label.rows[r];
      const auto form_index = static_cast<std::size_t>(
          std::find(settings.forms.begin(), settings.forms.end(), row.form) -
          settings.forms.begin());
      // Runs before the main-row filter below, because the breakdowns need the other forms and
      // readers too.
      if (compared(row)) {
        auto& list = breakdowns[{form_index, row.reader}];
        for (const auto& cluster : row.measurement.clusters) {
          if (text_export_spike::is_compared(cluster)) {
            list.push_back(cluster.deviation);
          } else {
            ++left_out[{form_index, row.reader}];
          }
        }
      }
      if (!is_main(row, settings)) {
        continue;
      }
      if (!compared(row)) {
        // Only main rows reach this point, so a failure of another form or reader is not listed as
        // skipped.
        summary.skipped.push_back(Skipped{l, r, skip_reason(row)});
        continue;
      }
      ++summary.rows;
      for (const char32_t c : row.measurement.missing_characters) {
        ++missing[c];
      }
      for (const auto& cluster : row.measurement.clusters) {
        ++summary.clusters;
        if (text_export_spike::is_compared(cluster)) {
          deviations.push_back(cluster.deviation);
        } else {
          ++summary.left_out;
        }
      }
      rows.emplace_back(text_export_spike::max_deviation(row.measurement), RowRef{l, r});
    }
    for (const ReaderDifference& difference : reader_differences(label)) {
      if (difference.form != settings.forms.front()) {
        continue;
      }
      const std::pair pair{difference.first, difference.second};
      auto& list = apart[pair];
      list.insert(list.end(), difference.differences.begin(), difference.differences.end());
      const auto worst = apart_worst.find(pair);
      // The strict comparison keeps the earliest of equal maxima. The stored row is
      // difference.row, which the text report matches against RowResult::row, whereas the other
      // RowRefs hold an index into label.rows.
      if (difference.char_index &&
          (worst == apart_worst.end() || difference.deviation > worst->second.first)) {
        apart_worst[pair] = {difference.deviation, RowRef{l, difference.row}};
      }
    }
  }

  summary.histogram.reserve(HISTOGRAM_EDGES.size());
  for (std::size_t i = 0; i < HISTOGRAM_EDGES.size(); ++i) {
    HistogramBin bin{HISTOGRAM_EDGES[i], std::nullopt, 0};
    if (i + 1 < HISTOGRAM_EDGES.size()) {
      bin.upper = HISTOGRAM_EDGES[i + 1];
    }
    for (const float deviation : deviations) {
      // Bins are half-open, so 0.01 falls in the bin from 0.01 to 0.05 and not in the one below;
      // the last bin has no upper edge.
      if (deviation >= bin.lower && (!bin.upper || deviation < *bin.upper)) {
        ++bin.count;
      }
    }
    summary.histogram.push_back(bin);
  }
  summary.deviation = distribution_of(deviations);

  for (const auto& [character, count] : missing) {
    summary.missing.push_back(MissingCharacter{character, count});
  }

  // Stable, so rows with equal deviation stay in label and row order and the report does not vary
  // between runs.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < rows.size() && i < top; ++i) {
    summary.worst.push_back(rows[i].second);
  }

  const bool several_forms = settings.forms.size() > 1;
  const bool several_readers = settings.readers.size() > 1;
  if (several_forms || several_readers) {
    // Not the full grid: every form with reader 0, then the first form with each further reader.
    // Two forms and three readers give 2 + 2 = 4 entries.
    for (std::size_t f = 0; f < settings.forms.size(); ++f) {
      summary.breakdowns.push_back(
          Breakdown{settings.forms[f], 0, distribution_of(breakdowns[{f, 0}]), left_out[{f, 0}]});
    }
    for (std::size_t r = 1; r < settings.readers.size(); ++r) {
      summary.breakdowns.push_back(Breakdown{
          settings.forms.front(), r, distribution_of(breakdowns[{0, r}]), left_out[{0, r}]});
    }
  }
  // Each pair appears once, lower index first: three readers give (0,1), (0,2) and (1,2). A pair
  // without data still gets an entry, with a count of 0.
  for (std::size_t a = 0; a < settings.readers.size(); ++a) {
    for (std::size_t b = a + 1; b < settings.readers.size(); ++b) {
      ReadersApart pair{a, b, distribution_of(apart[{a, b}]), std::nullopt, 0};
      if (const auto worst = apart_worst.find({a, b}); worst != apart_worst.end()) {
        pair.worst_label = worst->second.second.label;
        pair.worst_row = worst->second.second.row;
      }
      summary.readers_apart.push_back(std::move(pair));
    }
  }
  // Reaching the threshold exactly still passes, and without a threshold the audit passes whatever
  // was measured.
  summary.passed = !threshold || !(summary.smallest_passing_threshold > *threshold);
  return summary;
}

}  // namespace text_export_audit
