#pragma once

// The audit's reports: the summary for people, the JSON report and JUnit XML. Each is a pure
// function of its arguments, so the same run gives the same bytes; none fails.

#include <string>
#include <string_view>

#include <text_export_audit/audit.hpp>
#include <text_export_audit/summary.hpp>

namespace text_export_audit {

/// The name under which every report presents the program.
inline constexpr std::string_view AUDIT_NAME = "text-export-audit";

/// The version of the JSON report's layout; it grows when a field changes meaning or goes away.
inline constexpr int JSON_SCHEMA_VERSION = 1;

/// The short summary for people: counts, skipped rows with their reason, the distribution and a
/// histogram of the deviations, the characters the font lacks, the export forms and readers
/// compared, the worst rows and the threshold's verdict.
[[nodiscard]] std::string text_report(const AuditResult& result, const Summary& summary,
                                      const AuditSettings& settings, std::string_view version);

/// Every label, row and cluster with every figure, and the summary, as one JSON document in the
/// layout that README.md documents.
[[nodiscard]] std::string json_report(const AuditResult& result, const Summary& summary,
                                      const AuditSettings& settings, std::string_view version);

/// One test case per label for CI systems that read JUnit XML: failing when a deviation of the
/// label is above the threshold, skipped when the label has nothing to compare.
[[nodiscard]] std::string junit_report(const AuditResult& result, const Summary& summary,
                                       const AuditSettings& settings);

/// The shortest decimal form that reads back to the same float; "inf", "-inf", "nan" when not
/// finite.
[[nodiscard]] std::string number_text(float value);

/// "U+2300".
[[nodiscard]] std::string code_point_text(char32_t c);

}  // namespace text_export_audit
