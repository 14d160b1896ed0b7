#pragma once

#include <cstddef>
#include <optional>

#include <svg_reader/options.hpp>
#include <svg_reader/tree.hpp>

#include "text/collect.hpp"

namespace pugi {
class xml_node;
}

namespace svg_reader {

struct TextLayout {
  std::optional<Text> text;  // none when no character is left or there are too many
  std::size_t characters = 0;
};

/// Lays a text element out as SVG 2 §11.8.3 describes for horizontal left-to-right text:
/// characters, positions from the x, y, dx, dy and rotate lists, shaping across elements as long
/// as the font does not change, letter and word spacing, textLength with lengthAdjust, absolute
/// positions, then text-anchor per text chunk. Glyph positions are in the text element's user
/// space. A text of more than `character_limit` characters is
/// counted but not laid out.
[[nodiscard]] TextLayout layout_text(const pugi::xml_node& element, const ComputedStyle& style,
                                     const StyleOf& style_of, const Viewport& viewport,
                                     const Options& options, std::size_t character_limit);

}  // namespace svg_reader
