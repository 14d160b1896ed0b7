#pragma once

// Base64 (RFC 4648), with which documents embed the font as a data URL and browsers hand back
// their pictures. Pure functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace text_export_spike {

/// Length of the base64 text of `byte_count` bytes, padding included.
[[nodiscard]] constexpr std::size_t base64_encoded_size(std::size_t byte_count) {
  return (byte_count + 2) / 3 * 4;
}

/// RFC 4648 section 4: the standard alphabet, "=" padding, no line breaks.
[[nodiscard]] std::string base64_encode(std::span<const std::uint8_t> bytes);

/// The bytes of strict RFC 4648 section 4 text: whole quanta of the standard alphabet, "="
/// padding only at the end; nothing for any other text.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace text_export_spike
