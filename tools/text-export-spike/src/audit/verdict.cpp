/*
 * Turns the raw results of an audit run into one Verdict: a status and figures for each row, a
 * cell for each pair of export form and reader, percentiles, a histogram, and a single outcome.
 * build_verdict drives it: each label's rows are moved into row verdicts first, then a chain of
 * fill steps reads those rows and adds to the same Verdict. The steps depend on their order, since
 * the ink step writes into cells that the deviation step created and the outcome reads the pass
 * flags of both. NaN counts as the worst deviation throughout, so an unreadable figure cannot pass
 * a bound. The rest parses the bounds given as options and words parts of the verdict as text.
 */
#include <text_export_audit/verdict.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <text_export_audit/baseline_matching.hpp>
#include <text_export_spike/output_text.hpp>

namespace text_export_audit {
namespace {

using text_export_spike::ExportForm;
using text_export_spike::RowProblemKind;

// Bin edges in points: finer where exports usually land, so that a small drift and a broken
// one are told apart at a glance.
constexpr std::array<float, 8> HISTOGRAM_EDGES{0.0F, 0.001F, 0.01F, 0.05F, 0.1F, 0.25F, 0.5F, 1.0F};

// How many characters the font lacks a "nothing to compare" reason names before "...".
constexpr std::size_t NAMED_MISSING = 5;

// The index in sorted order of the nearest-rank `fraction` percentile of `count` values.
std::size_t nearest_rank(std::size_t count, double fraction) {
  // With 10 values, the fraction 0.5 gives rank 5 and index 4, and 0.95 gives ceil(9.5) = 10 and
  // index 9. The count must be at least 1, because clamp needs its lower limit not to exceed its
  // upper one; distribution_of returns early on an empty list.
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(count)));
  return std::clamp<std::size_t>(rank, 1, count) - 1;
}

// A form that is not in the list gives forms.size(). Multiplied by the number of readers, that
// lands at or past the end of the cells, which is how the fill steps recognise a row to leave out.
std::size_t index_of(const std::vector<ExportForm>& forms, ExportForm form) {
  return static_cast<std::size_t>(std::find(forms.begin(), forms.end(), form) - forms.begin());
}

// Without `only`, the messages of all kinds are joined in their order; with it, just those of that
// kind. Two messages read "first; second", and no match gives an empty string.
std::string problems_text(const text_export_spike::RowMeasurement& measurement,
                          std::optional<RowProblemKind> only) {
  std::string text;
  for (const text_export_spike::RowProblem& problem : measurement.problems) {
    if (!only || problem.kind == *only) {
      text += text.empty() ? "" : "; ";
      text += problem.message;
    }
  }
  return text;
}

bool has_problem(const text_export_spike::RowMeasurement& measurement, RowProblemKind kind) {
  return std::any_of(measurement.problems.begin(), measurement.problems.end(),
                     [kind](const auto& problem) { return problem.kind == kind; });
}

std::string nothing_to_compare_reason(const text_export_spike::RowMeasurement& measurement) {
  if (measurement.clusters.empty()) {
    return "the reader placed no cluster";
  }
  if (measurement.missing_characters.empty()) {
    return "every cluster was left out";
  }
  // The set drops repeats and sorts by code point, so the limit counts distinct characters and the
  // text does not depend on where they stand in the row.
  const std::set<char32_t> missing(measurement.missing_characters.begin(),
                                   measurement.missing_characters.end());
  std::string reason = "every cluster was left out: the font lacks ";
  std::size_t named = 0;
  for (const char32_t c : missing) {
    // Tested before the next character is named: five distinct characters are listed in full,
    // while a sixth ends the list with ", ...".
    if (named == NAMED_MISSING) {
      reason += ", ...";
      break;
    }
    reason += named++ > 0 ? ", " : "";
    reason += text_export_spike::code_point_text(c);
  }
  return reason;
}

// NaN after every number, so that a NaN deviation is the largest and fails every bound.
bool deviation_less(float a, float b) {
  // This is a strict weak ordering even with NaN among the values, as all NaNs are equal to each
  // other and greater than any number. nth_element and stable_sort require that of their
  // comparison, and a plain `<` would break it.
  return std::isnan(b) ? !std::isnan(a) : a < b;
}

float larger(float a, float b) {
  return deviation_less(a, b) ? b : a;
}

