#pragma once

// What the fuzz harnesses share: a broken promise aborts with a message (libFuzzer ignores return
// values, so a harness that only returned would never report anything), and a refusal's line is
// looked up to check that its column lies on it.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz_check {

[[noreturn]] inline void fail(const char* harness, const char* broken) {
  std::fprintf(stderr, "%s: %s\n", harness, broken);
  std::abort();
}

/// The bytes of line `line` (counted from 1) without its line feed; empty past the last line.
[[nodiscard]] inline std::string_view line_of(std::string_view document, std::size_t line) {
  std::size_t start = 0;
  for (std::size_t i = 1; i < line; ++i) {
    const std::size_t newline = document.find('\n', start);
    if (newline == std::string_view::npos) {
      return {};
    }
    start = newline + 1;
  }
  return document.substr(start, document.find('\n', start) - start);
}

}  // namespace fuzz_check
