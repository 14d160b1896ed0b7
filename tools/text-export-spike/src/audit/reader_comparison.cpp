/*
 * Measures how far apart different readers placed the same clusters of a label. row_groups gathers
 * the usable results by row and form with one slot per reader, and reader_differences then has
 * difference_of compare each pair of filled slots. Results that `compared` rejects, for a reader
 * failure or a problem in the measurement, never enter a group.
 */
#include <text_export_audit/reader_comparison.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace text_export_audit {
namespace {

// The compared results of one row in one form, each at its reader's index (null where that
// reader has none), in the order the rows first occur in the label.
template <class Label, class Result>
std::vector<std::vector<Result*>> row_groups(Label& label) {
  // Taken from all rows, even those not compared, so that every group has the same length and a
  // reader's index is always valid in it.
  std::size_t readers = 0;
  for (const RowResult& row : label.rows) {
    readers = std::max(readers, row.reader + 1);
  }
  std::vector<std::vector<Result*>> groups;
  std::map<std::pair<std::size_t, text_export_spike::ExportForm>, std::size_t> index;
  for (Result& row : label.rows) {
    if (!compared(row)) {
      continue;
    }
    // The map only finds a group's position; the vector keeps the order of first occurrence, which
    // the sorted map would lose.
    const auto [found, added] = index.try_emplace({row.row, row.form}, groups.size());
    if (added) {
      groups.emplace_back(readers, nullptr);
    }
    groups[found->second][row.reader] = &row;
  }
  return groups;
}

std::size_t placed_by(const std::vector<const RowResult*>& group) {
  return static_cast<std::size_t>(
      std::count_if(group.begin(), group.end(), [](const RowResult* row) { return row; }));
}

ReaderDifference difference_of(const RowResult& a, const RowResult& b) {
  ReaderDifference difference{a.row, a.form, a.reader, b.reader, 0, 0.0F, std::nullopt, {}};
  // Clusters are matched by the character they start at, not by position, since either reader may
  // lack some.
  std::map<std::size_t, float> second_x;
  for (const auto& cluster : b.measurement.clusters) {
    if (text_export_spike::is_compared(cluster)) {
      second_x.emplace(cluster.char_index, cluster.reader_x);
    }
  }
  for (const auto& cluster : a.measurement.clusters) {
    const auto found = second_x.find(cluster.char_index);
    if (!text_export_spike::is_compared(cluster) || found == second_x.end()) {
      continue;
    }
    const float apart = std::fabs(cluster.reader_x - found->second);
    // A NaN is still recorded and counted here, though it cannot set the deviation.
    difference.differences.push_back(apart);
    ++difference.clusters;
    // A NaN difference never becomes the largest one.
    if (!std::isnan(apart) && (!difference.char_index || apart > difference.deviation)) {
      difference.deviation = apart;
      difference.char_index = cluster.char_index;
    }
  }
  return difference;
}

}  // namespace

bool compared(const RowResult& row) {
  return !row.reader_failure && row.measurement.problems.empty();
}

std::vector<ReaderDifference> reader_differences(const LabelResult& label) {
  std::vector<ReaderDifference> differences;
  for (const std::vector<const RowResult*>& group :
       row_groups<const LabelResult, const RowResult>(label)) {
    if (placed_by(group) < 2) {
      continue;
    }
    for (std::size_t a = 0; a < group.size(); ++a) {
      // Starting after `a` takes each pair once, lower reader first: three readers give 0-1, 0-2
      // and 1-2.
      for (std::size_t b = a + 1; b < group.size(); ++b) {
        if (group[a] != nullptr && group[b] != nullptr) {
          differences.push_back(difference_of(*group[a], *group[b]));
        }
      }
    }
  }
  return differences;
}

}  // namespace text_export_audit
