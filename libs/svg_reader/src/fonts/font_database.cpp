#include <svg_reader/font_database.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

#include "fonts/loaded_face.hpp"

namespace svg_reader {
namespace {

void destroy_bytes(void* bytes) {
  delete static_cast<std::vector<std::uint8_t>*>(bytes);
}

bool equal_ignoring_ascii_case(std::string_view left, std::string_view right) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [&](char l, char r) { return lower(l) == lower(r); });
}

void add_names(hb_face_t* face, hb_ot_name_id_t wanted, std::vector<std::string>& names) {
  unsigned count = 0;
  const hb_ot_name_entry_t* entries = hb_ot_name_list_names(face, &count);
  for (unsigned i = 0; i < count; ++i) {
    if (entries[i].name_id != wanted) {
      continue;
    }
    const unsigned length =
        hb_ot_name_get_utf8(face, wanted, entries[i].language, nullptr, nullptr);
    unsigned size = length + 1;  // HarfBuzz always writes a terminating NUL
    std::string name(size, '\0');
    hb_ot_name_get_utf8(face, wanted, entries[i].language, &size, name.data());
    name.resize(size);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(std::move(name));
    }
  }
}

/// CSS font-stretch keyword number (1 to 9) nearest to an OS/2 width given as a percentage.
int stretch_from_width(float percent) {
  static constexpr std::array<float, 9> kPercents{50.0F,  62.5F,  75.0F,  87.5F, 100.0F,
                                                  112.5F, 125.0F, 150.0F, 200.0F};
  int best = 5;
  float best_distance = 1e30F;
  for (std::size_t i = 0; i < kPercents.size(); ++i) {
    const float distance = std::fabs(kPercents[i] - percent);
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int>(i) + 1;
    }
  }
  return best;
}

FaceInfo read_face_info(hb_face_t* face, hb_font_t* font) {
  FaceInfo info;
  add_names(face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY, info.families);
  add_names(face, HB_OT_NAME_ID_FONT_FAMILY, info.families);
  const float weight = hb_style_get_value(font, HB_STYLE_TAG_WEIGHT);
  info.weight = std::isfinite(weight) ? static_cast<int>(std::clamp(weight, 1.0F, 1000.0F)) : 400;
  info.stretch = stretch_from_width(hb_style_get_value(font, HB_STYLE_TAG_WIDTH));
  if (hb_style_get_value(font, HB_STYLE_TAG_ITALIC) > 0.5F) {
    info.style = FontStyle::Italic;
  } else if (hb_style_get_value(font, HB_STYLE_TAG_SLANT_ANGLE) != 0.0F) {
    info.style = FontStyle::Oblique;
  }
  return info;
}

// Each key orders the faces as one step of CSS Fonts 3 §5.2 step 4 prefers them; comparing the
// three keys lexicographically narrows by stretch, then style, then weight.
std::pair<int, int> stretch_key(int wanted, int have) {
  if (have == wanted) {
    return {0, 0};
  }
  const bool narrower = have < wanted;
  const bool preferred = wanted <= 5 ? narrower : !narrower;
  return {preferred ? 1 : 2, std::abs(have - wanted)};
}

int style_key(FontStyle wanted, FontStyle have) {
  static constexpr std::array<std::array<FontStyle, 3>, 3> kOrder{{
      {FontStyle::Normal, FontStyle::Oblique, FontStyle::Italic},
      {FontStyle::Italic, FontStyle::Oblique, FontStyle::Normal},
      {FontStyle::Oblique, FontStyle::Italic, FontStyle::Normal},
  }};
  const auto& order = kOrder[static_cast<std::size_t>(wanted)];
  return static_cast<int>(std::find(order.begin(), order.end(), have) - order.begin());
}

std::pair<int, int> weight_key(int wanted, int have) {
  if (wanted >= 400 && wanted <= 500) {
    if (have >= wanted && have <= 500) {
      return {0, have - wanted};
    }
    return have < wanted ? std::pair{1, wanted - have} : std::pair{2, have - wanted};
  }
  const bool lighter_first = wanted < 400;
  const bool on_preferred_side = lighter_first ? have <= wanted : have >= wanted;
  return {on_preferred_side ? 0 : 1, std::abs(have - wanted)};
}

}  // namespace

LoadedFace::LoadedFace(hb_face_t* hb_face, FaceInfo face_info)
    : face(hb_face),
      font(hb_font_create(hb_face)),
      units_per_em(hb_face_get_upem(hb_face)),
      info(std::move(face_info)) {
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
  if (data.empty()) {
    return;
  }
  auto* owned = new std::vector<std::uint8_t>(std::move(data));
  // The blob owns the bytes from here on and frees them when its last face is gone.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(owned->data()),
                                   static_cast<unsigned>(owned->size()), HB_MEMORY_MODE_READONLY,
                                   owned, destroy_bytes);
  const unsigned count = hb_face_count(blob);
  for (unsigned index = 0; index < count; ++index) {
    hb_face_t* face = hb_face_create(blob, index);
    if (hb_face_get_glyph_count(face) == 0) {
      hb_face_destroy(face);
      continue;
    }
    hb_font_t* probe = hb_font_create(face);
    FaceInfo info = read_face_info(face, probe);
    hb_font_destroy(probe);
    faces_.push_back(std::make_shared<const LoadedFace>(face, std::move(info)));
  }
  hb_blob_destroy(blob);
}

const FaceInfo& FontDatabase::info(std::size_t face) const {
  return faces_[face]->info;
}

std::optional<std::size_t> FontDatabase::match(const FontQuery& query) const {
  std::vector<std::size_t> candidates;
  for (const std::string& family : query.families) {
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      const auto& names = faces_[i]->info.families;
      if (std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return equal_ignoring_ascii_case(name, family);
          })) {
        candidates.push_back(i);
      }
    }
    if (!candidates.empty()) {
      break;
    }
  }
  if (candidates.empty()) {
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      candidates.push_back(i);
    }
  }
  if (candidates.empty()) {
    return std::nullopt;
  }
  const auto key = [&](std::size_t face) {
    const FaceInfo& info = faces_[face]->info;
    return std::tuple{stretch_key(query.stretch, info.stretch), style_key(query.style, info.style),
                      weight_key(query.weight, info.weight)};
  };
  return *std::min_element(
      candidates.begin(), candidates.end(),
      [&](std::size_t left, std::size_t right) { return key(left) < key(right); });
}

std::optional<std::size_t> FontDatabase::face_with_glyph(char32_t code_point) const {
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    if (faces_[i]->has_glyph(code_point)) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace svg_reader
