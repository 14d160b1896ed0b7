#include <utf8/utf8.hpp>

#include <algorithm>

namespace utf8 {

void append(std::string& out, char32_t c) {
  char bytes[MAX_SEQUENCE_LENGTH];
  out.append(bytes, encode(c, bytes));
}

bool is_valid(std::string_view bytes) noexcept {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const std::size_t length = decode(p, end).length;
    if (length == 0) {
      return false;
    }
    p += length;
  }
  return true;
}

std::size_t count_characters(std::string_view text) noexcept {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    return !is_continuation(static_cast<unsigned char>(byte));
  }));
}

}  // namespace utf8
