/*
 * Owns the FreeType and HarfBuzz handles and answers questions about glyphs, font metrics and
 * advances. A LoadedFont opens the same bytes in both libraries. Each SizedFont adds its own
 * FreeType size to the shared face, so it has to activate that size before it measures.
 */
#include "fonts.hpp"

#include <cmath>
#include <limits>
#include <new>

#include FT_SIZES_H
#include FT_ADVANCES_H

namespace text_layout::detail {

FreeTypeLibrary::FreeTypeLibrary() {
  if (FT_Init_FreeType(&library_) != 0) {
    throw std::bad_alloc();
  }
}

FreeTypeLibrary::~FreeTypeLibrary() {
  FT_Done_FreeType(library_);
}

LoadedFont::LoadedFont(FT_Library library, const FontData& data) {
  const auto bytes = data.bytes();
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                         static_cast<FT_Long>(data.face_index()), &ft_face_) != 0) {
    throw std::bad_alloc();
  }
  // Read-only mode: HarfBuzz borrows the bytes as FreeType does, without a copy.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, data.face_index());
  // Drops only this function's reference; the face keeps its own, as the font does with the face
  // below.
  hb_blob_destroy(blob);
  hb_font_ = hb_font_create(face);
  hb_face_destroy(face);
  // The descender is negative below the baseline: height 1200, ascender 800 and descender -200
  // leave a line gap of 200.
  metrics_ = FontUnitsMetrics{
      .units_per_em = static_cast<double>(ft_face_->units_per_EM),
      .ascender = static_cast<double>(ft_face_->ascender),
      .descender = static_cast<double>(ft_face_->descender),
      .line_gap = static_cast<double>(ft_face_->height - ft_face_->ascender + ft_face_->descender),
  };
}

LoadedFont::~LoadedFont() {
  hb_font_destroy(hb_font_);
  FT_Done_Face(ft_face_);
}

bool LoadedFont::has_glyph(char32_t c) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(hb_font_, c, &glyph) != 0;
}

SizedFont::SizedFont(const LoadedFont& font, std::int64_t pixels_26_6, bool hinting)
    : face_(font.ft_face()),
      load_flags_(hinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING),
      advances_(static_cast<std::size_t>(face_->num_glyphs),
                std::numeric_limits<double>::quiet_NaN()) {
  // FT_Set_Char_Size changes the active size, so the new one is activated first. At 72 dpi a point
  // equals a pixel, which lets the 26.6 pixel count pass as points.
  if (FT_New_Size(face_, &size_) != 0 || FT_Activate_Size(size_) != 0 ||
      FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(pixels_26_6), 72, 72) != 0) {
    throw std::bad_alloc();
  }
}

SizedFont::~SizedFont() {
  FT_Done_Size(size_);
}

double SizedFont::advance(std::uint32_t glyph) {
  if (glyph >= advances_.size()) {
    return 0.0;
  }
  double& cached = advances_[glyph];
  // NaN marks an advance not yet read. A failed read is stored as 0 and not tried again.
  if (std::isnan(cached)) {
    FT_Fixed advance = 0;  // 16.16 pixels
    // Another SizedFont on this face may have activated its own size since the last call.
    if (FT_Activate_Size(size_) != 0 || FT_Get_Advance(face_, glyph, load_flags_, &advance) != 0) {
      advance = 0;
    }
    cached = static_cast<double>(advance) / 65536.0;
  }
  return cached;
}

}  // namespace text_layout::detail
