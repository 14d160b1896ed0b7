#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/style.hpp"

namespace pugi {
class xml_node;
}

namespace svg_reader {

/// The text element or one of the tspan and a elements inside it, with its positioning
/// attributes in user units.
struct TextContentElement {
  ComputedStyle style;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> dx;
  std::vector<double> dy;
  std::vector<double> rotate;
  std::optional<double> text_length;
  bool spacing_and_glyphs = false;  // lengthAdjust
  std::size_t first_char = 0;       // the element's characters, its descendants' included
  std::size_t end_char = 0;
};

/// One addressable character: a Unicode scalar value that white-space processing kept. A long
/// text holds one per character while it is laid out, so positions in the text are held narrow:
/// a text has at most MAX_TEXT_CHARACTERS characters of at most 4 bytes each.
struct TextChar {
  char32_t code_point;
  std::uint32_t byte_begin;  // where it lies in CollectedText::utf8
  std::uint32_t byte_end;
  std::size_t element;  // the innermost element that holds it
};

/// The characters of a text element in document order. `elements` lists the text element first,
/// then its content elements in pre-order, so an element's descendants follow it.
struct CollectedText {
  std::string utf8;
  std::vector<TextChar> chars;
  std::vector<TextContentElement> elements;
};

/// Computes the style of a content element from its parent's style.
using StyleOf =
    std::function<ComputedStyle(const pugi::xml_node& element, const ComputedStyle& parent)>;

/// Gathers the characters of `text`, applying xml:space (SVG 1.1 §10.15): "default" drops line
/// feeds, turns tabs into spaces, drops leading and trailing spaces of the whole text and
/// collapses runs of spaces across elements; "preserve" turns tabs and line feeds into spaces and
/// keeps every space. Elements with display none and everything that is not character data,
/// tspan or a are left out. Collecting stops one character past `character_limit`.
[[nodiscard]] CollectedText collect_text(const pugi::xml_node& text, const ComputedStyle& style,
                                         const StyleOf& style_of, const Viewport& viewport,
                                         const Options& options, std::size_t character_limit);

}  // namespace svg_reader
