// Lays out arbitrary text under arbitrary settings. The first SETTINGS_SIZE bytes choose the
// settings (seven floats, a row limit, an overflow character, flags), the rest is the text.
// Traps when a position is not finite or when a layout without a row limit loses or invents
// a character.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <korvane_paint/font.hpp>
#include <text_layout/text_layout.hpp>

namespace {

constexpr std::size_t FLOATS = 7;
constexpr std::size_t SETTINGS_SIZE = FLOATS * 4 + 4 + 4 + 1;

struct Reader {
  const std::uint8_t* data;

  template <class T>
  T next() {
    T value;
    std::memcpy(&value, data, sizeof(T));
    data += sizeof(T);
    return value;
  }
};

text_layout::Engine make_engine(bool hinting, bool subpixel) {
  text_layout::FontSet fonts;
  fonts.register_font("roboto", std::get<text_layout::FontData>(
                                    text_layout::FontData::from_bytes(korvane_paint::ROBOTO, 0)));
  fonts.bind_family(text_layout::FontFamily::Proportional, {"roboto"});
  return std::get<text_layout::Engine>(text_layout::Engine::create(
      text_layout::EngineOptions{.font_hinting = hinting, .subpixel_placement = subpixel},
      std::move(fonts)));
}

bool finite(text_layout::Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < SETTINGS_SIZE) {
    return 0;
  }
  Reader in{data};
  const auto pixels_per_point = in.next<float>();
  text_layout::TextFormat format;
  format.size = in.next<float>();
  format.extra_letter_spacing = in.next<float>();
  format.line_height = in.next<float>();
  const auto leading_space = in.next<float>();
  const auto wrap_width = in.next<float>();
  const auto first_row_min_height = in.next<float>();
  const auto max_rows = in.next<std::uint32_t>();
  const auto overflow = in.next<char32_t>();
  const auto flags = in.next<std::uint8_t>();
  const std::string_view text(reinterpret_cast<const char*>(in.data), size - SETTINGS_SIZE);

  text_layout::LayoutRequest request;
  // Two sections, split in the middle of the text, so that boundaries fall anywhere.
  request.append(text.substr(0, text.size() / 2), leading_space, format);
  format.size *= 2.0F;
  format.valign = static_cast<text_layout::VerticalAlign>((flags >> 5U) % 3U);
  request.append(text.substr(text.size() / 2), 0.0F, format);
  request.wrap.max_width = wrap_width;
  request.wrap.max_rows = max_rows;
  request.wrap.break_anywhere = (flags & 1U) != 0;
  request.wrap.overflow_character = overflow;
  request.first_row_min_height = first_row_min_height;
  request.break_on_newline = (flags & 2U) != 0;
  request.halign = static_cast<text_layout::HorizontalAlign>((flags >> 2U) % 3U);
  request.justify = (flags & 16U) != 0;
  request.keep_trailing_whitespace_for_alignment = (flags & 128U) != 0;

  text_layout::Engine engine = make_engine((flags & 64U) != 0, (flags & 8U) != 0);
  const auto block = engine.layout(request, pixels_per_point, true);

  std::size_t glyphs = 0;
  for (const auto& row : block->rows) {
    if (!finite(row.offset) || !finite(row.size)) {
      __builtin_trap();
    }
    for (const auto& glyph : row.glyphs) {
      if (!std::isfinite(glyph.x) || !std::isfinite(glyph.y) || !std::isfinite(glyph.advance)) {
        __builtin_trap();
      }
    }
    glyphs += row.glyphs.size();
  }
  std::size_t expected = 0;
  for (const char32_t c : text_layout::decode_utf8(text)) {
    expected += (c == U'\n' && request.break_on_newline) ? 0 : 1;
  }
  if (max_rows == UINT32_MAX && glyphs != expected) {
    __builtin_trap();
  }
  return 0;
}
