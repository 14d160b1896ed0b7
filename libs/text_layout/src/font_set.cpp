/*
 * Checks that bytes hold a usable font face before a FontData is made from them, and keeps fonts
 * by name along with an ordered name list for each family. The check opens a FreeType library of
 * its own and closes it before returning, so no FreeType handle outlives the call.
 */
#include <text_layout/font_set.hpp>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <optional>
#include <utility>

namespace text_layout {

namespace {

constexpr const char* NOT_A_FONT = "the bytes are not a font file";
constexpr const char* FACE_INDEX_OUT_OF_RANGE = "the font file has no face at that index";
constexpr const char* NOT_SCALABLE = "the face has no scalable outlines";

}  // namespace

std::variant<FontData, FontError> FontData::from_bytes(std::span<const std::uint8_t> bytes,
                                                       std::uint32_t face_index) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    return FontError{NOT_A_FONT, std::nullopt};
  }
  // Index -1 asks FreeType only how many faces the file holds.
  FT_Face probe = nullptr;
  // Holds the reason for the step being tried and changes as the checks get further.
  const char* error = NOT_A_FONT;
  bool usable = false;
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), -1, &probe) ==
      0) {
    const FT_Long faces = probe->num_faces;
    FT_Done_Face(probe);
    probe = nullptr;
    // Indices count from zero, so a file with one face accepts only 0.
    if (face_index >= static_cast<std::uint64_t>(faces)) {
      error = FACE_INDEX_OUT_OF_RANGE;
    } else if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                                  static_cast<FT_Long>(face_index), &probe) == 0) {
      usable = FT_IS_SCALABLE(probe);
      // Read only if `usable` came out false.
      error = NOT_SCALABLE;
      FT_Done_Face(probe);
    }
  }
  FT_Done_FreeType(library);
  if (!usable) {
    return FontError{error, std::nullopt};
  }
  return FontData(bytes, face_index);
}

void FontSet::register_font(std::string name, FontData data) {
  // Registering a name again replaces its earlier font.
  fonts_.insert_or_assign(std::move(name), data);
}

// Names are not checked here; Engine::create does that.
void FontSet::bind_family(FontFamily family, std::vector<std::string> names) {
  (family == FontFamily::Proportional ? proportional_ : monospace_) = std::move(names);
}

const std::vector<std::string>& FontSet::family(FontFamily family) const {
  return family == FontFamily::Proportional ? proportional_ : monospace_;
}

}  // namespace text_layout
