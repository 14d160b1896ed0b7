/*
 * Walks the parsed SVG tree depth first and lists the glyphs of its text elements in viewport
 * units, combining the group transforms on the way down. document_glyphs starts the walk at the
 * root, and the first problem found ends it and is returned in place of all texts gathered so far.
 * Each text keeps its transform and cluster characters, so that measured positions can later be
 * mapped back and named.
 */
#include "document_glyphs.hpp"

#include <optional>

namespace text_export_spike {
namespace {

// The text elements under `group`, whose user space `to_viewport` maps to the viewport's; the
// problem when one cannot be measured.
std::optional<std::string> collect(const svg_reader::Group& group,
                                   const svg_reader::Transform& outer,
                                   std::vector<ExpectedText>& texts) {
  // The group's own transform applies first, then the outer one: a scale of 2 inside a move of 10
  // takes x = 3 to 16.
  const svg_reader::Transform to_viewport = outer * group.transform();
  // Requiring a > 0 also keeps the division in user_x valid.
  if (to_viewport.b != 0 || to_viewport.c != 0 || to_viewport.a != to_viewport.d ||
      !(to_viewport.a > 0)) {
    return "the text is rotated, skewed or scaled unevenly; only a uniform scale and a move are "
           "measured";
  }
  for (const svg_reader::Node& child : group.children()) {
    if (const svg_reader::Group* inner = child.group()) {
      if (auto problem = collect(*inner, to_viewport, texts)) {
        return problem;
      }
      continue;
    }
    const svg_reader::Text* element = child.text();
    if (element == nullptr) {
      continue;
    }
    ExpectedText& text = texts.emplace_back();
    text.to_viewport = to_viewport;
    for (const svg_reader::Span& span : element->spans()) {
      const double size = span.font_size() * to_viewport.a;
      // Zero marks a size not yet set; later spans must match the first exactly, after scaling.
      if (text.glyphs.font_size == 0.0) {
        text.glyphs.font_size = size;
      } else if (size != text.glyphs.font_size) {
        return "the text has more than one font size";
      }
      for (const svg_reader::PositionedGlyph& glyph : span.glyphs()) {
        const svg_reader::Point origin =
            to_viewport.apply({glyph.transform().e, glyph.transform().f});
        text.glyphs.glyphs.push_back(
            ink_measure::PlacedGlyph{glyph.glyph_id(), glyph.char_index(), origin.x, origin.y});
        // A glyph without characters is still placed but adds no entry here.
        if (!glyph.text().empty()) {
          text.cluster_texts.emplace_back(glyph.char_index(), glyph.text());
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::variant<std::vector<ExpectedText>, std::string> document_glyphs(const svg_reader::Tree& tree) {
  std::vector<ExpectedText> texts;
  if (auto problem = collect(tree.root(), svg_reader::Transform{}, texts)) {
    return std::move(*problem);
  }
  return texts;
}

std::string cluster_text(const ExpectedText& text, std::size_t index) {
  for (const auto& [start, characters] : text.cluster_texts) {
    if (start == index) {
      return characters;
    }
  }
  return {};
}

}  // namespace text_export_spike
