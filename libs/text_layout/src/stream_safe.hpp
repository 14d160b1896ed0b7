#pragma once
// A bound on the runs of combining marks handed to HarfBuzz, whose work on one run grows with the
// square of its length (it looks back over every mark for the base of each). UAX #15 §13
// Stream-Safe Text Format puts a COMBINING GRAPHEME JOINER after every 30 non-starters in a row;
// HarfBuzz skips that joiner when it looks for a base, so the equivalent used here is to end the
// shaping run at the same places. Text without such a run of marks is not cut.

#include <cstddef>

namespace text_layout::detail {

inline constexpr std::size_t MAX_NON_STARTERS = 30;

/// Fed the characters of a text in order, says where a stream-safe piece must begin.
class StreamSafeCuts {
 public:
  /// Whether `c` would follow a joiner: the 31st, 61st, ... non-starter in a row.
  [[nodiscard]] bool cut_before(char32_t c);

 private:
  std::size_t in_a_row_ = 0;
};

}  // namespace text_layout::detail
