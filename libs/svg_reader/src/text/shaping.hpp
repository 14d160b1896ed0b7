#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/collect.hpp"

namespace svg_reader {

struct LoadedFace;

/// One glyph as HarfBuzz placed it, in font units. A long text holds one per character while it
/// is laid out, so it keeps HarfBuzz's own integers, and a character index below
/// MAX_TEXT_CHARACTERS.
struct ShapedGlyph {
  std::uint32_t id;
  std::uint32_t cluster_char;  // index of the first character of its cluster
  std::int32_t x_advance;
  std::int32_t x_offset;
  std::int32_t y_offset;
};

/// Characters [first_char, end_char) set with one face. They may come from several elements, whose
/// styles agree in everything that shaping reads; `element` is the first character's.
struct ShapingRun {
  std::size_t first_char;
  std::size_t end_char;
  std::size_t element;
  std::size_t face;
};

/// Shapes one run left to right, with the characters around it as context, in stream-safe pieces.
/// Kerning follows font-kerning; optional ligatures are off when letter-spacing is not 0 (CSS Text
/// 3 §8.2).
[[nodiscard]] std::vector<ShapedGlyph> shape_run(const CollectedText& text, const ShapingRun& run,
                                                 const LoadedFace& face,
                                                 const std::string& language);

}  // namespace svg_reader
