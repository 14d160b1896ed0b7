#pragma once

// Large documents are generated from small pieces, in tests and benchmarks alike.

#include <cstddef>
#include <string>

namespace svg_reader::testing {

/// `text` written `count` times over.
inline std::string repeated(const std::string& text, std::size_t count) {
  std::string out;
  out.reserve(text.size() * count);
  for (std::size_t i = 0; i < count; ++i) {
    out += text;
  }
  return out;
}

}  // namespace svg_reader::testing
