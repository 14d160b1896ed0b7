#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <hb.h>

#include "markup.hpp"

namespace text_export_report {

/// The embedded font's outlines, as SVG path data in font units with y upward flipped to SVG's
/// downward y, so that a glyph is drawn at a pen position with one uniform scale. Remembers every
/// glyph asked for, so that the page can define each outline once and refer to it by id.
class GlyphOutlines {
 public:
  GlyphOutlines();

  /// The glyph that the font maps the character to; 0, the missing-glyph box, when it has none.
  [[nodiscard]] std::uint32_t glyph(char32_t character) const;
  [[nodiscard]] double advance(std::uint32_t glyph) const;
  [[nodiscard]] double units_per_em() const { return units_per_em_; }

  /// Writes the address under which the page defines the glyph's outline, and remembers the
  /// glyph; writes nothing and returns false when the glyph draws nothing, as a space does.
  [[nodiscard]] bool append_reference(Markup& markup, std::uint32_t glyph);
  /// One <path id=... d=...> per glyph referred to so far, in glyph order.
  void append_definitions(Markup& markup) const;

 private:
  struct FontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
  };
  struct DrawFuncsDeleter {
    void operator()(hb_draw_funcs_t* funcs) const { hb_draw_funcs_destroy(funcs); }
  };

  [[nodiscard]] std::string path_data(std::uint32_t glyph) const;

  std::unique_ptr<hb_font_t, FontDeleter> font_;
  std::unique_ptr<hb_draw_funcs_t, DrawFuncsDeleter> draw_funcs_;
  double units_per_em_ = 1000.0;
  std::map<std::uint32_t, std::string> used_;  // glyph -> path data
};

}  // namespace text_export_report
