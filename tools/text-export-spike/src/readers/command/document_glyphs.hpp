#pragma once

// Where the glyphs of a document's text should be: the built-in reader's layout of it, in the
// embedded font, as the ink measurement takes it. Shared by the command reader and the renderer
// its tests run.

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <ink_measure/ink_measure.hpp>
#include <svg_reader/tree.hpp>

namespace text_export_spike {

/// One text element: its glyphs in the viewport's units (each glyph's cluster is the index of its
/// cluster's first character), each cluster's characters, and the map from the element's user
/// space to the viewport (a uniform scale and a move).
struct ExpectedText {
  ink_measure::RowGlyphs glyphs;
  std::vector<std::pair<std::size_t, std::string>> cluster_texts;
  svg_reader::Transform to_viewport;

  /// An x of the viewport in the element's user space.
  [[nodiscard]] double user_x(double viewport_x) const {
    return (viewport_x - to_viewport.e) / to_viewport.a;
  }
};

/// The text elements of the document, in document order; the problem when one cannot be
/// measured this way (text under a rotation, a skew or an uneven scale, an element of more than
/// one font size).
[[nodiscard]] std::variant<std::vector<ExpectedText>, std::string> document_glyphs(
    const svg_reader::Tree& tree);

/// The characters of the cluster starting at `index`; empty when none starts there.
[[nodiscard]] std::string cluster_text(const ExpectedText& text, std::size_t index);

}  // namespace text_export_spike
