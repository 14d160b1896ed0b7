// The coder is our own: no packaged library does this well here. Among the installed ones only
// the crypto library codes base64, its streaming API breaks lines, and pulling it in for a table
// and a loop would be a heavy dependency for the font's data URL.
#include <text_export_spike/base64.hpp>

#include <array>
#include <cstddef>
#include <string_view>

namespace text_export_spike {
namespace {

// RFC 4648 section 4, table 1: the standard alphabet.
constexpr std::string_view ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char PAD = '=';

constexpr char sextet(std::uint32_t group, int shift) {
  return ALPHABET[(group >> shift) & 0x3FU];
}

constexpr std::uint8_t NOT_IN_ALPHABET = 0xFF;

// The value of every byte as a symbol of the alphabet, NOT_IN_ALPHABET for the others.
constexpr std::array<std::uint8_t, 256> symbol_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(NOT_IN_ALPHABET);
  for (std::size_t i = 0; i < ALPHABET.size(); ++i) {
    values[static_cast<unsigned char>(ALPHABET[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}
constexpr std::array<std::uint8_t, 256> SYMBOL_VALUES = symbol_values();

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out(base64_encoded_size(bytes.size()), PAD);
  char* at = out.data();
  const std::size_t whole_groups_end = bytes.size() - bytes.size() % 3;
  for (std::size_t i = 0; i < whole_groups_end; i += 3) {
    const std::uint32_t group =
        (std::uint32_t{bytes[i]} << 16U) | (std::uint32_t{bytes[i + 1]} << 8U) | bytes[i + 2];
    *at++ = sextet(group, 18);
    *at++ = sextet(group, 12);
    *at++ = sextet(group, 6);
    *at++ = sextet(group, 0);
  }
  // One or two bytes left: two or three characters, the rest of the quantum stays "=".
  const std::size_t rest = bytes.size() - whole_groups_end;
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{bytes[whole_groups_end]} << 16U;
    if (rest == 2) {
      group |= std::uint32_t{bytes[whole_groups_end + 1]} << 8U;
    }
    *at++ = sextet(group, 18);
    *at++ = sextet(group, 12);
    if (rest == 2) {
      *at = sextet(group, 6);
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == PAD) {
    ++padding;
  }
  const std::size_t symbols = text.size() - padding;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t value = 0;
    if (i < symbols) {
      value = SYMBOL_VALUES[static_cast<unsigned char>(text[i])];
      if (value == NOT_IN_ALPHABET) {
        return std::nullopt;
      }
    }
    group = (group << 6U) | value;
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

}  // namespace text_export_spike