// The row's ink beside its measurement: the DOM's x where the reader's reading was measured
// beside it.
void add_ink(RowVerdict& verdict, const text_export_spike::RowInk& ink,
             const text_export_spike::RowMeasurement* reading) {
  // A row with ink problems keeps only their text: none of its clusters are entered, and its ink
  // counters and figures stay as they were.
  if (!ink.problems.empty()) {
    for (const std::string& problem : ink.problems) {
      verdict.ink_reason += verdict.ink_reason.empty() ? "" : "; ";
      verdict.ink_reason += problem;
    }
    return;
  }
  // The clusters of the two measurements are matched by character index, not by position in their
  // lists. emplace keeps the first cluster of an index that occurs twice. The map holds pointers
  // into verdict.measurement, so those clusters must not be changed while it is in use.
  std::map<std::size_t, const text_export_spike::ClusterMeasurement*> placed;
  for (const auto& cluster : verdict.measurement.clusters) {
    placed.emplace(cluster.char_index, &cluster);
  }
  std::map<std::size_t, float> read_at;
  // Without a separate reading this map stays empty, and with it dom_x, apart and the count of
  // disagreeing clusters.
  if (reading != nullptr) {
    for (const auto& cluster : reading->clusters) {
      read_at.emplace(cluster.char_index, cluster.reader_x);
    }
  }
  for (const text_export_spike::ClusterInkPosition& position : ink.clusters) {
    // Clusters that should show no ink get no entry, so a position in verdict.ink is not a
    // position in ink.clusters; char_index is the link between them.
    if (position.status == ink_measure::InkStatus::NoInkExpected) {
      continue;
    }
    ClusterInk cluster;
    cluster.char_index = position.char_index;
    cluster.status = position.status;
    cluster.score = position.score;
    // Clusters in another font or not drawn are counted and still entered with their status and
    // score, but without x or baseline, so they cannot enter the baseline or distance figures.
    if (position.status == ink_measure::InkStatus::OtherFont) {
      ++verdict.other_font;
    } else if (position.status == ink_measure::InkStatus::NoInkDrawn) {
      ++verdict.not_drawn;
    } else {
      cluster.x = position.x;
      cluster.baseline = position.baseline;
      const auto found = placed.find(position.char_index);
      if (found != placed.end()) {
        cluster.deviation = std::fabs(position.x - found->second->screen_x);
      }
      const auto read = read_at.find(position.char_index);
      if (read != read_at.end()) {
        cluster.dom_x = read->second;
        cluster.apart = std::fabs(read->second - position.x);
      }
      // The baseline is signed, and how far it lies off is judged by magnitude: -0.3 is worse than
      // 0.2. On a tie the earlier cluster stays the worst.
      const float off = std::fabs(position.baseline);
      if (!verdict.baseline_deviation || deviation_less(*verdict.baseline_deviation, off)) {
        verdict.baseline_deviation = off;
        // The cluster is appended only at the end of the loop body, so the present size is the
        // index it is about to get.
        verdict.worst_baseline = verdict.ink.size();
      }
      if (cluster.apart) {
        verdict.dom_ink_apart = verdict.dom_ink_apart
                                    ? std::max(*verdict.dom_ink_apart, *cluster.apart)
                                    : *cluster.apart;
        verdict.disagreeing += *cluster.apart > DOM_INK_PRECISION ? 1 : 0;
      }
    }
    verdict.ink.push_back(cluster);
  }
}

