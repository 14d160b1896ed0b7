#pragma once

// Reading glyph positions back from a tree that the built-in SVG reader made of an exported
// document. What it returns owns its text and never refers to the tree.

#include <cstddef>
#include <string>
#include <vector>

#include <svg_reader/svg_reader.hpp>

namespace text_export_spike {

/// One glyph that the SVG reader laid out: the index of the character at which its text starts
/// (counted in Unicode scalar values from the start of its text node), the x of its origin in the
/// text node's coordinate system, and a copy of the characters it draws.
struct GlyphEntry {
  std::size_t char_index;
  float x;
  std::string text;
};

/// The glyphs of one text node, in the reader's order.
using GlyphRow = std::vector<GlyphEntry>;

/// The reader options under which the documents of `svg` are parsed: default family
/// FONT_FAMILY and a font database that holds nothing but a private copy of the embedded font.
[[nodiscard]] svg_reader::Options svg_options();

/// One glyph row per text node of the tree, in document order, empty rows included. Owns
/// everything it returns; the tree may go away while the rows are in use.
[[nodiscard]] std::vector<GlyphRow> svg_rows(const svg_reader::Tree& tree);

/// The pre-order step of `svg_rows`: appends the glyph rows of the group's subtree.
void walk(const svg_reader::Group& group, std::vector<GlyphRow>& rows);

}  // namespace text_export_spike
