#include <text_export_spike/font_coverage.hpp>

#include <hb.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <korvane_paint/font.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike {
namespace {

// The font's character map, read once: the font never changes, and a sorted copy can be
// searched from every worker thread at once.
std::vector<char32_t> read_character_map() {
  const std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)> blob(
      hb_blob_create(reinterpret_cast<const char*>(korvane_paint::ROBOTO.data()),
                     static_cast<unsigned int>(korvane_paint::ROBOTO.size()),
                     HB_MEMORY_MODE_READONLY, nullptr, nullptr),
      &hb_blob_destroy);
  const std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)> face(hb_face_create(blob.get(), 0),
                                                                    &hb_face_destroy);
  const std::unique_ptr<hb_set_t, decltype(&hb_set_destroy)> set(hb_set_create(), &hb_set_destroy);
  hb_face_collect_unicodes(face.get(), set.get());
  std::vector<char32_t> characters;
  characters.reserve(hb_set_get_population(set.get()));
  hb_codepoint_t c = HB_SET_VALUE_INVALID;
  while (hb_set_next(set.get(), &c)) {
    characters.push_back(static_cast<char32_t>(c));
  }
  return characters;
}

const std::vector<char32_t>& character_map() {
  static const std::vector<char32_t> characters = read_character_map();
  return characters;
}

bool in_character_map(char32_t c) {
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0) {
    return true;
  }
  const std::vector<char32_t>& characters = character_map();
  return std::binary_search(characters.begin(), characters.end(), c);
}

}  // namespace

bool embedded_font_covers(char32_t c) {
  if (in_character_map(c)) {
    return true;
  }
  // Shapers draw a precomposed letter that the font lacks from the parts of its canonical
  // decomposition, one level at a time: U+01D8 as U+00FC and an acute, even though the font has
  // no combining diaeresis for the full decomposition.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString parts;
  if (U_FAILURE(status) || !nfd->getRawDecomposition(static_cast<UChar32>(c), parts)) {
    return false;
  }
  for (int32_t i = 0; i < parts.length(); i = parts.moveIndex32(i, 1)) {
    // Every part is shorter in decomposition than the whole, so this ends.
    if (!embedded_font_covers(static_cast<char32_t>(parts.char32At(i)))) {
      return false;
    }
  }
  return true;
}

std::u32string characters_missing_from_font(std::string_view text) {
  std::u32string missing;
  for (const char32_t c : utf8::decode_all(text)) {
    if (!embedded_font_covers(c)) {
      missing += c;
    }
  }
  return missing;
}

}  // namespace text_export_spike
