#pragma once
// A bound on the runs of combining marks handed to HarfBuzz, whose work on one run grows with the
// square of its length (it looks back over every mark for the base of each). UAX #15 §13
// Stream-Safe Text Format puts a COMBINING GRAPHEME JOINER after every 30 non-starters in a row;
// HarfBuzz skips that joiner when it looks for a base, so the equivalent used here is to shape the
// text in pieces cut at the same places. Text without such a run is one piece, shaped as before.

#include <cstddef>
#include <span>
#include <vector>

#include "text/collect.hpp"

namespace svg_reader {

inline constexpr std::size_t MAX_NON_STARTERS = 30;

/// Where the pieces of characters [first, end) begin: `first`, then each character that would
/// follow a joiner (the 31st, 61st, ... non-starter in a row).
[[nodiscard]] std::vector<std::size_t> stream_safe_pieces(std::span<const TextChar> chars,
                                                          std::size_t first, std::size_t end);

}  // namespace svg_reader
