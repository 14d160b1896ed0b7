#pragma once

// Writing to a descriptor whole, as the programs write their output.

#include <optional>
#include <string_view>

namespace text_export_spike {

/// Writes all of `bytes` to the descriptor, again after a short write or an interruption. On
/// failure, the system's error number (errno).
[[nodiscard]] std::optional<int> write_all(int fd, std::string_view bytes);

}  // namespace text_export_spike
