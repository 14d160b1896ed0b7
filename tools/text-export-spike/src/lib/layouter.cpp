/*
 * Lays a label out into rows with a text engine that holds the embedded font. The engine is made
 * once per Layouter and used again by each lay, which opens a pass, turns the label into a layout
 * request and copies the rows of the result into the library's own Row. Scale is applied to the
 * request, so positions come out already scaled.
 */
#include <text_export_spike/layouter.hpp>

#include <limits>
#include <utility>
#include <variant>

#include <korvane_paint/font.hpp>
#include <text_layout/font_set.hpp>
#include <text_layout/request.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike {
namespace {

text_layout::EngineOptions engine_options(bool no_hinting) {
  return text_layout::EngineOptions{
      .alpha_from_coverage = text_layout::AlphaFromCoverage::TwoCoverageMinusSq,
      .max_texture_side = 2048,
      .font_hinting = !no_hinting,
      .subpixel_placement = true,
  };
}

// The embedded font is checked by its own tests, so neither step can fail here.
text_layout::Engine make_engine(const text_layout::EngineOptions& options) {
  // The name given at registration is the one the family binding looks up, so the two strings must
  // stay equal.
  text_layout::FontSet fonts;
  fonts.register_font("roboto", std::get<text_layout::FontData>(
                                    text_layout::FontData::from_bytes(korvane_paint::ROBOTO, 0)));
  fonts.bind_family(text_layout::FontFamily::Proportional, {"roboto"});
  return std::get<text_layout::Engine>(text_layout::Engine::create(options, std::move(fonts)));
}

text_layout::LayoutRequest request_for(const Label& label, float scale) {
  text_layout::TextFormat format;
  format.family = text_layout::FontFamily::Proportional;
  // Size and wrap width take the same scale, so lines keep their proportions: at scale 2, a 10 pt
  // label wrapped at 100 is laid out at 20 in a width of 200.
  format.size = label.size * scale;
  format.color = text_layout::Color32{255, 255, 255, 255};
  format.background = text_layout::Color32{0, 0, 0, 0};
  format.expand_background = 1.0F;
  format.extra_letter_spacing = 0.0F;
  format.line_height = std::nullopt;
  format.italics = false;
  format.underline = text_layout::LineStroke{};
  format.strikethrough = text_layout::LineStroke{};
  format.valign = text_layout::VerticalAlign::Bottom;

  text_layout::LayoutRequest request;
  request.append(label.text, 0.0F, format);
  // Without a wrap width the limit is infinite, and rows then end at the newlines in the text, by
  // break_on_newline below.
  request.wrap.max_width =
      label.wrap_width ? *label.wrap_width * scale : std::numeric_limits<float>::infinity();
  request.wrap.max_rows = std::numeric_limits<std::uint32_t>::max();
  request.wrap.break_anywhere = false;
  request.wrap.overflow_character = U'\u2026';
  request.first_row_min_height = 0.0F;
  request.break_on_newline = true;
  request.halign = text_layout::HorizontalAlign::Left;
  request.justify = false;
  request.round_output_to_pixels = true;
  request.keep_trailing_whitespace_for_alignment = false;
  return request;
}

// The text is rebuilt from the glyphs, one character each, so that xs[i] belongs to the i-th
// character of row.text, not to its i-th byte.
Row row_from(const text_layout::LaidOutRow& laid_out) {
  Row row;
  row.text.reserve(laid_out.glyphs.size());
  row.xs.resize(laid_out.glyphs.size());
  for (std::size_t i = 0; i < laid_out.glyphs.size(); ++i) {
    const text_layout::Glyph& glyph = laid_out.glyphs[i];
    utf8::append(row.text, glyph.chr);
    // A glyph's x counts from its row; adding the row's offset gives its place in the whole block.
    row.xs[i] = laid_out.offset.x + glyph.x;
  }
  row.top = laid_out.offset.y;
  // The first glyph's y stands for the whole row's baseline; a row without glyphs takes its top
  // instead.
  row.baseline = laid_out.offset.y + (laid_out.glyphs.empty() ? 0.0F : laid_out.glyphs[0].y);
  row.width = laid_out.size.x;
  return row;
}

}  // namespace

Layouter::Layouter(bool no_hinting)
    : engine_(make_engine(engine_options(no_hinting))), options_(engine_options(no_hinting)) {}

std::vector<Row> Layouter::lay(const Label& label, float scale, float pixels_per_point) {
  engine_.begin_pass(options_);
  const auto block =
      engine_.layout(request_for(label, scale), pixels_per_point, /*split_paragraphs=*/true);
  std::vector<Row> rows;
  rows.reserve(block->rows.size());
  for (const text_layout::LaidOutRow& row : block->rows) {
    rows.push_back(row_from(row));
  }
  return rows;
}

}  // namespace text_export_spike