RowVerdict row_verdict(RowResult&& row) {
  RowVerdict verdict;
  verdict.row = row.row;
  verdict.text = std::move(row.text);
  verdict.form = row.form;
  verdict.reader = row.reader;
  verdict.measurement = std::move(row.measurement);
  verdict.pixels = std::move(row.pixels);
  const auto& measurement = verdict.measurement;
  // Counted before the status is chosen, because the choice below asks whether anything was
  // compared.
  for (const auto& cluster : measurement.clusters) {
    ++(text_export_spike::is_compared(cluster) ? verdict.compared : verdict.left_out);
  }
  // The first case that applies wins. A reader failure outranks whatever the measurement says, and
  // a row that is both not exportable and not matched counts as skipped. Any other kind of problem
  // also means skipped, with all messages as the reason.
  if (row.reader_failure) {
    verdict.status = RowStatus::ReaderFailed;
    verdict.reason = "the reader failed: " + *row.reader_failure;
  } else if (has_problem(measurement, RowProblemKind::NotExportable)) {
    verdict.status = RowStatus::Skipped;
    verdict.reason = problems_text(measurement, RowProblemKind::NotExportable);
  } else if (has_problem(measurement, RowProblemKind::NotMatched)) {
    verdict.status = RowStatus::NotMatched;
    verdict.reason = problems_text(measurement, RowProblemKind::NotMatched);
  } else if (!measurement.problems.empty()) {
    verdict.status = RowStatus::Skipped;
    verdict.reason = problems_text(measurement, std::nullopt);
  } else if (verdict.compared == 0) {
    verdict.status = RowStatus::NothingToCompare;
    verdict.reason = nothing_to_compare_reason(measurement);
  } else {
    verdict.worst_cluster = text_export_spike::worst_cluster(measurement);
    // Every compared deviation is NaN: the row was read, but its figure says nothing sure.
    verdict.deviation = verdict.worst_cluster
                            ? measurement.clusters[*verdict.worst_cluster].deviation
                            : std::numeric_limits<float>::quiet_NaN();
  }
  // A row that failed, was skipped or was not matched may still carry clusters; its compared count
  // is cleared so that it does not look like a contribution to the figures. left_out is kept.
  if (verdict.status != RowStatus::Measured && verdict.status != RowStatus::NothingToCompare) {
    verdict.compared = 0;
  }
  // Depends on the status and not the other way round: ink is added to skipped and unmatched rows
  // too, and it never changes a status, only the reason in the case below.
  if (row.ink && !row.reader_failure) {
    verdict.by_ink = true;
    add_ink(verdict, *row.ink, row.reading ? &*row.reading : nullptr);
    // Measured by its ink alone, a row whose every cluster was drawn in another font placed none.
    if (verdict.status == RowStatus::NothingToCompare && verdict.measurement.clusters.empty() &&
        verdict.other_font + verdict.not_drawn > 0) {
      // Replaces the reason that the reader placed no cluster. With three clusters in another font
      // and one not drawn it ends in "(3 in another font, 1 not drawn)".
      verdict.reason = "no cluster was drawn in the embedded font (" +
                       std::to_string(verdict.other_font) + " in another font, " +
                       std::to_string(verdict.not_drawn) + " not drawn)";
    }
  }
  return verdict;
}

// Takes the label's result whole, so that its rows' storage goes as soon as they are the
// verdict's: a long label's rows are not held twice while the rest of the verdict is worked out.
LabelVerdict label_verdict(LabelResult label) {
  LabelVerdict verdict;
  // Must come before the loop below, which moves the measurements out of the label's rows that
  // this call compares.
  verdict.between_readers = reader_differences(label);
  verdict.label = std::move(label.label.label);
  // The label's own origin goes first and its repeats follow, so the list is never empty.
  // count_origins subtracts one from its size and origins_text reads its front, and both rely on
  // that.
  verdict.origins.push_back(std::move(label.label.origin));
  for (auto& origin : label.label.repeats) {
    verdict.origins.push_back(std::move(origin));
  }
  verdict.skipped = std::move(label.skipped);
  verdict.rows.reserve(label.rows.size());
  for (RowResult& row : label.rows) {
    verdict.rows.push_back(row_verdict(std::move(row)));
    // Rows without a deviation are passed over, so the label has one only if some row does. A
    // single NaN row makes the label's figure NaN.
    if (const auto deviation = verdict.rows.back().deviation) {
      verdict.deviation = verdict.deviation ? larger(*verdict.deviation, *deviation) : *deviation;
    }
  }
  return verdict;
}

// Every origin adds to one of the two sums, and those after a label's first also count as repeats:
// a label found in three places adds 3 to the sums and 2 to the repeats.
void count_origins(Verdict& verdict) {
  for (const LabelVerdict& label : verdict.labels) {
    for (const auto& origin : label.origins) {
      ++(std::holds_alternative<text_export_spike::DrawListOrigin>(origin) ? verdict.text_operations
                                                                           : verdict.sample_rows);
    }
    verdict.repeats += label.origins.size() - 1;
  }
}

// The rows, each once whatever its forms and readers, and the characters the font lacks in
// each.
void count_rows_and_missing(Verdict& verdict) {
  std::map<char32_t, std::size_t> missing;
  for (const LabelVerdict& label : verdict.labels) {
    // Keyed by row number, so a row measured in two forms by three readers is six row verdicts but
    // one entry here. A character's total is therefore the number of rows that lack it, not its
    // occurrences, and the list comes out in code point order.
    std::map<std::size_t, std::set<char32_t>> per_row;
    for (const RowVerdict& row : label.rows) {
      auto& characters = per_row[row.row];
      characters.insert(row.measurement.missing_characters.begin(),
                        row.measurement.missing_characters.end());
    }
    verdict.rows += per_row.size();
    for (const auto& [row, characters] : per_row) {
      for (const char32_t c : characters) {
        ++missing[c];
      }
    }
  }
  for (const auto& [character, rows] : missing) {
    verdict.missing.push_back(MissingCharacter{character, rows});
  }
}

