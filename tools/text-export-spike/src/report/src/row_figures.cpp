/*
 * Reduces each row to its worst deviation and derives from that the listing order, the
 * magnification of the pictures and the colour of a tick. row_worst comes first; its results feed
 * sort_key, worst_first and exaggeration. A missing deviation, a NaN and an infinity are kept
 * apart until sort_key maps them to numbers that can be compared.
 */
#include "row_figures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace text_export_report {

RowWorst row_worst(const ReportRow& row) {
  RowWorst worst;
  for (std::size_t c = 0; c < row.characters.size(); ++c) {
    const ReportCharacter& character = row.characters[c];
    if (character.missing_from_font) {
      continue;
    }
    for (std::size_t r = 0; r < character.readers.size(); ++r) {
      if (!character.readers[r]) {
        continue;
      }
      const float magnitude = std::fabs(character.readers[r]->deviation);
      const bool nan_so_far = worst.deviation && std::isnan(*worst.deviation);
      // Once NaN is held nothing replaces it, so the position stays that of the first NaN.
      if (nan_so_far) {
        continue;
      }
      // The strict comparison keeps the first of equal magnitudes.
      if (!worst.deviation || std::isnan(magnitude) || magnitude > *worst.deviation) {
        worst = RowWorst{magnitude, c, r};
      }
    }
  }
  return worst;
}

double sort_key(const RowWorst& worst) {
  if (!worst.deviation) {
    // Magnitudes are never negative, so -1 puts such a row below one whose deviation is 0.
    return -1.0;
  }
  if (std::isnan(*worst.deviation)) {
    return std::numeric_limits<double>::infinity();
  }
  return static_cast<double>(*worst.deviation);
}

std::vector<std::size_t> worst_first(std::span<const RowWorst> worsts) {
  std::vector<std::size_t> order(worsts.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  // sort_key never returns NaN, so the comparison is a strict weak order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return sort_key(worsts[a]) > sort_key(worsts[b]);
  });
  return order;
}

double exaggeration(std::span<const RowWorst> worsts) {
  float largest = 0.0F;
  for (const RowWorst& worst : worsts) {
    if (worst.deviation && std::isfinite(*worst.deviation)) {
      largest = std::max(largest, *worst.deviation);
    }
  }
  constexpr double MAX_OFFSET_PT = 3.0;
  double factor = 1.0;
  for (const double candidate :
       {2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0}) {
    // With a largest deviation of 0.04, 50 gives 2 points and 100 gives 4, so the factor stays 50.
    // A largest of 0 runs through to 10000.
    if (static_cast<double>(largest) * candidate > MAX_OFFSET_PT) {
      break;
    }
    factor = candidate;
  }
  return factor;
}

const char* deviation_colour(float deviation, float reference) {
  static constexpr std::array<const char*, 5> RAMP = {"#1a9850", "#91cf60", "#fdae61", "#f46d43",
                                                      "#d73027"};
  const float magnitude = std::fabs(deviation);
  // Written as a negation so that a NaN reference is caught too.
  if (std::isnan(magnitude) || !(reference > 0.0F) || magnitude >= reference) {
    return magnitude == 0.0F ? RAMP.front() : RAMP.back();
  }
  const auto step = static_cast<std::size_t>(magnitude / reference * (RAMP.size() - 1));
  // A magnitude of 0.3 against 0.5 gives 2.4, so step 2, the amber; the last colour is kept for
  // the reference and above.
  return RAMP[std::min(step, RAMP.size() - 2)];
}

}  // namespace text_export_report
