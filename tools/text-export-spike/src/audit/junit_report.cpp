#include <text_export_audit/reports.hpp>
#include <text_layout/utf8.hpp>

namespace text_export_audit {
namespace {

// XML 1.0 allows no control character but tab, line feed and carriage return, even escaped:
// any other becomes U+FFFD, as does every ill-formed byte.
void append_escaped(std::string& out, std::string_view text) {
  for (const char32_t c : text_layout::decode_utf8(text)) {
    switch (c) {
      case U'&':
        out += "&amp;";
        break;
      case U'<':
        out += "&lt;";
        break;
      case U'>':
        out += "&gt;";
        break;
      case U'"':
        out += "&quot;";
        break;
      case U'\'':
        out += "&apos;";
        break;
      case U'\t':
      case U'\n':
      case U'\r':
        text_layout::append_utf8(out, c);
        break;
      default:
        text_layout::append_utf8(
            out, (c < 0x20 || c == 0xFFFE || c == 0xFFFF) ? text_layout::REPLACEMENT_CHARACTER : c);
    }
  }
}

std::string escaped(std::string_view text) {
  std::string out;
  append_escaped(out, text);
  return out;
}

}  // namespace

std::string junit_report(const AuditResult& result, const Summary& summary,
                         const AuditSettings& settings) {
  std::size_t failures = 0;
  std::size_t skipped = 0;
  std::string cases;
  for (const LabelResult& label : result.labels) {
    const float deviation = label_deviation(label, settings);
    const std::string origin = text_export_spike::describe_origin(label.label.origin);
    cases += "    <testcase classname=\"" + escaped(std::string(AUDIT_NAME)) + "\" name=\"" +
             escaped(origin + ": " + label.label.label.text) + "\">\n";
    if (label.skipped) {
      ++skipped;
      cases += "      <skipped message=\"" + escaped(*label.skipped) + "\"/>\n";
    } else if (summary.threshold && deviation > *summary.threshold) {
      ++failures;
      const std::string message = "deviation " + number_text(deviation) +
                                  " pt is above the threshold of " +
                                  number_text(*summary.threshold) + " pt";
      cases += "      <failure message=\"" + escaped(message) + "\"/>\n";
    }
    if (!label.skipped) {
      cases += "      <system-out>deviation " + number_text(deviation) + " pt</system-out>\n";
    }
    cases += "    </testcase>\n";
  }
  const std::string counts = " tests=\"" + std::to_string(result.labels.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"0\"" + " skipped=\"" +
                             std::to_string(skipped) + "\"";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" +
         std::string(AUDIT_NAME) + "\"" + counts + ">\n  <testsuite name=\"" +
         std::string(AUDIT_NAME) + "\"" + counts + ">\n" + cases + "  </testsuite>\n" +
         "</testsuites>\n";
}

}  // namespace text_export_audit
