#include "text/stream_safe.hpp"

#include <hb.h>

namespace svg_reader {

std::vector<std::size_t> stream_safe_pieces(std::span<const TextChar> chars, std::size_t first,
                                            std::size_t end) {
  std::vector<std::size_t> starts{first};
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  std::size_t in_a_row = 0;
  for (std::size_t i = first; i < end; ++i) {
    // HarfBuzz's own Unicode data gives the canonical combining class that it shapes with.
    if (hb_unicode_combining_class(unicode, chars[i].code_point) ==
        HB_UNICODE_COMBINING_CLASS_NOT_REORDERED) {
      in_a_row = 0;
    } else if (++in_a_row > MAX_NON_STARTERS) {
      starts.push_back(i);
      in_a_row = 1;
    }
  }
  return starts;
}

}  // namespace svg_reader
