#pragma once

// A text layout engine: HarfBuzz shapes, FreeType measures, ICU finds the line-break
// opportunities (UAX #14).
//
// Contract
// - A laid-out block never changes once returned; the engine and its caller share it.
// - One glyph per character of the text, line feeds excepted (when they break rows): a
//   ligature of k characters gives k glyphs, a combining mark its own glyph. Characters that
//   the shaper composes into one glyph (e + U+0301 into é) are placed like a ligature's. A row
//   limit adds the overflow character as one more glyph at the end of the last row.
// - Only line feeds end rows by themselves; UAX #14's other mandatory breaks (CR, NEL,
//   U+2028, ...) count as ordinary break opportunities.
// - Text is set left to right in visual order as stored; there is no bidirectional reordering.
// - Font bytes are borrowed: they must outlive every font set and engine that holds them.
// - One thread at a time per engine. A moved-from engine may only be assigned or destroyed.
// - Glyph images are not rendered yet: the coverage mapping and the texture side are kept in
//   the options for them, and alpha_from_coverage gives the mapping; neither moves a glyph.
//
// Pixel-grid policy (the engine works in device pixels, reports points: pixels / density)
// - Font size in pixels is the format's size times the density (pixels per point), rounded to
//   1/64 pixel (FreeType's 26.6 sizes).
// - A glyph's advance is FreeType's advance at that size, hinted when hinting is on and
//   unhinted otherwise, plus the GPOS adjustment (kerning) that HarfBuzz applies to it; a glyph
//   that the shaper gives no advance (a mark) takes none. Extra letter spacing is added after
//   every character, a section's leading space before its first character.
// - Pens accumulate unsnapped within a paragraph; each glyph's pen, measured from its row's
//   start, is rounded to the nearest quarter pixel with sub-pixel placement on and to the
//   nearest whole pixel with it off. Row widths and left offsets snap to the same grid.
//   Wrapping compares unsnapped widths with the wrap width.
// - A section's line is its family's first font's ascender - descender + line gap (hhea)
//   scaled to the size, or the format's line height when given; a row is as tall as the
//   tallest line among its characters (an empty row: the line of the section it sits in).
//   With rounding on, row heights and widths round up to whole pixels and baselines to the
//   nearest whole pixel.
// - A glyph's baseline lies its font's ascender below the row's top (Top), centres its line's
//   ascender + descender in the row (Center), or lies its descender above the bottom (Bottom).
// - Alignment places a row's width (without trailing white space unless the request keeps
//   it) within the wrap width, or within the widest row when there is no wrap width.
//
// Float inputs (none can crash, hang or overflow)
// - Density: NaN, zero or negative gives 1 pixel per point; otherwise it is clamped into
//   [MIN_PIXELS_PER_POINT, MAX_PIXELS_PER_POINT] (+infinity gives the maximum).
// - Font size: NaN, zero or negative gives size 0 (no advance, rows of height 0); sizes whose
//   pixel size exceeds MAX_FONT_PIXELS (+infinity included) are set at MAX_FONT_PIXELS.
// - Wrap width: NaN or +infinity means no wrapping; zero, negative or -infinity makes every
//   break opportunity end a row (each row then holds one word, or one grapheme cluster when
//   breaking anywhere).
// - Leading space and letter spacing: NaN or infinite counts as 0, others are clamped into
//   [-MAX_LENGTH_POINTS, MAX_LENGTH_POINTS]. Line height: NaN counts as absent. First-row
//   minimum height: NaN counts as 0. Heights are clamped into [0, MAX_LENGTH_POINTS].

#include <cstddef>
#include <memory>
#include <string>
#include <variant>

#include <text_layout/block.hpp>
#include <text_layout/font_set.hpp>
#include <text_layout/options.hpp>
#include <text_layout/request.hpp>

namespace text_layout {

inline constexpr float MIN_PIXELS_PER_POINT = 1.0F / 1024.0F;
inline constexpr float MAX_PIXELS_PER_POINT = 1024.0F;
inline constexpr float MAX_FONT_PIXELS = 8192.0F;
inline constexpr float MAX_LENGTH_POINTS = 1.0e9F;

/// A family of the font set names a font that the set does not hold.
struct UnknownFontName {
  std::string name;
};

class Engine {
 public:
  /// Takes the font set over and loads every font of it once.
  [[nodiscard]] static std::variant<Engine, UnknownFontName> create(const EngineOptions& options,
                                                                    FontSet fonts);

  Engine(Engine&&) noexcept;
  Engine& operator=(Engine&&) noexcept;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  /// Starts the next pass: drops every cached result that the previous pass did not use, or
  /// all of them when `options` change hinting or sub-pixel placement.
  void begin_pass(const EngineOptions& options);

  /// Lays the request out at `pixels_per_point`. A request equal to one laid out in this pass
  /// or the previous one returns the cached block. `split_paragraphs` lets the engine reuse the
  /// shaping of line-feed-separated paragraphs across requests; the result is the same either
  /// way, but off shapes every paragraph afresh.
  [[nodiscard]] std::shared_ptr<const LaidOutBlock> layout(LayoutRequest request,
                                                           float pixels_per_point,
                                                           bool split_paragraphs);

  [[nodiscard]] const EngineOptions& options() const;
  /// How many laid-out blocks the cache holds now.
  [[nodiscard]] std::size_t cached_block_count() const;

 private:
  struct State;
  explicit Engine(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace text_layout
