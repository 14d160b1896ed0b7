#pragma once

// Writing a report file whole or not at all, so that a failed run leaves no half report and an
// earlier report untouched; and writing a device, a FIFO or a terminal as what it is.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <text_export_spike/text_sink.hpp>

namespace text_export_audit {

/// The temporary files an output is being written to, so that whoever ends the run early can
/// remove them. A file is noted under the lock in the same step that makes it: holding the lock
/// means no temporary file exists that is not listed.
struct PendingFiles {
  std::mutex mutex;
  std::vector<std::string> paths;
};

/// Whether `path` can be written by `write_output_file`, checked before a run so that a wrong
/// path fails before anything is measured: its folder exists and is writable, or it names a
/// writable device, FIFO or terminal; never a directory. The message names the path and the
/// system's reason, as a failed write would.
[[nodiscard]] std::optional<std::string> check_output_path(const std::string& path);

/// Writes `content` to `path`. A regular file, or a path that does not exist yet, is written
/// whole or not at all: into a new temporary file beside it (beside the file a symbolic link
/// names, so that the link stays), flushed to disk, then renamed over it; the temporary file is
/// listed in `pending` while it exists. Anything else (a device such as /dev/null, a FIFO, a
/// terminal) is opened and written directly, never replaced. On failure nothing is left behind
/// and the message names the path and the system's reason.
[[nodiscard]] std::optional<std::string> write_output_file(const std::string& path,
                                                           std::string_view content,
                                                           PendingFiles& pending);

/// Makes an output into the sink it is given, piece by piece.
using OutputWriter = std::function<void(text_export_spike::TextSink&)>;

/// write_output_file of what `write` makes, written as it is made rather than held whole; the
/// same whole-or-nothing write to a regular file.
[[nodiscard]] std::optional<std::string> write_output_file(const std::string& path,
                                                           const OutputWriter& write,
                                                           PendingFiles& pending);

}  // namespace text_export_audit
