/*
 * Reads both corners through `read_fields`; member pointers and key names correspond by position.
 */
#include <korvane_geom/rect.hpp>

namespace json_reader {

bool Decoder<korvane_geom::Rect>::read(Reader& reader, korvane_geom::Rect& out) {
  using korvane_geom::Rect;
  return read_fields<&Rect::min, &Rect::max>(reader, out, "struct Rect", {"min", "max"});
}

}  // namespace json_reader
