#pragma once

#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <text_layout/font_set.hpp>

namespace text_layout::detail {

/// The FreeType library instance of one engine.
class FreeTypeLibrary {
 public:
  FreeTypeLibrary();
  ~FreeTypeLibrary();
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

  [[nodiscard]] FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
};

/// The hhea line metrics, in font units.
struct FontUnitsMetrics {
  double units_per_em = 1.0;
  double ascender = 0.0;
  double descender = 0.0;  ///< negative below the baseline
  double line_gap = 0.0;
};

/// One registered face, open in FreeType and HarfBuzz over the same borrowed bytes.
class LoadedFont {
 public:
  /// `data` was checked by FontData::from_bytes; a failure now can only be exhausted memory.
  LoadedFont(FT_Library library, const FontData& data);
  ~LoadedFont();
  LoadedFont(const LoadedFont&) = delete;
  LoadedFont& operator=(const LoadedFont&) = delete;

  [[nodiscard]] FT_Face ft_face() const { return ft_face_; }
  /// Set its scale before use: the engine shapes at one size at a time.
  [[nodiscard]] hb_font_t* hb_font() const { return hb_font_; }
  [[nodiscard]] bool has_glyph(char32_t c) const;
  [[nodiscard]] const FontUnitsMetrics& metrics() const { return metrics_; }

 private:
  FT_Face ft_face_ = nullptr;
  hb_font_t* hb_font_ = nullptr;
  FontUnitsMetrics metrics_;
};

/// A font at one pixel size and hinting mode: FreeType's advances, measured once per glyph.
class SizedFont {
 public:
  /// `pixels_26_6` is the pixel size in 1/64 pixel, at least 1.
  SizedFont(const LoadedFont& font, std::int64_t pixels_26_6, bool hinting);
  ~SizedFont();
  SizedFont(const SizedFont&) = delete;
  SizedFont& operator=(const SizedFont&) = delete;

  /// The glyph's advance in pixels; 0 for a glyph id the font lacks.
  [[nodiscard]] double advance(std::uint32_t glyph);

 private:
  FT_Face face_;
  FT_Size size_ = nullptr;
  FT_Int32 load_flags_;
  std::vector<double> advances_;  // NaN: not measured yet
};

}  // namespace text_layout::detail