// `deviations` by reader.
void fill_histogram(Verdict& verdict, const std::vector<std::vector<float>>& deviations) {
  // Each bin includes its lower edge and excludes its upper one, so 0.01 falls in the bin that
  // starts there, and the last bin is open above. NaN satisfies no comparison and lands in no bin,
  // so the bins can add up to less than the number of compared clusters.
  for (std::size_t i = 0; i < HISTOGRAM_EDGES.size(); ++i) {
    HistogramBin bin{HISTOGRAM_EDGES[i], std::nullopt, 0};
    if (i + 1 < HISTOGRAM_EDGES.size()) {
      bin.upper = HISTOGRAM_EDGES[i + 1];
    }
    for (const std::vector<float>& reader : deviations) {
      const auto count = static_cast<std::size_t>(
          std::count_if(reader.begin(), reader.end(), [&](float deviation) {
            return deviation >= bin.lower && (!bin.upper || deviation < *bin.upper);
          }));
      bin.by_reader.push_back(count);
      bin.count += count;
    }
    verdict.histogram.push_back(bin);
  }
}

void fill_cells(Verdict& verdict) {
  const std::size_t readers = verdict.readers.size();
  const std::vector<ExportForm>& forms = verdict.settings.forms;
  std::vector<std::vector<float>> deviations(forms.size() * readers);
  // This order fixes the layout that other functions index by: form index times number of readers,
  // plus reader. With three readers, the second form and third reader are at 1 * 3 + 2 = 5.
  for (const ExportForm form : forms) {
    for (std::size_t r = 0; r < readers; ++r) {
      Cell cell;
      cell.form = form;
      cell.reader = r;
      cell.bound = verdict.threshold.bound_for(verdict.readers[r].name);
      verdict.cells.push_back(cell);
    }
  }
  std::vector<float> everything;
  std::vector<std::vector<float>> by_reader(readers);
  for (std::size_t l = 0; l < verdict.labels.size(); ++l) {
    const LabelVerdict& label = verdict.labels[l];
    for (const RowVerdict& row : label.rows) {
      const std::size_t index = index_of(forms, row.form) * readers + row.reader;
      // The reader needs its own test, as the index alone would not reveal it: with three readers,
      // reader 3 of the first form would give index 3, the first cell of the second form.
      if (row.reader >= readers || index >= verdict.cells.size()) {
        continue;
      }
      Cell& cell = verdict.cells[index];
      // Tallied before the rows without usable figures are passed over, so the cell counts rows of
      // every status. The numeric value of the status is the index.
      ++cell.rows[static_cast<std::size_t>(row.status)];
      if (row.deviation &&
          (!cell.worst || deviation_less(*verdict.row(*cell.worst).deviation, *row.deviation))) {
        // The row's position comes from its address, so the loop variable must stay a reference
        // into label.rows; a copy would make the subtraction meaningless.
        cell.worst = RowRef{l, static_cast<std::size_t>(&row - label.rows.data())};
      }
      // Clusters of failed, skipped or unmatched rows stay out of the distributions, even where
      // they hold deviations.
      if (row.status != RowStatus::Measured && row.status != RowStatus::NothingToCompare) {
        continue;
      }
      cell.compared += row.compared;
      cell.left_out += row.left_out;
      for (const auto& cluster : row.measurement.clusters) {
        if (text_export_spike::is_compared(cluster)) {
          deviations[index].push_back(cluster.deviation);
          everything.push_back(cluster.deviation);
          by_reader[row.reader].push_back(cluster.deviation);
        }
      }
    }
  }
  for (std::size_t i = 0; i < verdict.cells.size(); ++i) {
    Cell& cell = verdict.cells[i];
    if (deviations[i].empty()) {
      continue;
    }
    cell.deviation = distribution_of(deviations[i]);
    // The largest maximum over all cells, which is the smallest common bound that all would meet:
    // maxima of 0.02 and 0.07 give 0.07, and a bound of exactly 0.07 passes because only a larger
    // value fails. A NaN maximum makes this NaN.
    verdict.smallest_passing_threshold =
        verdict.smallest_passing_threshold
            ? larger(*verdict.smallest_passing_threshold, cell.deviation->max)
            : cell.deviation->max;
    // Without a bound, or without any compared cluster, the cell is not judged and `passed` stays
    // unset. NaN is tested by itself because `NaN > bound` is false and would otherwise pass.
    if (cell.bound) {
      const float max = cell.deviation->max;
      cell.passed = !std::isnan(max) && !(max > *cell.bound);
    }
  }
  fill_histogram(verdict, by_reader);
  if (!everything.empty()) {
    verdict.deviation = distribution_of(everything);
  }
}

