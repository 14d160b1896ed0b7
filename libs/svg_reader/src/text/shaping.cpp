/*
 * Turns a run of characters into positioned glyphs with HarfBuzz. The run is cut into pieces, each
 * shaped in a buffer of its own, and their glyphs are appended in text order to one list. Cluster
 * values come back as byte offsets and are changed to character indices, which the layout uses to
 * find positions and styles.
 */
#include "text/shaping.hpp"

#include <hb.h>

#include <algorithm>
#include <array>
#include <memory>

#include "fonts/loaded_face.hpp"
#include "text/stream_safe.hpp"

namespace svg_reader {

namespace {

// Shapes characters [first_char, end_char) of the run, appending their glyphs.
void shape_piece(const CollectedText& text, const ShapingRun& run, std::size_t first_char,
                 std::size_t end_char, const LoadedFace& face, const std::string& language,
                 std::vector<ShapedGlyph>& glyphs) {
  const std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> buffer(hb_buffer_create(),
                                                                          hb_buffer_destroy);
  const std::size_t begin = text.chars[first_char].byte_begin;
  // The piece must hold at least one character, or this would read outside it.
  const std::size_t end = text.chars[end_char - 1].byte_end;
  // The whole text is passed with the piece marked inside it, so HarfBuzz sees the neighbours as
  // context and counts clusters from the start of the text. The casts need a text shorter than
  // INT_MAX, which shape_runs checks.
  hb_buffer_add_utf8(buffer.get(), text.utf8.data(), static_cast<int>(text.utf8.size()),
                     static_cast<unsigned>(begin), static_cast<int>(end - begin));
  hb_buffer_set_direction(buffer.get(), HB_DIRECTION_LTR);
  hb_buffer_set_language(buffer.get(), hb_language_from_string(language.c_str(), -1));
  // Fills in only what is still unset, here the script, so the direction set above stays left to
  // right.
  hb_buffer_guess_segment_properties(buffer.get());

  const ComputedStyle& style = text.elements[run.element].style;
  // The layout adds letter spacing once per cluster, so the letters joined in a ligature would get
  // it only once between them.
  const bool ligatures = style.letter_spacing == 0;
  const std::array<hb_feature_t, 3> features{{
      {HB_TAG('k', 'e', 'r', 'n'), style.kerning ? 1U : 0U, HB_FEATURE_GLOBAL_START,
       HB_FEATURE_GLOBAL_END},
      {HB_TAG('l', 'i', 'g', 'a'), ligatures ? 1U : 0U, HB_FEATURE_GLOBAL_START,
       HB_FEATURE_GLOBAL_END},
      {HB_TAG('c', 'l', 'i', 'g'), ligatures ? 1U : 0U, HB_FEATURE_GLOBAL_START,
       HB_FEATURE_GLOBAL_END},
  }};
  hb_shape(face.font, buffer.get(), features.data(), static_cast<unsigned>(features.size()));

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
  if (glyphs.empty()) {
    glyphs.reserve(count);  // most runs are one piece
  }
  const auto chars_begin = text.chars.begin() + static_cast<std::ptrdiff_t>(first_char);
  const auto chars_end = text.chars.begin() + static_cast<std::ptrdiff_t>(end_char);
  for (unsigned i = 0; i < count; ++i) {
    // Finds the first character that ends after the cluster's byte offset. In "aéb" the characters
    // end at bytes 1, 3 and 4, so cluster 3 gives index 2, the "b".
    const auto found = std::partition_point(
        chars_begin, chars_end, [&](const TextChar& c) { return c.byte_end <= infos[i].cluster; });
    glyphs.push_back(
        ShapedGlyph{infos[i].codepoint, static_cast<std::uint32_t>(found - text.chars.begin()),
                    positions[i].x_advance, positions[i].x_offset, positions[i].y_offset});
  }
}

}  // namespace

std::vector<ShapedGlyph> shape_run(const CollectedText& text, const ShapingRun& run,
                                   const LoadedFace& face, const std::string& language) {
  std::vector<ShapedGlyph> glyphs;
  const std::vector<std::size_t> starts =
      stream_safe_pieces(text.chars, run.first_char, run.end_char);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // Each piece ends where the next begins. A letter with 31 combining marks, starting at 0, has
    // starts 0 and 31, hence the pieces [0, 31) and [31, 32).
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : run.end_char;
    shape_piece(text, run, starts[i], end, face, language, glyphs);
  }
  return glyphs;
}

}  // namespace svg_reader
