/*
 * Maps glyph coverage to alpha, either unchanged or through a curve that lifts the middle values.
 */
#include <text_layout/options.hpp>

#include <algorithm>
#include <cmath>

namespace text_layout {

float alpha_from_coverage(AlphaFromCoverage mapping, float coverage) {
  // NaN is replaced first because std::clamp would let it through.
  const float c = std::isnan(coverage) ? 0.0F : std::clamp(coverage, 0.0F, 1.0F);
  switch (mapping) {
    case AlphaFromCoverage::Linear:
      return c;
    case AlphaFromCoverage::TwoCoverageMinusSq:
      return 2.0F * c - c * c;
  }
  return c;
}

}  // namespace text_layout
