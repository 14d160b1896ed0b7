#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace text_export_spike {

/// Why a file could not be read as text: the operating system's description with
/// " (os error N)", or "stream did not contain valid UTF-8".
struct FileReadError {
  std::string reason;
};

/// The whole content of the file at `path`, checked to be UTF-8. A file, device or pipe that
/// holds more than `max_size` bytes is refused as soon as its size is known or its content
/// passes the limit.
[[nodiscard]] std::variant<std::string, FileReadError> read_utf8_file(const std::string& path,
                                                                      std::uint64_t max_size);

}  // namespace text_export_spike
