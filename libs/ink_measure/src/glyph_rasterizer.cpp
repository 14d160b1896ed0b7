/*
 * Turns single glyphs of one font into 8-bit coverage images through FreeType and keeps them. A
 * request to draw splits the position into a whole pixel and a phase, looks the phase drawing up,
 * and renders it on a miss from an outline that is itself kept per glyph, size and hinting.
 * Callers get pointers into the map of drawings; these survive later insertions, since an
 * unordered_map never moves its elements, and end when the maps are cleared between rows.
 */
#include "glyph_rasterizer.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace ink_measure {
namespace {

// Enough for every glyph of many rows at a few phases each; beyond either the drawings are
// dropped. The bytes bound what a measurer kept from row to row holds at large sizes.
constexpr std::size_t MOST_KEPT_DRAWINGS = 8192;
// 8 MiB of pixel and edge bytes, as GlyphImage::bytes counts them; the kept outlines are not
// counted.
constexpr std::size_t MOST_KEPT_BYTES = std::size_t{8} << 20U;

// Division rounding down, where C++ rounds toward zero: -1 gives -1, -64 gives -1 and -65 gives
// -2. What is left over, value - 64 * result, is thus 0 to 63 on both sides of zero.
std::int64_t floor_div64(std::int64_t value) {
  return value >= 0 ? value / 64 : -((-value + 63) / 64);
}

}  // namespace

// Multiplying before each xor makes the order of the parts count, so phases (3, 5) and (5, 3) are
// not bound to collide.
std::size_t GlyphRasterizer::KeyHash::operator()(const Key& key) const noexcept {
  std::size_t hash = std::hash<std::uint32_t>()(key.id);
  for (const std::int64_t part :
       {key.ppem64, static_cast<std::int64_t>(key.phase_x), static_cast<std::int64_t>(key.phase_y),
        static_cast<std::int64_t>(key.hinting)}) {
    hash = hash * 1'000'003U ^ std::hash<std::int64_t>()(part);
  }
  return hash;
}

std::variant<std::unique_ptr<GlyphRasterizer>, std::string> GlyphRasterizer::make(
    std::span<const std::uint8_t> font) {
  std::unique_ptr<GlyphRasterizer> made(new GlyphRasterizer());
  // FreeType reads a memory face from the caller's buffer for as long as the face is open, so the
  // bytes are copied into the object that owns the face.
  made->bytes_.assign(font.begin(), font.end());
  if (const FT_Error error = FT_Init_FreeType(&made->library_); error != 0) {
    made->library_ = nullptr;
    return "FreeType could not start: " + std::string(FT_Error_String(error) != nullptr
                                                          ? FT_Error_String(error)
                                                          : "error " + std::to_string(error));
  }
  if (const FT_Error error =
          FT_New_Memory_Face(made->library_, made->bytes_.data(),
                             static_cast<FT_Long>(made->bytes_.size()), 0, &made->face_);
      error != 0) {
    made->face_ = nullptr;
    const char* reason = FT_Error_String(error);
    return "FreeType refused the font: " +
           (reason != nullptr ? std::string(reason) : "error " + std::to_string(error));
  }
  // A font of bitmaps alone cannot be moved by a fraction of a pixel.
  if (FT_IS_SCALABLE(made->face_) == 0) {
    return std::string("FreeType refused the font: it has no outlines");
  }
  return made;
}

GlyphRasterizer::~GlyphRasterizer() {
  outlines_.clear();  // before the library they belong to
  if (face_ != nullptr) {
    FT_Done_Face(face_);
  }
  if (library_ != nullptr) {
    FT_Done_FreeType(library_);
  }
}

// Runs only when called, so one row may grow the maps past both bounds. The byte count must be
// reset together with the drawings it sums.
void GlyphRasterizer::forget() {
  if (drawn_.size() > MOST_KEPT_DRAWINGS || drawn_bytes_ > MOST_KEPT_BYTES) {
    drawn_.clear();
    drawn_bytes_ = 0;
    outlines_.clear();
  }
}

void GlyphRasterizer::GlyphDone::operator()(FT_Glyph glyph) const noexcept {
  FT_Done_Glyph(glyph);
}

std::size_t GlyphRasterizer::OutlineKeyHash::operator()(const OutlineKey& key) const noexcept {
  return KeyHash()(Key{key.id, key.ppem64, 0, 0, key.hinting});
}