// Whether `row` lies further out than the row `current` names by `figure`.
bool further(const Verdict& verdict, const std::optional<RowRef>& current, float value,
             std::optional<float> RowVerdict::*figure) {
  // The row named by `current` must hold the figure, as it is read unchecked. The callers ensure
  // that by storing a reference only for a row whose figure they have just tested.
  return !current || deviation_less(*(verdict.row(*current).*figure), value);
}

// The ink's figures of every cell: the baselines, the clusters not drawn in the embedded font
// and how far the DOM lies from the ink.
void fill_ink(Verdict& verdict) {
  const std::size_t readers = verdict.readers.size();
  const std::vector<ExportForm>& forms = verdict.settings.forms;
  std::vector<std::vector<float>> baselines(verdict.cells.size());
  std::vector<std::vector<float>> apart(verdict.cells.size());
  std::vector<float> every_baseline;
  for (std::size_t l = 0; l < verdict.labels.size(); ++l) {
    const LabelVerdict& label = verdict.labels[l];
    for (std::size_t r = 0; r < label.rows.size(); ++r) {
      const RowVerdict& row = label.rows[r];
      const std::size_t index = index_of(forms, row.form) * readers + row.reader;
      // by_ink is the only condition on the row, so ink figures also come from rows whose status
      // keeps their deviations out of fill_cells.
      if (index >= verdict.cells.size() || !row.by_ink) {
        continue;
      }
      Cell& cell = verdict.cells[index];
      cell.by_ink = true;
      cell.other_font += row.other_font;
      cell.not_drawn += row.not_drawn;
      cell.disagreeing += row.disagreeing;
      for (const ClusterInk& cluster : row.ink) {
        if (cluster.baseline) {
          baselines[index].push_back(std::fabs(*cluster.baseline));
          every_baseline.push_back(std::fabs(*cluster.baseline));
        }
        if (cluster.apart) {
          apart[index].push_back(*cluster.apart);
        }
      }
      const RowRef ref{l, r};
      if (row.baseline_deviation && further(verdict, cell.worst_baseline, *row.baseline_deviation,
                                            &RowVerdict::baseline_deviation)) {
        cell.worst_baseline = ref;
      }
      if (row.dom_ink_apart &&
          further(verdict, cell.worst_apart, *row.dom_ink_apart, &RowVerdict::dom_ink_apart)) {
        cell.worst_apart = ref;
      }
    }
  }
  for (std::size_t i = 0; i < verdict.cells.size(); ++i) {
    Cell& cell = verdict.cells[i];
    // Set for every cell, including those without a baseline, so that the bound is known even
    // where nothing was judged against it.
    cell.bound_y = verdict.threshold_y.bound_for(verdict.readers[cell.reader].name);
    if (!apart[i].empty()) {
      cell.dom_vs_ink = distribution_of(apart[i]);
    }
    if (baselines[i].empty()) {
      continue;
    }
    cell.baseline = distribution_of(baselines[i]);
    const float max = cell.baseline->max;
    verdict.smallest_passing_threshold_y = verdict.smallest_passing_threshold_y
                                               ? larger(*verdict.smallest_passing_threshold_y, max)
                                               : max;
    // The vertical bound is judged apart from the horizontal one, with the same treatment of NaN;
    // outcome_of fails the run if either flag is false.
    if (cell.bound_y) {
      cell.passed_y = !std::isnan(max) && !(max > *cell.bound_y);
    }
  }
  if (!every_baseline.empty()) {
    verdict.baseline_y = distribution_of(every_baseline);
  }
}

