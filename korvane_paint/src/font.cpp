/*
 * Reads a font and its family from JSON by giving json_reader tables of variant and field names;
 * the family decoder turns the matched index into a FontFamily.
 */
#include <korvane_paint/font.hpp>

#include <array>

namespace json_reader {

bool Decoder<korvane_paint::FontFamily>::read(Reader& reader, korvane_paint::FontFamily& out) {
  using korvane_paint::FontFamily;
  using enum VariantKind;
  // Kept in the order of FontFamily::Kind, because the matched index is cast to it: `Named`, at 2,
  // becomes Kind::Named.
  static constexpr std::array<Variant, 3> variants{{
      {"Proportional", Unit},
      {"Monospace", Unit},
      {"Named", Newtype},
  }};
  return read_variant(reader, variants, [&](std::size_t index) {
    switch (static_cast<FontFamily::Kind>(index)) {
      case FontFamily::Kind::Proportional:
        out = FontFamily::proportional();
        return true;
      case FontFamily::Kind::Monospace:
        out = FontFamily::monospace();
        return true;
      case FontFamily::Kind::Named:
        break;
    }
    // Read aside, so a refused name leaves `out` unchanged.
    std::string name;
    if (!json_reader::read(reader, name)) {
      return false;
    }
    out = FontFamily::named(std::move(name));
    return true;
  });
}

bool Decoder<korvane_paint::Font>::read(Reader& reader, korvane_paint::Font& out) {
  using korvane_paint::Font;
  return read_fields<&Font::size, &Font::family>(reader, out, "struct Font", {"size", "family"});
}

}  // namespace json_reader
