/*
 * Turns 64 hexadecimal digits into 32 bytes, or into a message saying what is wrong with them. A
 * table built at compile time gives the digit value of a byte; `read_digest` fetches the string
 * from the reader, hands it to `parse_digest`, and passes a message on as the reader's own
 * failure.
 */
#include <korvane_doc/hash.hpp>

namespace korvane_doc {
namespace {

// The value of each hexadecimal digit; 0xFF for every other byte.
constexpr std::array<std::uint8_t, 256> hex_values = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(0xFF);
  for (int i = 0; i < 10; ++i) {
    values['0' + i] = static_cast<std::uint8_t>(i);
  }
  for (int i = 0; i < 6; ++i) {
    values['a' + i] = static_cast<std::uint8_t>(10 + i);
    values['A' + i] = static_cast<std::uint8_t>(10 + i);
  }
  return values;
}();

// The byte as a character literal: 'g', '\'', '\\', '\n', '\u{1}'; or 0xe9 past ASCII.
std::string show_character(unsigned char c) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  if (c >= 0x80) {
    return std::string("0x") + hex_digits[c >> 4] + hex_digits[c & 0xF];
  }
  std::string inner;
  switch (c) {
    case '\'':
      inner = "\\'";
      break;
    case '\\':
      inner = "\\\\";
      break;
    case '\0':
      inner = "\\0";
      break;
    case '\t':
      inner = "\\t";
      break;
    case '\r':
      inner = "\\r";
      break;
    case '\n':
      inner = "\\n";
      break;
    default:
      if (c < 0x20 || c == 0x7F) {
        inner = std::string("\\u{") + (c >= 0x10 ? std::string(1, hex_digits[c >> 4]) : "") +
                hex_digits[c & 0xF] + "}";
      } else {
        inner = std::string(1, static_cast<char>(c));
      }
  }
  return "'" + inner + "'";
}

}  // namespace

std::variant<DigestBytes, std::string> parse_digest(std::string_view hex) {
  DigestBytes bytes{};
  if (hex.size() != 2 * bytes.size()) {
    return "expected 64 hex bytes, received " + std::to_string(hex.size());
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto high = static_cast<unsigned char>(hex[2 * i]);
    const auto low = static_cast<unsigned char>(hex[2 * i + 1]);
    // Digit values stay at or below 0x0F, so the OR reaches 0xFF just when a byte is no digit: 'f'
    // with '0' gives 0x0F, 'f' with 'g' gives 0xFF.
    if ((hex_values[high] | hex_values[low]) == 0xFF) {
      // When both bytes are bad, the earlier one is reported.
      const unsigned char bad = hex_values[high] == 0xFF ? high : low;
      return "invalid hex character: " + show_character(bad);
    }
    // '3' and 'a' make 3 << 4 | 10 = 0x3A.
    bytes[i] = static_cast<std::uint8_t>(hex_values[high] << 4 | hex_values[low]);
  }
  return bytes;
}

bool read_digest(json_reader::Reader& reader, DigestBytes& out) {
  if (reader.peek() != json_reader::Token::String) {
    return reader.fail_invalid_type("a string");
  }
  std::string_view hex;
  if (!reader.read_string(hex)) {
    return false;
  }
  auto digest = parse_digest(hex);
  if (auto* message = std::get_if<std::string>(&digest)) {
    return reader.fail(std::move(*message));
  }
  // Written on success alone; a refusal leaves `out` as it was.
  out = std::get<DigestBytes>(digest);
  return true;
}

}  // namespace korvane_doc
