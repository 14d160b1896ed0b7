// Every float input gives the documented result: NaN, infinities, zero, negative and huge
// values each lay out exactly like the ordinary value that the engine's header names.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "roboto_engine.hpp"

namespace text_layout {
namespace {

using testing::format_of_size;
using testing::roboto_engine;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Picks the one float that lay_with replaces. A new entry needs a case in its switch, and also an
// assignment after the append if the value belongs to the request itself.
enum class Input : std::uint8_t {
  PixelsPerPoint,
  FontSize,
  WrapWidth,
  LeadingSpace,
  LetterSpacing,
  LineHeight,
  FirstRowMinHeight
};

// Also turns the pixel limit on font sizes into points in the table of cases below.
constexpr float DEFAULT_PIXELS_PER_POINT = 8.0F;

// Lays out the same text each time with a single float replaced by value and the rest left
// ordinary, so a difference between two calls can come only from that float.
std::shared_ptr<const LaidOutBlock> lay_with(Engine& engine, Input input, float value) {
  TextFormat format = format_of_size(12.0F);
  float leading = 0.0F;
  float pixels_per_point = DEFAULT_PIXELS_PER_POINT;
  LayoutRequest request;
  switch (input) {
    case Input::PixelsPerPoint:
      pixels_per_point = value;
      break;
    case Input::FontSize:
      format.size = value;
      break;
    case Input::LeadingSpace:
      leading = value;
      break;
    case Input::LetterSpacing:
      format.extra_letter_spacing = value;
      break;
    case Input::LineHeight:
      format.line_height = value;
      break;
    // These two are fields of the request and are set further down; they are listed here so that
    // the switch names every enumerator.
    case Input::WrapWidth:
    case Input::FirstRowMinHeight:
      break;
  }
  // Format and leading space are handed over together with the text, so the switch has to fill
  // them in first. The line feed gives a second row, so effects on later rows show up as well.
  request.append("Wave to the rail\nsecond", leading, format);
  if (input == Input::WrapWidth) {
    request.wrap.max_width = value;
  }
  if (input == Input::FirstRowMinHeight) {
    request.first_row_min_height = value;
  }
  return engine.layout(std::move(request), pixels_per_point, true);
}

// Needed beside the comparison of layouts, because infinity equals infinity: two layouts that both
// overflowed would still compare equal.
void expect_finite(const LaidOutBlock& block) {
  EXPECT_TRUE(std::isfinite(block.size.x) && std::isfinite(block.size.y));
  for (const LaidOutRow& row : block.rows) {
    EXPECT_TRUE(std::isfinite(row.offset.x) && std::isfinite(row.offset.y));
    EXPECT_TRUE(std::isfinite(row.size.x) && std::isfinite(row.size.y));
    for (const Glyph& glyph : row.glyphs) {
      EXPECT_TRUE(std::isfinite(glyph.x) && std::isfinite(glyph.y) && std::isfinite(glyph.advance));
    }
  }
}

// Compares exactly, without a tolerance, because an odd input has to act as its ordinary value
// does, not merely come close. The size assertions leave this helper early, which keeps the
// indexing below them within both vectors.
void expect_same_layout(const LaidOutBlock& actual, const LaidOutBlock& expected) {
  EXPECT_EQ(actual.pixels_per_point, expected.pixels_per_point);
  EXPECT_EQ(actual.size.x, expected.size.x);
  EXPECT_EQ(actual.size.y, expected.size.y);
  ASSERT_EQ(actual.rows.size(), expected.rows.size());
  for (std::size_t r = 0; r < actual.rows.size(); ++r) {
    const LaidOutRow& a = actual.rows[r];
    const LaidOutRow& e = expected.rows[r];
    EXPECT_EQ(a.offset.x, e.offset.x);
    EXPECT_EQ(a.offset.y, e.offset.y);
    EXPECT_EQ(a.size.x, e.size.x);
    EXPECT_EQ(a.size.y, e.size.y);
    ASSERT_EQ(a.glyphs.size(), e.glyphs.size());
    for (std::size_t g = 0; g < a.glyphs.size(); ++g) {
      EXPECT_EQ(a.glyphs[g].chr, e.glyphs[g].chr);
      EXPECT_EQ(a.glyphs[g].x, e.glyphs[g].x);
      EXPECT_EQ(a.glyphs[g].y, e.glyphs[g].y);
      EXPECT_EQ(a.glyphs[g].advance, e.glyphs[g].advance);
    }
  }
}

struct FloatCase {
  const char* name;
  Input input;
  float value;
  float same_as;  // the ordinary value that must give the identical layout
};

// Zero and negative densities count as 1, while a tiny positive one is raised to the minimum. The
// font size limit is in pixels, so at 8 pixels per point it is divided by 8 to give points.
// Infinity is not treated alike everywhere: for leading space and letter spacing it counts as 0
// although 1.0e30 is cut to the maximum, but for line height and first row height it gives the
// maximum. A wrap width of 0 acts like a negative one.
const std::vector<FloatCase> CASES{
    {"density NaN", Input::PixelsPerPoint, NaN, 1.0F},
    {"density 0", Input::PixelsPerPoint, 0.0F, 1.0F},
    {"density negative", Input::PixelsPerPoint, -8.0F, 1.0F},
    {"density -inf", Input::PixelsPerPoint, -INF, 1.0F},
    {"density +inf", Input::PixelsPerPoint, INF, MAX_PIXELS_PER_POINT},
    {"density huge", Input::PixelsPerPoint, 1.0e30F, MAX_PIXELS_PER_POINT},
    {"density tiny", Input::PixelsPerPoint, 1.0e-30F, MIN_PIXELS_PER_POINT},
    {"size NaN", Input::FontSize, NaN, 0.0F},
    {"size negative", Input::FontSize, -12.0F, 0.0F},
    {"size -inf", Input::FontSize, -INF, 0.0F},
    {"size +inf", Input::FontSize, INF, MAX_FONT_PIXELS / DEFAULT_PIXELS_PER_POINT},
    {"size huge", Input::FontSize, 1.0e30F, MAX_FONT_PIXELS / DEFAULT_PIXELS_PER_POINT},
    {"wrap NaN", Input::WrapWidth, NaN, INF},
    {"wrap huge", Input::WrapWidth, 1.0e30F, INF},
    {"wrap 0", Input::WrapWidth, 0.0F, -1.0F},
    {"wrap -inf", Input::WrapWidth, -INF, -1.0F},
    {"leading NaN", Input::LeadingSpace, NaN, 0.0F},
    {"leading +inf", Input::LeadingSpace, INF, 0.0F},
    {"leading -inf", Input::LeadingSpace, -INF, 0.0F},
    {"leading huge", Input::LeadingSpace, 1.0e30F, MAX_LENGTH_POINTS},
    {"leading -huge", Input::LeadingSpace, -1.0e30F, -MAX_LENGTH_POINTS},
    {"spacing NaN", Input::LetterSpacing, NaN, 0.0F},
    {"spacing +inf", Input::LetterSpacing, INF, 0.0F},
    {"spacing huge", Input::LetterSpacing, 1.0e30F, MAX_LENGTH_POINTS},
    {"line height negative", Input::LineHeight, -5.0F, 0.0F},
    {"line height +inf", Input::LineHeight, INF, MAX_LENGTH_POINTS},
    {"min height NaN", Input::FirstRowMinHeight, NaN, 0.0F},
    {"min height -inf", Input::FirstRowMinHeight, -INF, 0.0F},
    {"min height +inf", Input::FirstRowMinHeight, INF, MAX_LENGTH_POINTS},
};

TEST(FloatInputs, EachValueLaysOutLikeItsDocumentedEquivalent) {
  Engine engine = roboto_engine(EngineOptions{});
  for (const FloatCase& c : CASES) {
    // Failures are reported from inside the helpers, so without this trace they would not say
    // which case was running.
    SCOPED_TRACE(c.name);
    const auto actual = lay_with(engine, c.input, c.value);
    const auto expected = lay_with(engine, c.input, c.same_as);
    expect_finite(*actual);
    expect_same_layout(*actual, *expected);
  }
}

// Stands apart from the table because an absent line height has no float to put in same_as. The
// reference is a request that leaves line_height at its default.
TEST(FloatInputs, NaNLineHeightCountsAsAbsent) {
  Engine engine = roboto_engine(EngineOptions{});
  LayoutRequest nan_height;
  TextFormat format = format_of_size(12.0F);
  format.line_height = NaN;
  nan_height.append("Wave", 0.0F, format);
  const auto automatic = engine.layout(testing::single_section("Wave", 12.0F), 8.0F, true);
  expect_same_layout(*engine.layout(std::move(nan_height), 8.0F, true), *automatic);
}

TEST(FloatInputs, SizeZeroTakesNoRoom) {
  Engine engine = roboto_engine(EngineOptions{});
  const auto block = lay_with(engine, Input::FontSize, 0.0F);
  // One row on each side of the line feed: the rows exist even though they have no height.
  ASSERT_EQ(block->rows.size(), 2U);
  for (const LaidOutRow& row : block->rows) {
    EXPECT_EQ(row.size.x, 0.0F);
    EXPECT_EQ(row.size.y, 0.0F);
    // Characters keep their glyphs at size zero, all at x 0, so code that maps characters to
    // glyphs still finds them.
    EXPECT_FALSE(row.glyphs.empty());
    for (const Glyph& glyph : row.glyphs) {
      EXPECT_EQ(glyph.x, 0.0F);
    }
  }
}

TEST(FloatInputs, ZeroWidthPutsEveryWordOnARowOfItsOwn) {
  Engine engine = roboto_engine(EngineOptions{});
  // The first paragraph gives four rows, "Wave", "to", "the" and "rail", and "second" gives the
  // fifth.
  const auto block = lay_with(engine, Input::WrapWidth, 0.0F);
  // "Wave to the rail" and "second"
  EXPECT_EQ(block->rows.size(), 5U);
}

}  // namespace
}  // namespace text_layout
