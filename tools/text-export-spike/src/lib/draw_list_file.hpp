#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <text_error/text_error.hpp>

namespace text_export_spike {

/// Why a file could not be read as text, with no offset: the operating system's description
/// with " (os error N)", "larger than the limit of N bytes", or "stream did not contain valid
/// UTF-8 at line L column C", the place of the first byte that is not (the column counts bytes
/// from 1, as the draw list's own refusals do).
using FileReadError = text_error::Error;

/// The path that names standard input.
inline constexpr std::string_view STANDARD_INPUT = "-";

/// The whole content of the file at `path` (standard input for STANDARD_INPUT), checked to be
/// UTF-8. A file, device or pipe that holds more than `max_size` bytes is refused as soon as its
/// size is known or its content passes the limit.
[[nodiscard]] std::variant<std::string, FileReadError> read_utf8_file(const std::string& path,
                                                                      std::uint64_t max_size);

}  // namespace text_export_spike
