#include <korvane_doc/hash.hpp>

namespace korvane_doc {
namespace {

constexpr int hex_value(unsigned char c) noexcept {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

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
  for (std::size_t i = 0; i < hex.size(); ++i) {
    const auto c = static_cast<unsigned char>(hex[i]);
    const int value = hex_value(c);
    if (value < 0) {
      return "invalid hex character: " + show_character(c);
    }
    bytes[i / 2] = static_cast<std::uint8_t>(i % 2 == 0 ? value << 4 : bytes[i / 2] | value);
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
  out = std::get<DigestBytes>(digest);
  return true;
}

}  // namespace korvane_doc
