#include <text_layout/utf8.hpp>

#include <cstddef>
#include <cstdint>

#include "utf8_offsets.hpp"

namespace text_layout {
namespace {

struct Decoded {
  char32_t value = 0;
  std::size_t length = 0;  // 0: no well-formed sequence starts here
};

// Well-formed sequences as Unicode's table 3-7 lists them.
Decoded decode_one(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    return {lead, 1};
  }
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0FU;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07U;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {};
  }
  if (bytes.size() - at < length) {
    return {};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(i);
    const std::uint8_t lowest = i == 1 ? low : 0x80;
    const std::uint8_t highest = i == 1 ? high : 0xBF;
    if (next < lowest || next > highest) {
      return {};
    }
    value = (value << 6U) | (next & 0x3FU);
  }
  return {value, length};
}

}  // namespace

namespace detail {

std::vector<char32_t> decode_utf8_with_offsets(std::string_view bytes,
                                               std::vector<std::size_t>& offsets) {
  std::vector<char32_t> out;
  out.reserve(bytes.size());
  offsets.clear();
  offsets.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Decoded one = decode_one(bytes, at);
    offsets.push_back(at);
    out.push_back(one.length == 0 ? REPLACEMENT_CHARACTER : one.value);
    at += one.length == 0 ? 1 : one.length;
  }
  return out;
}

}  // namespace detail

std::vector<char32_t> decode_utf8(std::string_view bytes) {
  std::vector<std::size_t> offsets;
  return detail::decode_utf8_with_offsets(bytes, offsets);
}

void append_utf8(std::string& out, char32_t c) {
  if (!is_scalar_value(c)) {
    c = REPLACEMENT_CHARACTER;
  }
  const auto put = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0U | (c >> 6U));
    put(0x80U | (c & 0x3FU));
  } else if (c < 0x10000) {
    put(0xE0U | (c >> 12U));
    put(0x80U | ((c >> 6U) & 0x3FU));
    put(0x80U | (c & 0x3FU));
  } else {
    put(0xF0U | (c >> 18U));
    put(0x80U | ((c >> 12U) & 0x3FU));
    put(0x80U | ((c >> 6U) & 0x3FU));
    put(0x80U | (c & 0x3FU));
  }
}

}  // namespace text_layout
