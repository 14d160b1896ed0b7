/*
 * Finds the first well-formed numeric character reference in a text whose number XML does not
 * allow as a character. The search jumps from "&" to "&" and parses the digits after each "&#";
 * named and malformed references are passed over, not reported.
 */
#include "document/character_reference.hpp"

#include <cstdint>
#include <cstring>

#include <svg_reader/xml_character.hpp>
#include <utf8/utf8.hpp>

namespace svg_reader {
namespace {

constexpr std::uint32_t BEYOND_UNICODE = utf8::MAX_SCALAR + 1;

[[nodiscard]] int digit_value(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (hexadecimal && c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (hexadecimal && c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// The code point of the well-formed reference at `at` (just after "&#"), saturated at
// BEYOND_UNICODE so that any number of digits stays defined.
[[nodiscard]] std::optional<std::uint32_t> reference_value(std::string_view text, std::size_t at) {
  // Only a lower-case "x" marks hexadecimal, as in XML: "&#X41;" is read as decimal, has no digit
  // and yields nothing.
  const bool hexadecimal = at < text.size() && text[at] == 'x';
  const std::uint32_t base = hexadecimal ? 16 : 10;
  std::size_t i = hexadecimal ? at + 1 : at;
  const std::size_t first_digit = i;
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = digit_value(text[i], hexadecimal);
    if (digit < 0) {
      break;
    }
    value = value * base + static_cast<std::uint32_t>(digit);
    // Clamping at every digit keeps the next multiplication within 32 bits, so a long number
    // cannot wrap round to a valid character.
    if (value > BEYOND_UNICODE) {
      value = BEYOND_UNICODE;
    }
  }
  if (i == first_digit || i == text.size() || text[i] != ';') {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::size_t> first_invalid_character_reference(std::string_view text) {
  std::size_t from = 0;
  while (from < text.size()) {
    const void* found = std::memchr(text.data() + from, '&', text.size() - from);
    if (found == nullptr) {
      return std::nullopt;
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (at + 1 < text.size() && text[at + 1] == '#') {
      const auto value = reference_value(text, at + 2);
      if (value && !is_xml_character(*value)) {
        return at;
      }
    }
    // Resuming just after this "&" lets "&#&#0;" still report the reference at offset 2.
    from = at + 1;
  }
  return std::nullopt;
}

}  // namespace svg_reader
