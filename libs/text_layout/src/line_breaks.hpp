#pragma once

#include <memory>
#include <span>
#include <vector>

#include <unicode/brkiter.h>

namespace text_layout::detail {

/// UAX #14 line-break opportunities through one reused ICU line break iterator.
class LineBreaks {
 public:
  LineBreaks();

  /// Sets `before[i]` to true where a row may start at character i (0 < i < size); the flags
  /// at 0 and at the end are left false.
  void find(std::span<const char32_t> chars, std::vector<bool>& before);

 private:
  std::unique_ptr<icu::BreakIterator> iterator_;
  std::vector<UChar> utf16_;
  std::vector<std::size_t> char_at_unit_;
};

}  // namespace text_layout::detail
