/*
 * Reads a point through `read_fields`; member pointers and key names correspond by position.
 */
#include <korvane_geom/pos2.hpp>

namespace json_reader {

bool Decoder<korvane_geom::Pos2>::read(Reader& reader, korvane_geom::Pos2& out) {
  using korvane_geom::Pos2;
  return read_fields<&Pos2::x, &Pos2::y>(reader, out, "struct Pos2", {"x", "y"});
}

}  // namespace json_reader
