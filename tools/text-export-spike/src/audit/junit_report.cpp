/*
 * Writes the audit as JUnit XML, with one test case per label. The cases are collected in a string
 * of their own while failures and skips are counted, because the counts stand in attributes ahead
 * of them. A label is first checked for being skipped, then held against the threshold; one that
 * was not skipped also carries its figures as output, to which readers_text adds the details when
 * there are several readers. Names, texts and reasons are escaped on the way in.
 */
#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <text_export_audit/reader_comparison.hpp>
#include <text_export_audit/reports.hpp>
#include <text_layout/utf8.hpp>

namespace text_export_audit {
namespace {

// XML 1.0 allows no control character but tab, line feed and carriage return, even escaped:
// any other becomes U+FFFD, as does every ill-formed byte.
void append_escaped(std::string& out, std::string_view text) {
  // All five markup characters are replaced, quotes included, so the result fits both an attribute
  // value and the content of an element.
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
        // U+FFFE and U+FFFF are no XML characters either, so they are replaced along with the
        // control characters.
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

// With several readers, each reader's deviation and how far each pair of readers placed the
// label's rows apart, in the first export form.
std::string readers_text(const LabelResult& label, const AuditResult& result,
                         const AuditSettings& settings) {
  // With one reader the deviation that junit_report writes already says everything.
  if (result.readers.size() < 2) {
    return "";
  }
  // An empty entry means that the reader compared none of the label's rows, which must not read
  // like a deviation of 0.
  std::vector<std::optional<float>> deviations(result.readers.size());
  for (const RowResult& row : label.rows) {
    if (row.form == settings.forms.front() && compared(row) && row.reader < deviations.size()) {
      // Keeps the largest over the label's rows: 0.1 and then 0.3 give 0.3.
      deviations[row.reader] = std::max(deviations[row.reader].value_or(0.0F),
                                        text_export_spike::max_deviation(row.measurement));
    }
  }
  std::string text;
  for (std::size_t k = 0; k < deviations.size(); ++k) {
    text += "\n" + result.readers[k].name + ": " +
            (deviations[k] ? "deviation " + number_text(*deviations[k]) + " pt" : "not compared");
  }
  // Keyed by reader pair, so the largest distance over all rows is kept and the lines come out in
  // reader order: 0 and 1, 0 and 2, 1 and 2. A pair that shares no compared row gets no line.
  std::map<std::pair<std::size_t, std::size_t>, float> apart;
  for (const ReaderDifference& difference : reader_differences(label)) {
    if (difference.form == settings.forms.front()) {
      float& largest = apart[{difference.first, difference.second}];
      largest = std::max(largest, difference.deviation);
    }
  }
  for (const auto& [pair, largest] : apart) {
    text += "\n" + result.readers[pair.first].name + " and " + result.readers[pair.second].name +
            ": " + number_text(largest) + " pt apart";
  }
  // Escaped here as a whole, so the caller must insert it as it is; a second pass would turn &amp;
  // into &amp;amp;.
  return escaped(text);
}

}  // namespace

// Of the summary only the threshold is used; each label's verdict comes from label_deviation, over
// every reader in the first form.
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
      // Strictly above: with a threshold of 0.5, a deviation of exactly 0.5 passes.
      ++failures;
      const std::string message = "deviation " + number_text(deviation) +
                                  " pt is above the threshold of " +
                                  number_text(*summary.threshold) + " pt";
      cases += "      <failure message=\"" + escaped(message) + "\"/>\n";
    }
    // Written for passing and failing labels alike, so a failure also shows which reader caused
    // it.
    if (!label.skipped) {
      cases += "      <system-out>deviation " + number_text(deviation) + " pt" +
               readers_text(label, result, settings) + "</system-out>\n";
    }
    cases += "    </testcase>\n";
  }
  // The single suite holds every case, so both elements carry the same counts.
  const std::string counts = " tests=\"" + std::to_string(result.labels.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"0\"" + " skipped=\"" +
                             std::to_string(skipped) + "\"";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" +
         std::string(AUDIT_NAME) + "\"" + counts + ">\n  <testsuite name=\"" +
         std::string(AUDIT_NAME) + "\"" + counts + ">\n" + cases + "  </testsuite>\n" +
         "</testsuites>\n";
}

}  // namespace text_export_audit
