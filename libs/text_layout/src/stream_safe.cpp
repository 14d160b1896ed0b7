/*
 * Counts consecutive non-starters and asks for a cut when one exceeds the limit.
 */
#include "stream_safe.hpp"

#include <unicode/uchar.h>

namespace text_layout::detail {

bool StreamSafeCuts::cut_before(char32_t c) {
  if (u_getCombiningClass(static_cast<UChar32>(c)) == 0) {
    in_a_row_ = 0;
    return false;
  }
  if (++in_a_row_ > MAX_NON_STARTERS) {
    // The character itself opens the new piece.
    in_a_row_ = 1;
    return true;
  }
  return false;
}

}  // namespace text_layout::detail
