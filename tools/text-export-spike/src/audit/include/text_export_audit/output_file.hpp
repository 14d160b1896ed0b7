#pragma once

// Writing a report file whole or not at all, so that a failed run leaves no half report and an
// earlier report untouched.

#include <optional>
#include <string>
#include <string_view>

namespace text_export_audit {

/// Writes `content` to `path` whole or not at all: into a new temporary file beside it, flushed
/// to disk, then renamed over `path`. On failure nothing is left behind and the message names
/// the path and the system's reason.
[[nodiscard]] std::optional<std::string> write_file_atomically(const std::string& path,
                                                               std::string_view content);

}  // namespace text_export_audit
