/*
 * Builds the strings under which layout results are cached by feeding fields into a CacheKey in a
 * fixed order. One key covers a whole request at a pixel density; the other holds just what
 * shaping depends on, so requests that differ in color or wrapping can share a shaped paragraph.
 * An input that affects a result but is not added would let different results meet under one key.
 */
#include "request_key.hpp"

#include <cstdint>
#include <string_view>

#include "cache_key.hpp"

namespace text_layout::detail {
namespace {

// Packs the channels with red in the top byte: r=1, g=2, b=3, a=4 gives 0x01020304, distinct for
// each color as long as a channel fits in a byte.
void add_color(CacheKey& key, Color32 color) {
  key.add(static_cast<std::uint32_t>(color.r) << 24U | static_cast<std::uint32_t>(color.g) << 16U |
          static_cast<std::uint32_t>(color.b) << 8U | static_cast<std::uint32_t>(color.a));
}

void add_format(CacheKey& key, const TextFormat& format) {
  key.add(static_cast<std::uint32_t>(format.family));
  key.add(format.size);
  key.add(format.extra_letter_spacing);
  // The flag keeps an unset line height apart from one set to 0, since both add 0.0 as the value.
  key.add(format.line_height.has_value());
  key.add(format.line_height.value_or(0.0F));
  key.add(static_cast<std::uint32_t>(format.valign));
  add_color(key, format.color);
  add_color(key, format.background);
  key.add(format.expand_background);
  key.add(format.italics);
  key.add(format.underline.width);
  add_color(key, format.underline.color);
  key.add(format.strikethrough.width);
  add_color(key, format.strikethrough.color);
}

}  // namespace

std::string block_key(const LayoutRequest& request, double pixels_per_point) {
  CacheKey key;
  key.add(pixels_per_point);
  key.add(std::string_view(request.text()));
  key.add(static_cast<std::uint64_t>(request.sections().size()));
  for (const FormatSection& section : request.sections()) {
    key.add(section.leading_space);
    key.add(static_cast<std::uint64_t>(section.begin));
    key.add(static_cast<std::uint64_t>(section.end));
    add_format(key, section.format);
  }
  key.add(request.wrap.max_width);
  key.add(request.wrap.max_rows);
  key.add(request.wrap.break_anywhere);
  // Likewise tells no overflow character from U+0000.
  key.add(request.wrap.overflow_character.has_value());
  key.add(static_cast<std::uint32_t>(request.wrap.overflow_character.value_or(0)));
  key.add(request.first_row_min_height);
  key.add(request.break_on_newline);
  key.add(static_cast<std::uint32_t>(request.halign));
  key.add(request.justify);
  key.add(request.round_output_to_pixels);
  key.add(request.keep_trailing_whitespace_for_alignment);
  return std::move(key).take();
}

std::string paragraph_key(std::span<const char32_t> chars, std::span<const SectionSpan> sections,
                          bool hinting) {
  CacheKey key;
  key.add(hinting);
  // Reading a character array as bytes is what its object representation allows.
  key.add(std::string_view(reinterpret_cast<const char*>(chars.data()), chars.size_bytes()));
  // Span lengths are already in pixels, so the density needs no entry of its own.
  for (const SectionSpan& section : sections) {
    key.add(static_cast<std::uint64_t>(section.begin));
    key.add(static_cast<std::uint64_t>(section.end));
    key.add(static_cast<std::uint32_t>(section.family));
    key.add(static_cast<std::uint64_t>(section.font_pixels_26_6));
    key.add(section.letter_spacing);
    key.add(section.leading_space);
  }
  return std::move(key).take();
}

}  // namespace text_layout::detail