PlacedImage GlyphRasterizer::draw(std::uint32_t id, double ppem, std::int64_t x64, std::int64_t y64,
                                  Hinting hinting) {
  const std::int64_t whole_x = floor_div64(x64);
  const std::int64_t whole_y = floor_div64(y64);
  // An x64 of -10 is whole pixel -1 and phase 54. The size is rounded to 1/64 pixel, so sizes
  // closer than that share drawings.
  const Key key{id, std::llround(ppem * 64.0), static_cast<int>(x64 - whole_x * 64),
                static_cast<int>(y64 - whole_y * 64), hinting};
  auto found = drawn_.find(key);
  if (found == drawn_.end()) {
    found = drawn_.emplace(key, render(key)).first;
    drawn_bytes_ += found->second.bytes();
  }
  return PlacedImage{&found->second, static_cast<int>(whole_x), static_cast<int>(whole_y)};
}

FT_Glyph GlyphRasterizer::outline(const Key& key) {
  const OutlineKey at{key.id, key.ppem64, key.hinting};
  if (const auto found = outlines_.find(at); found != outlines_.end()) {
    return found->second.get();
  }
  if (key.ppem64 != size64_) {
    // At 72 dpi a point is a pixel, so ppem64 serves as the 26.6 size unchanged; the 0 width means
    // the same as the height.
    if (FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(key.ppem64), 72, 72) != 0) {
      // Forgets the size, so that the next outline sets it again.
      size64_ = -1;
      return nullptr;
    }
    size64_ = key.ppem64;
  }
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | (key.hinting == Hinting::Light ? FT_LOAD_TARGET_LIGHT
                                                                            : FT_LOAD_NO_HINTING);
  FT_Glyph glyph = nullptr;
  // FT_Get_Glyph copies the glyph out of the face's slot, which the next load overwrites.
  if (FT_Load_Glyph(face_, key.id, flags) != 0 || face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE ||
      FT_Get_Glyph(face_->glyph, &glyph) != 0) {
    glyph = nullptr;
  }
  // A glyph that cannot be drawn is kept as such, so that it is not loaded again.
  return outlines_.emplace(at, KeptGlyph(glyph)).first->second.get();
}

GlyphImage GlyphRasterizer::render(const Key& key) {
  FT_Glyph loaded = outline(key);
  if (loaded == nullptr) {
    return {};
  }
  // The hinted outline does not depend on the phase: it is loaded once per size and moved by the
  // phase for each drawing. Device y grows downward, the outline's upward.
  FT_Vector phase{key.phase_x, -key.phase_y};
  FT_Glyph drawn = loaded;
  // The last 0 keeps the source outline alive and puts a new glyph in `drawn`. On failure `drawn`
  // is still the kept outline, so it may be given to an owner only after this check.
  if (FT_Glyph_To_Bitmap(&drawn, FT_RENDER_MODE_NORMAL, &phase, 0) != 0) {
    return {};
  }
  const KeptGlyph bitmap_glyph(drawn);
  const auto* drawing = reinterpret_cast<const FT_BitmapGlyphRec*>(drawn);
  const FT_Bitmap& bitmap = drawing->bitmap;
  GlyphImage image;
  image.left = drawing->left;
  // FreeType counts the top row upward from the baseline.
  image.top = -drawing->top;
  image.width = static_cast<int>(bitmap.width);
  image.height = static_cast<int>(bitmap.rows);
  image.padded.assign(static_cast<std::size_t>(image.stride()) *
                          static_cast<std::size_t>(image.height + 2 * GlyphImage::PAD),
                      0);
  unsigned char most = 0;
  for (int row = 0; row < image.height; ++row) {
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    std::copy(line, line + image.width,
              image.padded.begin() +
                  static_cast<std::ptrdiff_t>(row + GlyphImage::PAD) * image.stride() +
                  GlyphImage::PAD);
    most = std::max(most, *std::max_element(line, line + image.width));
  }
  // A bitmap of zeros counts as no ink, like a space.
  if (most == 0) {
    return {};
  }
  // The loop goes one pixel beyond the image and reads one further, from -2 to width + 1, which
  // uses up PAD exactly. A lone column of ink is not an edge from left to right itself, its two
  // neighbours being equal; the bare columns beside it are.
  for (int row = -1; row <= image.height; ++row) {
    for (int column = -1; column <= image.width; ++column) {
      if (image.value(column + 1, row) != image.value(column - 1, row) ||
          image.value(column, row + 1) != image.value(column, row - 1)) {
        image.edges.push_back(GlyphImage::Edge{column, row});
      }
    }
  }
  return image;
}

}  // namespace ink_measure