void fill_pairs(Verdict& verdict) {
  const std::size_t readers = verdict.readers.size();
  for (const ExportForm form : verdict.settings.forms) {
    for (std::size_t a = 0; a < readers; ++a) {
      // Starting at a + 1 gives each pair once, lower reader first: three readers give 0-1, 0-2
      // and 1-2. A difference is picked up only if it names its readers in that same order.
      for (std::size_t b = a + 1; b < readers; ++b) {
        std::vector<float> apart;
        ReaderPair pair{form, a, b, std::nullopt, 0, 0};
        std::optional<float> worst;
        for (std::size_t l = 0; l < verdict.labels.size(); ++l) {
          for (const ReaderDifference& difference : verdict.labels[l].between_readers) {
            if (difference.form != form || difference.first != a || difference.second != b) {
              continue;
            }
            apart.insert(apart.end(), difference.differences.begin(), difference.differences.end());
            // A difference that names no character can add to the distribution but cannot become
            // the worst. The strict comparison keeps the earliest of equals.
            if (difference.char_index && (!worst || difference.deviation > *worst)) {
              worst = difference.deviation;
              pair.worst_label = l;
              pair.worst_row = difference.row;
            }
          }
        }
        if (!apart.empty()) {
          pair.deviation = distribution_of(apart);
        }
        // Added even when the pair has no differences, then without a deviation, so that each form
        // lists every pair of readers.
        verdict.pairs.push_back(pair);
      }
    }
  }
}

void fill_worst(Verdict& verdict, std::size_t top) {
  std::vector<std::pair<float, RowRef>> measured;
  for (std::size_t l = 0; l < verdict.labels.size(); ++l) {
    const auto& rows = verdict.labels[l].rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].deviation) {
        measured.emplace_back(*rows[r].deviation, RowRef{l, r});
      }
    }
  }
  // The swapped arguments sort from largest to smallest, with NaN rows first. The stable sort
  // leaves equal rows in label and row order, which keeps the list the same from run to run.
  std::stable_sort(measured.begin(), measured.end(),
                   [](const auto& a, const auto& b) { return deviation_less(b.first, a.first); });
  for (std::size_t i = 0; i < measured.size() && i < top; ++i) {
    verdict.worst.push_back(measured[i].second);
  }
}

Outcome outcome_of(const Verdict& verdict) {
  // Tested first, so a run without one compared cluster can never be reported as passed. After
  // that an exceeded bound outranks a regression.
  if (!verdict.deviation) {
    return Outcome::NothingCompared;
  }
  const bool exceeded =
      std::any_of(verdict.cells.begin(), verdict.cells.end(),
                  [](const Cell& cell) { return cell.passed == false || cell.passed_y == false; });
  if (exceeded) {
    return Outcome::Exceeded;
  }
  // Without a baseline there is nothing to regress from, and the outcome rests on the bounds
  // alone.
  const bool regressed = verdict.baseline && !verdict.baseline->regressions.empty();
  return regressed ? Outcome::Regressed : Outcome::Passed;
}

