#pragma once

// A point of the product's canvas. A plain value; it reads itself from JSON as {"x": .., "y": ..}
// or [x, y], each coordinate any JSON number, converted to the nearest 32-bit float.

#include <json_reader/decode.hpp>

namespace korvane_geom {

struct Pos2 {
  float x = 0.0F;
  float y = 0.0F;

  friend bool operator==(const Pos2&, const Pos2&) = default;
};

}  // namespace korvane_geom

namespace json_reader {
template <>
struct Decoder<korvane_geom::Pos2> {
  [[nodiscard]] static bool read(Reader& reader, korvane_geom::Pos2& out);
};
}  // namespace json_reader
