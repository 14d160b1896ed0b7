#pragma once

// This run's rows matched with a baseline's, for the verdict.

#include <text_export_audit/baseline.hpp>
#include <text_export_audit/verdict.hpp>

namespace text_export_audit {

/// How `verdict`'s rows differ from `baseline`'s, beyond `tolerance` points (see baseline.hpp).
/// Reads the verdict's labels, readers and font only.
[[nodiscard]] BaselineComparison compare_with_baseline(const Verdict& verdict,
                                                       const Baseline& baseline, float tolerance);

}  // namespace text_export_audit
