#pragma once

// Test helpers: reader options that know only the embedded Roboto, and an independent measure of
// the font's advances, taken straight from HarfBuzz at font-unit scale.

#include <hb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <embedded_font/roboto.hpp>
#include <svg_reader/svg_reader.hpp>

namespace svg_reader::testing {

inline Options roboto_options() {
  Options options;
  options.font_family = "Roboto";
  options.font_database().load_font_data(
      std::vector<std::uint8_t>(embedded_font::ROBOTO.begin(), embedded_font::ROBOTO.end()));
  return options;
}

/// One glyph as plain HarfBuzz shaping gives it: the byte offset of its cluster and its advance,
/// already scaled to the font size.
struct ReferenceGlyph {
  unsigned cluster;
  double advance;
};

/// Shapes `text` with Roboto and HarfBuzz's default features, scale set to font units.
inline std::vector<ReferenceGlyph> reference_shape(std::string_view text, double font_size) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(embedded_font::ROBOTO.data()),
                                   static_cast<unsigned>(embedded_font::ROBOTO.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  const unsigned upem = hb_face_get_upem(face);
  hb_font_set_scale(font, static_cast<int>(upem), static_cast<int>(upem));
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<ReferenceGlyph> glyphs;
  for (unsigned i = 0; i < count; ++i) {
    glyphs.push_back({infos[i].cluster, positions[i].x_advance * font_size / upem});
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return glyphs;
}

/// The pen positions of the glyphs of `text` set from `start`, and their total advance.
struct ReferenceRun {
  std::vector<double> xs;
  double advance = 0;
};

inline ReferenceRun reference_run(std::string_view text, double font_size, double start) {
  ReferenceRun run;
  double pen = start;
  for (const ReferenceGlyph& glyph : reference_shape(text, font_size)) {
    run.xs.push_back(pen);
    pen += glyph.advance;
  }
  run.advance = pen - start;
  return run;
}

inline Tree parse_ok(std::string_view document, const Options& options) {
  auto result = parse(document, options);
  if (const Error* error = std::get_if<Error>(&result)) {
    ADD_FAILURE() << describe(document, *error);
    return Tree(0, 0, Group({}, Transform{}, 1, {}));
  }
  return std::get<Tree>(std::move(result));
}

/// Every text node of the tree, in document order.
inline void collect_texts(const Group& group, std::vector<const Text*>& texts) {
  for (const Node& child : group.children()) {
    if (const Group* inner = child.group()) {
      collect_texts(*inner, texts);
    } else if (const Text* text = child.text()) {
      texts.push_back(text);
    }
  }
}

inline std::vector<const Text*> texts_of(const Tree& tree) {
  std::vector<const Text*> texts;
  collect_texts(tree.root(), texts);
  return texts;
}

/// The glyphs of a text node, across its spans.
inline std::vector<const PositionedGlyph*> glyphs_of(const Text& text) {
  std::vector<const PositionedGlyph*> glyphs;
  for (const Span& span : text.spans()) {
    for (const PositionedGlyph& glyph : span.glyphs()) {
      glyphs.push_back(&glyph);
    }
  }
  return glyphs;
}

}  // namespace svg_reader::testing
