// The engine's pixel-grid policy, checked against positions worked out here straight from
// FreeType's advances and HarfBuzz's kerning.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <hb.h>

#include "roboto_engine.hpp"

namespace text_layout {
namespace {

using testing::roboto_engine;
using testing::single_section;

// Pens in pixels of each glyph of a text without ligatures, unsnapped: FreeType's advance of
// each glyph plus the GPOS adjustment that HarfBuzz's own font functions apply to it.
std::vector<double> reference_pens(const std::string& text, double pixel_size, bool hinting) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  FT_New_Memory_Face(library, embedded_font::ROBOTO.data(),
                     static_cast<FT_Long>(embedded_font::ROBOTO.size()), 0, &face);
  // FreeType takes the size in 1/64 units; a width of 0 means the same as the height, and at 72
  // dpi a point is a pixel. A size of 106.4 pixels becomes 6810 / 64 = 106.40625.
  FT_Set_Char_Size(face, 0, std::lround(pixel_size * 64.0), 72, 72);
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(embedded_font::ROBOTO.data()),
                                   static_cast<unsigned>(embedded_font::ROBOTO.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* hb_face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(hb_face);
  const double units_per_pixel = 65536.0;
  // The size in 1/64 pixel times 1024 is the size in 1/65536 pixel, so HarfBuzz positions divide
  // by 65536 to give pixels. For 112 pixels that is 7168 * 1024 = 112 * 65536. Using the rounded
  // size keeps both libraries at the same scale.
  const int scale = static_cast<int>(std::lround(pixel_size * 64.0) * 1024);
  hb_font_set_scale(font, scale, scale);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<double> pens;
  double pen = 0.0;
  for (unsigned g = 0; g < count; ++g) {
    pens.push_back(pen);
    FT_Fixed advance = 0;
    // After shaping, `codepoint` holds a glyph index, not a character. The scaled advance comes
    // back in 16.16 pixels, and the load flag decides whether hinting may change it.
    FT_Get_Advance(face, infos[g].codepoint, hinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING,
                   &advance);
    // Subtracting the font's plain advance leaves just what shaping added. This part comes from
    // HarfBuzz's unhinted metrics in both modes, so hinting changes the advance but not the
    // kerning.
    const hb_position_t kerning =
        positions[g].x_advance - hb_font_get_glyph_h_advance(font, infos[g].codepoint);
    pen += static_cast<double>(advance) / 65536.0 + kerning / units_per_pixel;
  }
  // One more entry than there are glyphs: the end of the text, from which the row width is worked
  // out.
  pens.push_back(pen);
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(hb_face);
  hb_blob_destroy(blob);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return pens;
}

// Rounds to quarter pixels with subpixel placement and to whole pixels without: 3.3 becomes 13 / 4
// = 3.25 or 3.
double snap(double pixels, bool subpixel) {
  return subpixel ? std::round(pixels * 4.0) / 4.0 : std::round(pixels);
}

struct GridCase {
  float size;
  float pixels_per_point;
  bool hinting;
  bool subpixel;
};

class PixelGrid : public ::testing::TestWithParam<GridCase> {};

// The expected pens are snapped from the unrounded running sum, so rounding in one glyph must not
// carry over to the next. Comparing index by index needs one glyph per character, which is why the
// text has no ligature.
TEST_P(PixelGrid, PensAreSnappedAdvancesPlusKerning) {
  const GridCase c = GetParam();
  const std::string text = "AVATAR Wave To Ty";  // kerned pairs, no ligature
  Engine engine =
      roboto_engine(EngineOptions{.font_hinting = c.hinting, .subpixel_placement = c.subpixel});
  const auto block = engine.layout(single_section(text, c.size), c.pixels_per_point, true);
  ASSERT_EQ(block->rows.size(), 1U);
  const LaidOutRow& row = block->rows[0];
  const auto pens =
      reference_pens(text, static_cast<double>(c.size) * c.pixels_per_point, c.hinting);
  ASSERT_EQ(row.glyphs.size(), text.size());
  ASSERT_EQ(pens.size(), text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(row.glyphs[i].x * c.pixels_per_point, snap(pens[i], c.subpixel)) << "glyph " << i;
  }
  // The end is snapped before it is rounded up, and the order matters: 10.1 snaps to 10.0 and
  // gives a width of 10, where rounding up directly would give 11.
  const double width = std::ceil(snap(pens.back(), c.subpixel));
  EXPECT_EQ(row.size.x * c.pixels_per_point, width);
}

// For 14 points at 8 pixels per point the size is 112 pixels: the height is 131.25 rounded up to
// 132, and the baseline is 132 - 27.34 = 104.66, rounded to 105. The baseline is measured up from
// the rounded row bottom, and the second row starts exactly one height down.
TEST_P(PixelGrid, RowHeightAndBaselineComeFromTheLineMetrics) {
  const GridCase c = GetParam();
  Engine engine =
      roboto_engine(EngineOptions{.font_hinting = c.hinting, .subpixel_placement = c.subpixel});
  const auto block = engine.layout(single_section("Hg\nHg", c.size), c.pixels_per_point, true);
  ASSERT_EQ(block->rows.size(), 2U);
  // The expected size is rounded to 1/64 pixel, the step in which font sizes are given: 106.4
  // becomes 106.40625.
  const double pixels = std::round(static_cast<double>(c.size) * c.pixels_per_point * 64.0) / 64.0;
  // hhea: ascender 1900, descender -500, line gap 0, 2048 units per em.
  const double height = std::ceil(2400.0 / 2048.0 * pixels);
  const double baseline = std::round(height - 500.0 / 2048.0 * pixels);
  for (std::size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(block->rows[r].offset.y * c.pixels_per_point, height * static_cast<double>(r));
    EXPECT_EQ(block->rows[r].size.y * c.pixels_per_point, height);
    EXPECT_EQ(block->rows[r].glyphs[0].y * c.pixels_per_point, baseline);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Policy, PixelGrid,
    ::testing::Values(GridCase{14.0F, 8.0F, false, true}, GridCase{14.0F, 8.0F, true, true},
                      GridCase{13.3F, 8.0F, false, true}, GridCase{13.3F, 8.0F, true, false},
                      GridCase{13.3F, 8.0F, false, false}, GridCase{48.0F, 1.0F, false, true},
                      GridCase{9.0F, 2.5F, true, true}),
    [](const ::testing::TestParamInfo<GridCase>& case_info) {
      // Test names may hold only letters, digits and underscores, so both numbers are multiplied
      // by ten to lose the decimal point: 13.3 at 8 gives "size133_ppp80". All four fields go in
      // because names must be unique.
      const GridCase& c = case_info.param;
      return "size" + std::to_string(std::lround(c.size * 10.0F)) + "_ppp" +
             std::to_string(std::lround(c.pixels_per_point * 10.0F)) +
             (c.hinting ? "_hinted" : "_unhinted") + (c.subpixel ? "_quarter" : "_whole");
    });

TEST(PixelGridLigature, CharactersOfALigatureWithoutCaretsSplitItsAdvanceEvenly) {
  // The font's "ffi" ligature has no GDEF carets.
  Engine engine = roboto_engine(EngineOptions{.font_hinting = false});
  const auto block = engine.layout(single_section("ffi", 100.0F), 1.0F, true);
  const auto& glyphs = block->rows.at(0).glyphs;
  ASSERT_EQ(glyphs.size(), 3U);
  const double advance = 1748.0 / 2048.0 * 100.0;  // the ligature glyph's hmtx advance
  EXPECT_EQ(glyphs[0].x, 0.0F);
  EXPECT_EQ(glyphs[1].x, snap(advance / 3.0, true));
  EXPECT_EQ(glyphs[2].x, snap(advance * 2.0 / 3.0, true));
  EXPECT_EQ(block->rows[0].size.x, std::ceil(snap(advance, true)));
}

// The engines differ in the coverage mapping and the texture limit only, so a difference in any
// pen would mean that an image setting had leaked into layout.
TEST(PixelGridOptions, ImageOptionsDoNotMovePositions) {
  Engine linear = roboto_engine(
      EngineOptions{.alpha_from_coverage = AlphaFromCoverage::Linear, .max_texture_side = 64});
  Engine squared = roboto_engine(EngineOptions{});
  const auto a = linear.layout(single_section("Wave To", 14.0F), 8.0F, true);
  const auto b = squared.layout(single_section("Wave To", 14.0F), 8.0F, true);
  ASSERT_EQ(a->rows.at(0).glyphs.size(), b->rows.at(0).glyphs.size());
  for (std::size_t i = 0; i < a->rows[0].glyphs.size(); ++i) {
    EXPECT_EQ(a->rows[0].glyphs[i].x, b->rows[0].glyphs[i].x);
  }
}

}  // namespace
}  // namespace text_layout
