#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <hb.h>

#include "fonts.hpp"
#include "line_breaks.hpp"
#include "shaped_paragraph.hpp"

namespace text_layout::detail {

/// Where a shaper finds the fonts of a family and their sized variants.
class FontSource {
 public:
  virtual ~FontSource() = default;
  [[nodiscard]] virtual std::span<LoadedFont* const> family(FontFamily family) = 0;
  [[nodiscard]] virtual SizedFont& sized(const LoadedFont& font, std::int64_t pixels_26_6) = 0;

 protected:
  FontSource() = default;
  FontSource(const FontSource&) = default;
  FontSource& operator=(const FontSource&) = default;
};

/// Shapes paragraphs with HarfBuzz, measures them with FreeType and finds their break
/// opportunities, reusing one buffer and one break iterator.
class Shaper {
 public:
  Shaper();
  ~Shaper();
  Shaper(const Shaper&) = delete;
  Shaper& operator=(const Shaper&) = delete;

  [[nodiscard]] ShapedParagraph shape(std::span<const char32_t> chars,
                                      std::span<const SectionSpan> sections, FontSource& fonts);

 private:
  struct Run {
    std::size_t begin;
    std::size_t end;
    LoadedFont* font;  // nullptr: the family has no font
    hb_script_t script;
  };

  void shape_run(const Run& run, const SectionSpan& section, FontSource& fonts,
                 ShapedParagraph& out, double& pen);
  void place_cluster(const Run& run, const SectionSpan& section, unsigned first_glyph,
                     unsigned end_glyph, std::size_t first_char, std::size_t end_char,
                     ShapedParagraph& out, double& pen);

  hb_buffer_t* buffer_;
  LineBreaks line_breaks_;
  std::vector<std::uint32_t> code_points_;
  std::vector<double> glyph_advances_;
};

}  // namespace text_layout::detail
