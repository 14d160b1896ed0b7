#pragma once

// An axis-aligned rectangle given by two corners. Nothing requires `min` to lie below `max`; the
// reader keeps the corners as written, {"min": .., "max": ..} or [min, max].

#include <json_reader/decode.hpp>
#include <korvane_geom/pos2.hpp>

namespace korvane_geom {

struct Rect {
  Pos2 min;
  Pos2 max;

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace korvane_geom

namespace json_reader {
template <>
struct Decoder<korvane_geom::Rect> {
  [[nodiscard]] static bool read(Reader& reader, korvane_geom::Rect& out);
};
}  // namespace json_reader
