#include <text_export_spike/svg_measure.hpp>

#include <cstdint>

#include <korvane_paint/font.hpp>
#include <text_export_spike/svg_export.hpp>

namespace text_export_spike {
namespace {

// The index comes from the reader: counting the texts of the glyphs drawn went wrong after a
// cluster of several glyphs, whose later glyphs carry no text, and after hidden characters.
GlyphRow glyph_row(const svg_reader::Text& text) {
  GlyphRow row;
  for (const svg_reader::Span& span : text.spans()) {
    for (const svg_reader::PositionedGlyph& glyph : span.glyphs()) {
      row.push_back(
          GlyphEntry{glyph.char_index(), static_cast<float>(glyph.transform().e), glyph.text()});
    }
  }
  return row;
}

}  // namespace

svg_reader::Options svg_options() {
  svg_reader::Options options;
  options.font_family = std::string(FONT_FAMILY);
  options.font_database().load_font_data(
      std::vector<std::uint8_t>(korvane_paint::ROBOTO.begin(), korvane_paint::ROBOTO.end()));
  return options;
}

std::vector<GlyphRow> svg_rows(const svg_reader::Tree& tree) {
  std::vector<GlyphRow> rows;
  walk(tree.root(), rows);
  return rows;
}

void walk(const svg_reader::Group& group, std::vector<GlyphRow>& rows) {
  for (const svg_reader::Node& child : group.children()) {
    switch (child.kind()) {
      case svg_reader::NodeKind::Group:
        walk(*child.group(), rows);
        break;
      case svg_reader::NodeKind::Text:
        rows.push_back(glyph_row(*child.text()));
        break;
      case svg_reader::NodeKind::Path:
      case svg_reader::NodeKind::Image:
        break;
    }
  }
}

}  // namespace text_export_spike
