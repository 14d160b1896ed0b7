#pragma once

// One font's glyphs drawn by FreeType at a size and a sub-pixel phase, as coverage images on the
// device pixel grid. Drawings are kept, so a glyph met again at the same size and phase costs a
// look-up.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <ink_measure/ink_measure.hpp>

namespace ink_measure {

/// The coverage each of FreeType's 8-bit values stands for.
inline constexpr std::array<float, 256> UNIT_COVERAGE = [] {
  std::array<float, 256> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<float>(i) / 255.0F;
  }
  return values;
}();

/// A glyph's coverage, its first value at pixel (left, top) counted from the whole device pixel
/// that holds the glyph's origin; a glyph without ink (a space) has width and height 0. The values
/// are FreeType's bytes, held with PAD pixels of bare paper around them, so that the fit's pixel
/// loops read a glyph's neighbouring pixels without bounds checks and without a copy of it.
struct GlyphImage {
  static constexpr int PAD = 2;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  /// (width + 2 PAD) x (height + 2 PAD) values, row by row; none when empty.
  std::vector<std::uint8_t> padded;
  /// A pixel of the image or the one around it where the coverage changes from its left to its
  /// right neighbour or from the one above to the one below, row by row.
  struct Edge {
    int column = 0;
    int row = 0;
  };
  std::vector<Edge> edges;

  [[nodiscard]] bool empty() const { return width == 0 || height == 0; }
  [[nodiscard]] int stride() const { return width + 2 * PAD; }
  /// The value at (column, row) of the image, each within PAD of it.
  [[nodiscard]] float value(int column, int row) const {
    return UNIT_COVERAGE[padded[static_cast<std::size_t>(row + PAD) *
                                    static_cast<std::size_t>(stride()) +
                                static_cast<std::size_t>(column + PAD)]];
  }
  [[nodiscard]] std::size_t bytes() const { return padded.size() + edges.size() * sizeof(Edge); }
};

/// A drawn glyph where it lies on the device grid: `shape` offset by the origin's whole pixel.
/// The shape belongs to the rasterizer and lives until its next `forget`.
struct PlacedImage {
  const GlyphImage* shape = nullptr;
  int origin_x = 0;
  int origin_y = 0;

  [[nodiscard]] int left() const { return origin_x + shape->left; }
  [[nodiscard]] int top() const { return origin_y + shape->top; }
  [[nodiscard]] int right() const { return left() + shape->width; }
  [[nodiscard]] int bottom() const { return top() + shape->height; }
  /// Coverage at device pixel (x, y); 0 outside the image.
  [[nodiscard]] float at(int x, int y) const {
    const int column = x - left();
    const int row = y - top();
    if (column < 0 || row < 0 || column >= shape->width || row >= shape->height) {
      return 0.0F;
    }
    return shape->value(column, row);
  }
};

class GlyphRasterizer {
 public:
  [[nodiscard]] static std::variant<std::unique_ptr<GlyphRasterizer>, std::string> make(
      std::span<const std::uint8_t> font);
  GlyphRasterizer(const GlyphRasterizer&) = delete;
  GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;
  ~GlyphRasterizer();

  /// The glyph at `ppem` pixels per em with its origin at device position (x64, y64), in 1/64
  /// pixel. A glyph the font does not have, or cannot draw, has no ink.
  [[nodiscard]] PlacedImage draw(std::uint32_t id, double ppem, std::int64_t x64, std::int64_t y64,
                                 Hinting hinting);

  /// Drops the kept drawings when they are many or large; every PlacedImage given before is then
  /// void.
  void forget();

 private:
  GlyphRasterizer() = default;
  struct Key {
    std::uint32_t id;
    std::int64_t ppem64;
    int phase_x;
    int phase_y;
    Hinting hinting;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
  };

  struct OutlineKey {
    std::uint32_t id;
    std::int64_t ppem64;
    Hinting hinting;
    bool operator==(const OutlineKey&) const = default;
  };
  struct OutlineKeyHash {
    std::size_t operator()(const OutlineKey& key) const noexcept;
  };
  struct GlyphDone {
    void operator()(FT_Glyph glyph) const noexcept;
  };
  using KeptGlyph = std::unique_ptr<FT_GlyphRec, GlyphDone>;

  // The glyph's outline at the key's size and hinting, loaded once; none when it cannot be drawn.
  FT_Glyph outline(const Key& key);
  GlyphImage render(const Key& key);

  std::vector<std::uint8_t> bytes_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::int64_t size64_ = -1;
  // Emptied first by the destructor: the glyphs belong to the library.
  std::unordered_map<OutlineKey, KeptGlyph, OutlineKeyHash> outlines_;
  std::unordered_map<Key, GlyphImage, KeyHash> drawn_;
  std::size_t drawn_bytes_ = 0;
};

}  // namespace ink_measure
