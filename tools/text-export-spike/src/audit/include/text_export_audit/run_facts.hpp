#pragma once

// What a run was, beside its results: the program's version, its command line, when it ran
// and the font it embeds.

#include <string>
#include <vector>

namespace text_export_audit {

struct RunFacts {
  std::string version;
  std::string command_line;
  /// When the audit ran, ISO 8601.
  std::string date;
};

/// The embedded font both layouts use.
struct FontFacts {
  std::string name;
  std::string version;
  std::string sha256;  // lowercase hex
};

/// The embedded font's family name, version string and SHA-256; worked out on first use.
[[nodiscard]] const FontFacts& embedded_font();

/// The arguments as one line a shell would read back to the same words.
[[nodiscard]] std::string command_line_text(const std::vector<std::string>& arguments);

}  // namespace text_export_audit
