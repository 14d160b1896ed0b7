#pragma once

// Where along one axis a text sits in its box. Read from JSON as the variant's name ("Center")
// or as the name keyed to null ({"Center": null}).

#include <cstdint>

#include <json_reader/decode.hpp>

namespace korvane_geom {

enum class Align : std::uint8_t { Min = 0, Center = 1, Max = 2 };

}  // namespace korvane_geom

namespace json_reader {
template <>
struct Decoder<korvane_geom::Align> {
  [[nodiscard]] static bool read(Reader& reader, korvane_geom::Align& out);
};
}  // namespace json_reader