std::optional<float> parse_points(std::string_view text) {
  float value = 0.0F;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "0.5pt" is refused, as is an empty string. from_chars also
  // reads "inf" and "nan", which is why finiteness is tested separately.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < 0.0F) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

// Reorders the caller's vector in place instead of copying it, so callers must not rely on its
// order afterwards. An empty vector gives a count of 0 and leaves the other figures at their
// initial values.
Distribution distribution_of(std::vector<float>& deviations) {
  Distribution result;
  result.count = deviations.size();
  if (deviations.empty()) {
    return result;
  }
  // Hundreds of thousands of clusters need no full sort: each rank, taken in rising order, is
  // selected in linear time among the values that the rank before left above it.
  std::size_t settled = 0;
  // Everything before `settled` is no larger than anything from it on, so each search covers only
  // the tail. Ranks must not fall from call to call. With 10 values the indices are 4, 9, 9 and 9:
  // the second search starts at 5, and the last two calls read the settled value directly.
  const auto value_at = [&](std::size_t rank) {
    if (rank >= settled) {
      const auto nth = deviations.begin() + static_cast<std::ptrdiff_t>(rank);
      std::nth_element(deviations.begin() + static_cast<std::ptrdiff_t>(settled), nth,
                       deviations.end(), deviation_less);
      settled = rank + 1;
    }
    return deviations[rank];
  };
  result.median = value_at(nearest_rank(deviations.size(), 0.5));
  result.p95 = value_at(nearest_rank(deviations.size(), 0.95));
  result.p99 = value_at(nearest_rank(deviations.size(), 0.99));
  result.max = value_at(deviations.size() - 1);
  return result;
}

std::string_view ink_status_name(ink_measure::InkStatus status) {
  switch (status) {
    case ink_measure::InkStatus::Measured:
      return "measured";
    case ink_measure::InkStatus::NoInkExpected:
      return "no ink expected";
    case ink_measure::InkStatus::NoInkDrawn:
      return "not drawn";
    case ink_measure::InkStatus::OtherFont:
      return "other font";
  }
  // Reached only by a value outside the enumerators. With no default in the switch, a compiler
  // that warns about switches can point out an enumerator added later.
  return "other font";
}

std::string_view status_name(RowStatus status) {
  switch (status) {
    case RowStatus::Measured:
      return "measured";
    case RowStatus::NothingToCompare:
      return "nothing to compare";
    case RowStatus::NotMatched:
      return "not matched";
    case RowStatus::ReaderFailed:
      return "reader failed";
    case RowStatus::Skipped:
      return "skipped";
  }
  return "skipped";
}

// A reader's own bound wins over the general one: given 0.05 for all and 0.2 for one reader, that
// reader gets 0.2 and the others 0.05. With neither there is no value, and the cell is not judged.
std::optional<float> Threshold::bound_for(std::string_view reader) const {
  for (const auto& [name, bound] : readers) {
    if (name == reader) {
      return bound;
    }
  }
  return all;
}

// Gives either the complete threshold or the message for the first value that is wrong; `option`
// opens each message so the user sees which option it concerns.
std::variant<Threshold, std::string> parse_threshold(const std::vector<std::string>& values,
                                                     const std::vector<std::string>& reader_names,
                                                     std::string_view option) {
  const std::string named(option);
  Threshold threshold;
  for (const std::string& value : values) {
    // Split at the first equals sign, so whatever follows it must be a number as a whole: "a=b=1"
    // fails on "b=1".
    const std::size_t equals = value.find('=');
    const std::string_view points = equals == std::string::npos
                                        ? std::string_view(value)
                                        : std::string_view(value).substr(equals + 1);
    const auto bound = parse_points(points);
    if (!bound) {
      return named + ": \"" + value + "\" is not PT or READER=PT with a finite PT of 0 or more";
    }
    if (equals == std::string::npos) {
      if (threshold.all) {
        return named + ": a bound for every reader is given twice";
      }
      threshold.all = *bound;
      continue;
    }
    const std::string name = value.substr(0, equals);
    if (std::find(reader_names.begin(), reader_names.end(), name) == reader_names.end()) {
      return named + ": \"" + name + "\" is not a reader of this run";
    }
    // A repeated bound is an error, not an override. Since bound_for takes the first match, a
    // second entry would otherwise be ignored silently.
    if (std::any_of(threshold.readers.begin(), threshold.readers.end(),
                    [&name](const auto& given) { return given.first == name; })) {
      return named + ": the bound of \"" + name + "\" is given twice";
    }
    threshold.readers.emplace_back(name, *bound);
  }
  return threshold;
}

// Nothing is checked here: the form must be one of the run's forms and the reader a valid index,
// or the access goes past the cells.
const Cell& Verdict::cell(ExportForm form, std::size_t reader) const {
  return cells[index_of(settings.forms, form) * readers.size() + reader];
}

const RowVerdict& Verdict::row(RowRef ref) const {
  return labels[ref.label].rows[ref.row];
}

// Adds up cells, so a row counts once per form and reader: measured in two forms by two readers it
// adds 4 here, but 1 to verdict.rows.
StatusCounts Verdict::status_counts() const {
  StatusCounts counts{};
  for (const Cell& cell : cells) {
    for (std::size_t i = 0; i < counts.size(); ++i) {
      counts[i] += cell.rows[i];
    }
  }
  return counts;
}

Verdict build_verdict(AuditResult result, const AuditSettings& settings, Threshold threshold,
                      std::size_t top, RunFacts facts, Threshold threshold_y,
                      const BaselineCheck* baseline) {
  Verdict verdict;
  verdict.run = std::move(facts);
  // The values are matched by position, so their order must follow that of RunSettings; a swap of
  // two neighbours of the same type would compile unnoticed.
  verdict.settings = RunSettings{settings.files,
                                 settings.harvest.samples,
                                 settings.filter,
                                 settings.filter_exact_case,
                                 settings.round_trip.scale,
                                 settings.round_trip.pixels_per_point,
                                 settings.round_trip.hinting,
                                 settings.round_trip.element_x,
                                 settings.round_trip.element_y,
                                 settings.forms,
                                 settings.measure,
                                 settings.ink_scale};
  verdict.font = embedded_font();
  verdict.readers = std::move(result.readers);
  verdict.measuring = std::move(result.measuring);
  // A result that does not say how a reader was measured: as the settings ask.
  for (std::size_t k = verdict.measuring.size(); k < verdict.readers.size(); ++k) {
    // The run's measure setting goes before the reader's own. The loop starts at the present size,
    // so entries that the result did supply are kept.
    verdict.measuring.push_back(
        k < settings.readers.size()
            ? ReaderMeasuring{settings.measure.value_or(settings.readers[k].measure),
                              settings.readers[k].reading}
            : ReaderMeasuring{settings.measure.value_or(MeasureBy::Dom), "its own reading"});
  }
  verdict.reader_failures = std::move(result.reader_failures);
  verdict.threshold = std::move(threshold);
  verdict.threshold_y = std::move(threshold_y);
  verdict.labels.reserve(result.labels.size());
  for (LabelResult& label : result.labels) {
    verdict.labels.push_back(label_verdict(std::move(label)));
    verdict.skipped_labels += verdict.labels.back().skipped ? 1 : 0;
  }
  // The order matters from here: fill_ink needs the cells of fill_cells, the baseline check gets
  // the verdict with its figures filled in, and outcome_of needs both the pass flags and the
  // regressions.
  count_origins(verdict);
  count_rows_and_missing(verdict);
  fill_cells(verdict);
  fill_ink(verdict);
  fill_pairs(verdict);
  fill_worst(verdict, top);
  if (baseline) {
    verdict.baseline = compare_with_baseline(verdict, baseline->baseline, baseline->tolerance);
    verdict.baseline->listed = top;
  }
  verdict.outcome = outcome_of(verdict);
  // With a single form there is nothing to set side by side. The comparison comes after the
  // outcome and so has no influence on it.
  if (verdict.settings.forms.size() > 1) {
    verdict.comparison = compare_exports(verdict, settings.round_trip.document_width,
                                         settings.round_trip.document_height);
  }
  return verdict;
}

// The status is tested as well because a row whose reader failed can report the same problem, and
// it counts as a failure instead.
bool has_no_characters(const RowVerdict& row) {
  return row.status == RowStatus::Skipped &&
         has_problem(row.measurement, RowProblemKind::NoCharacters);
}

// The counts are laid out like verdict.cells, so the same index serves both; rows that belong to
// no cell are ignored.
std::vector<std::size_t> rows_without_characters(const Verdict& verdict) {
  std::vector<std::size_t> counts(verdict.cells.size(), 0);
  for (const LabelVerdict& label : verdict.labels) {
    for (const RowVerdict& row : label.rows) {
      const std::size_t index =
          index_of(verdict.settings.forms, row.form) * verdict.readers.size() + row.reader;
      if (has_no_characters(row) && index < counts.size()) {
        ++counts[index];
      }
    }
  }
  return counts;
}

// Needs at least one origin, which label_verdict provides. Three origins read as the first one
// followed by "and 2 more".
std::string origins_text(const LabelVerdict& label) {
  std::string text = text_export_spike::describe_origin(label.origins.front());
  if (label.origins.size() > 1) {
    text += " and " + std::to_string(label.origins.size() - 1) + " more";
  }
  return text;
}

std::string measuring_line(const Verdict& verdict) {
  std::string line = "measured by: ";
  bool by_ink = false;
  for (std::size_t r = 0; r < verdict.readers.size() && r < verdict.measuring.size(); ++r) {
    line += r > 0 ? "; " : "";
    line += verdict.readers[r].name;
    line += ": ";
    line += measuring_text(verdict.measuring[r]);
    by_ink = by_ink || verdict.measuring[r].by != MeasureBy::Dom;
  }
  // Outlines have no characters to read: a reader that draws is measured by ink on them alone.
  const bool outlines_by_ink = std::any_of(verdict.cells.begin(), verdict.cells.end(),
                                           [](const Cell& cell) { return cell.by_ink; });
  if (by_ink || outlines_by_ink) {
    // One reader measured other than by the DOM is enough for the general wording; the outline
    // wording is used only when every reader listed goes by the DOM and some cell still holds ink.
    line += by_ink ? "; pixels at " : "; outlines by their ink at ";
    line += text_export_spike::number_text(static_cast<float>(verdict.settings.ink_scale));
    line += " px/pt";
  }
  return line;
}

// Version and program are left out when empty, along with their space or brackets, so the full
// form is "name version (program)" and the shortest is the name alone.
std::string reader_text(const text_export_spike::ReaderIdentity& reader) {
  std::string text = reader.name;
  if (!reader.version.empty()) {
    text += ' ';
    text += reader.version;
  }
  if (!reader.program.empty()) {
    text += " (";
    text += reader.program;
    text += ')';
  }
  return text;
}

}  // namespace text_export_audit
