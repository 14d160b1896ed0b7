#pragma once

// A strict base64 decoder for checking the encoder's output in tests.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace text_export_spike::test_support {

/// Whole quanta of the RFC 4648 standard alphabet only, "=" padding only at the end; nullopt
/// for anything else.
inline std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  constexpr std::string_view ALPHABET =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  std::vector<std::uint8_t> out;
  std::uint32_t group = 0;
  const std::size_t symbols = text.size() - padding;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t sextet = 0;
    if (i < symbols) {
      const std::size_t index = ALPHABET.find(text[i]);
      if (index == std::string_view::npos) {
        return std::nullopt;
      }
      sextet = static_cast<std::uint32_t>(index);
    }
    group = (group << 6U) | sextet;
    if (i % 4 == 3) {
      out.push_back(static_cast<std::uint8_t>(group >> 16U));
      out.push_back(static_cast<std::uint8_t>(group >> 8U));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
    }
  }
  out.resize(out.size() - padding);
  return out;
}

}  // namespace text_export_spike::test_support
