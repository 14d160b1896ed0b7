/*
 * Decodes UTF-8 from front to back, noting each character's byte position before decoding moves it
 * on, so characters and offsets pair up index by index.
 */
#include "utf8_offsets.hpp"

#include <cstddef>

#include <utf8/utf8.hpp>

namespace text_layout::detail {

std::vector<char32_t> decode_utf8_with_offsets(std::string_view bytes,
                                               std::vector<std::size_t>& offsets) {
  std::vector<char32_t> out;
  out.reserve(bytes.size());
  offsets.clear();
  offsets.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    offsets.push_back(at);
    out.push_back(utf8::next(bytes, at));
  }
  return out;
}

}  // namespace text_layout::detail
