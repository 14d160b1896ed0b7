// Lays out arbitrary text under arbitrary settings. The first SETTINGS_SIZE bytes choose the
// settings (seven floats, a row limit, an overflow character, flags), the rest is the text.
// Aborts when a position is not finite, or when a layout without a row limit does not give
// exactly one glyph per character, in order. One engine per combination of hinting and sub-pixel
// placement serves every input, as the product keeps one for all its labels; building one per
// input would spend most of the run loading the font.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include <embedded_font/roboto.hpp>
#include <text_layout/text_layout.hpp>
#include <utf8/utf8.hpp>

#include "fuzz_check.hpp"

namespace {

constexpr const char* HARNESS = "text layout fuzz";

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
                                    text_layout::FontData::from_bytes(embedded_font::ROBOTO, 0)));
  fonts.bind_family(text_layout::FontFamily::Proportional, {"roboto"});
  return std::get<text_layout::Engine>(text_layout::Engine::create(
      text_layout::EngineOptions{.font_hinting = hinting, .subpixel_placement = subpixel},
      std::move(fonts)));
}

text_layout::Engine& shared_engine(bool hinting, bool subpixel) {
  static std::array<text_layout::Engine, 4> engines{
      make_engine(false, false), make_engine(false, true), make_engine(true, false),
      make_engine(true, true)};
  text_layout::Engine& engine = engines[(hinting ? 2U : 0U) + (subpixel ? 1U : 0U)];
  // A new pass per input keeps the cache to the blocks of the last two inputs.
  const text_layout::EngineOptions options = engine.options();
  engine.begin_pass(options);
  return engine;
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

  text_layout::Engine& engine = shared_engine((flags & 64U) != 0, (flags & 8U) != 0);
  const auto block = engine.layout(request, pixels_per_point, true);

  std::vector<char32_t> laid_out;
  for (const auto& row : block->rows) {
    if (!finite(row.offset) || !finite(row.size)) {
      fuzz_check::fail(HARNESS, "a row whose place or size is not finite");
    }
    for (const auto& glyph : row.glyphs) {
      if (!std::isfinite(glyph.x) || !std::isfinite(glyph.y) || !std::isfinite(glyph.advance)) {
        fuzz_check::fail(HARNESS, "a glyph whose position or advance is not finite");
      }
      laid_out.push_back(glyph.chr);
    }
  }
  if (max_rows == UINT32_MAX) {
    std::vector<char32_t> expected;
    for (const char32_t c : utf8::decode_all(text)) {
      if (c != U'\n' || !request.break_on_newline) {
        expected.push_back(c);
      }
    }
    if (laid_out != expected) {
      fuzz_check::fail(
          HARNESS,
          "a layout without a row limit that does not give one glyph per character, in order");
    }
  }
  return 0;
}
