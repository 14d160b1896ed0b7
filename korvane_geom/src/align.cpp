/*
 * Reads an alignment by matching its name against a table of variants without content.
 */
#include <korvane_geom/align.hpp>

#include <array>

namespace json_reader {

bool Decoder<korvane_geom::Align>::read(Reader& reader, korvane_geom::Align& out) {
  using enum VariantKind;
  // Row order must match the enum's values: index 1 is Center.
  static constexpr std::array<Variant, 3> variants{{
      {"Min", Unit},
      {"Center", Unit},
      {"Max", Unit},
  }};
  return read_variant(reader, variants, [&](std::size_t index) {
    out = static_cast<korvane_geom::Align>(index);
    return true;
  });
}

}  // namespace json_reader
