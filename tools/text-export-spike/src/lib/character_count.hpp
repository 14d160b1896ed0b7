#pragma once

#include <cstddef>
#include <string_view>

namespace text_export_spike {

// Characters (Unicode scalar values) of UTF-8 text, counted by their lead bytes: every byte that
// is not a continuation byte (10xxxxxx) starts one. Never reads past the text, whatever bytes it
// holds.
[[nodiscard]] inline std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) {
    if ((static_cast<unsigned char>(byte) & 0xC0U) != 0x80U) {
      ++count;
    }
  }
  return count;
}

}  // namespace text_export_spike
