/*
 * Validates, decodes, counts and appends UTF-8 on top of the header's inline decoder and encoder.
 * One scan finds the first fault, and is_valid compares its offset with the size.
 */
#include <utf8/utf8.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace utf8 {

void append(std::string& out, char32_t c) {
  char bytes[MAX_SEQUENCE_LENGTH];
  out.append(bytes, encode(c, bytes));
}

std::size_t valid_prefix_length(std::string_view bytes) noexcept {
  const char* const begin = bytes.data();
  const char* p = begin;
  const char* const end = p + bytes.size();
  while (p < end) {
    // Most texts checked whole (draw lists, documents) are mostly ASCII: eight bytes at a time
    // while none has its high bit set.
    while (end - p >= 8) {
      // Copied with memcpy because p may be unaligned. The mask holds the top bit of all eight
      // bytes, so byte order does not matter.
      std::uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080U) != 0) {
        break;
      }
      p += sizeof word;
    }
    if (p == end) {
      break;
    }
    const std::size_t length = decode(p, end).length;
    if (length == 0) {
      break;
    }
    p += length;
  }
  return static_cast<std::size_t>(p - begin);
}

bool is_valid(std::string_view bytes) noexcept {
  return valid_prefix_length(bytes) == bytes.size();
}

std::vector<char32_t> decode_all(std::string_view bytes) {
  std::vector<char32_t> out;
  // Each step consumes at least one byte, so the result never outgrows this reservation.
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    out.push_back(next(bytes, at));
  }
  return out;
}

std::size_t count_characters(std::string_view text) noexcept {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    return !is_continuation(static_cast<unsigned char>(byte));
  }));
}

}  // namespace utf8
