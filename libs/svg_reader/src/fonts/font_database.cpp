/*
 * Loads font bytes through HarfBuzz and answers which face suits a style query or has a glyph for
 * a character. Each usable face adds one entry to infos_ and one to faces_ at the same index, and
 * that index is what the lookups return. Style matching reads only the infos, filled once at load
 * time, while the glyph search asks the loaded faces themselves.
 */
#include <svg_reader/font_database.hpp>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fonts/font_matching.hpp"
#include "fonts/loaded_face.hpp"

namespace svg_reader {
namespace {

// HarfBuzz passes back the user data given to hb_blob_create, so that must be the heap vector
// itself and not its data pointer.
void destroy_bytes(void* bytes) {
  delete static_cast<std::vector<std::uint8_t>*>(bytes);
}

void add_names(hb_face_t* face, hb_ot_name_id_t wanted, std::vector<std::string>& names) {
  unsigned count = 0;
  const hb_ot_name_entry_t* entries = hb_ot_name_list_names(face, &count);
  for (unsigned i = 0; i < count; ++i) {
    if (entries[i].name_id != wanted) {
      continue;
    }
    // With no buffer this call only reports the length, without the terminator. The second call
    // sets size to the bytes written, again without it, so the resize cuts the NUL off.
    const unsigned length =
        hb_ot_name_get_utf8(face, wanted, entries[i].language, nullptr, nullptr);
    unsigned size = length + 1;  // HarfBuzz always writes a terminating NUL
    std::string name(size, '\0');
    hb_ot_name_get_utf8(face, wanted, entries[i].language, &size, name.data());
    name.resize(size);
    // Fonts repeat a family name for several languages, so a name is kept once, at its first
    // place.
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(std::move(name));
    }
  }
}

/// A big-endian 16-bit field of a font table, or nothing when the table is too short.
std::optional<unsigned> table_u16(hb_face_t* face, hb_tag_t tag, unsigned offset) {
  // This takes a reference that must be given back on every path. A missing table comes as an
  // empty blob, whose length of 0 fails the check below.
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::optional<unsigned> value;
  if (data != nullptr && offset + 2 <= length) {
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended where char
    // is signed. Bytes 0x01 0x90 give 400.
    value = (static_cast<unsigned>(static_cast<unsigned char>(data[offset])) << 8U) |
            static_cast<unsigned char>(data[offset + 1]);
  }
  hb_blob_destroy(blob);
  return value;
}

// OpenType OS/2 usWeightClass (offset 4), usWidthClass (6) and fsSelection (62), whose
// width classes 1 to 9 are CSS font-stretch's; without OS/2, the bold and italic bits of the
// head table's macStyle (44).
FaceInfo read_face_info(hb_face_t* face) {
  FaceInfo info;
  // Both kinds of family name go into one list, so a query finds the face by either.
  add_names(face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY, info.families);
  add_names(face, HB_OT_NAME_ID_FONT_FAMILY, info.families);
  constexpr hb_tag_t kOs2 = HB_TAG('O', 'S', '/', '2');
  // A value out of range is ignored and leaves the default of FaceInfo in place.
  if (const auto weight = table_u16(face, kOs2, 4); weight && *weight >= 1 && *weight <= 1000) {
    info.weight = static_cast<int>(*weight);
  }
  if (const auto width = table_u16(face, kOs2, 6); width && *width >= 1 && *width <= 9) {
    info.stretch = static_cast<int>(*width);
  }
  if (const auto selection = table_u16(face, kOs2, 62)) {
    if ((*selection & 0x1U) != 0) {
      info.style = FontStyle::Italic;
    } else if ((*selection & 0x200U) != 0) {
      info.style = FontStyle::Oblique;
    }
  } else if (const auto mac_style = table_u16(face, HB_TAG('h', 'e', 'a', 'd'), 44)) {
    info.weight = (*mac_style & 0x1U) != 0 ? 700 : 400;
    info.style = (*mac_style & 0x2U) != 0 ? FontStyle::Italic : FontStyle::Normal;
  }
  return info;
}

}  // namespace

// Takes over the caller's reference to the face; the font takes one of its own. A new HarfBuzz
// font is scaled to the units per em, so its advances come out in font units.
LoadedFace::LoadedFace(hb_face_t* hb_face)
    : face(hb_face), font(hb_font_create(hb_face)), units_per_em(hb_face_get_upem(hb_face)) {
  hb_face_make_immutable(face);
  hb_font_make_immutable(font);
}

LoadedFace::~LoadedFace() {
  hb_font_destroy(font);
  hb_face_destroy(face);
}

bool LoadedFace::has_glyph(char32_t code_point) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(font, code_point, &glyph) != 0;
}

void FontDatabase::load_font_data(std::vector<std::uint8_t> data) {
  if (data.empty() || data.size() > std::numeric_limits<unsigned>::max()) {
    return;  // HarfBuzz counts blob sizes in unsigned int
  }
  // On the heap the bytes outlive this call, as the blob and its faces go on reading them without
  // a copy.
  auto* owned = new std::vector<std::uint8_t>(std::move(data));
  // The blob owns the bytes from here on and frees them when its last face is gone.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(owned->data()),
                                   static_cast<unsigned>(owned->size()), HB_MEMORY_MODE_READONLY,
                                   owned, destroy_bytes);
  const unsigned count = hb_face_count(blob);
  for (unsigned index = 0; index < count; ++index) {
    hb_face_t* face = hb_face_create(blob, index);
    // HarfBuzz gives an empty face instead of an error for data it can't read. Such a face gets no
    // entry, so an index in the database can differ from the one in the file.
    if (hb_face_get_glyph_count(face) == 0) {
      hb_face_destroy(face);
      continue;
    }
    auto loaded = std::make_shared<const LoadedFace>(face);
    infos_.push_back(read_face_info(loaded->face));
    faces_.push_back(std::move(loaded));
  }
  // Gives up only this function's reference, since each kept face holds its own. If no face was
  // kept, the bytes are freed here.
  hb_blob_destroy(blob);
}

// The index is not checked, so it must be one that match or face_with_glyph returned.
const FaceInfo& FontDatabase::info(std::size_t face) const {
  return infos_[face];
}

std::optional<std::size_t> FontDatabase::match(const FontQuery& query) const {
  return match_face(infos_, query);
}

std::optional<std::size_t> FontDatabase::face_with_glyph(char32_t code_point) const {
  // Faces are tried in the order they were loaded, so among several with the glyph the earliest
  // wins.
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    if (faces_[i]->has_glyph(code_point)) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace svg_reader
