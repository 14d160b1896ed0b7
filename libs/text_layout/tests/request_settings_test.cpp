// Each setting of a layout request, at values other than the ones the tool uses.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <utf8/utf8.hpp>

#include "roboto_engine.hpp"

namespace text_layout {
namespace {

using testing::format_of_size;
using testing::roboto_engine;
using testing::single_section;

// A power of two, so dividing pixel positions by it is exact in floating point and many checks
// below can compare with equality.
constexpr float PPP = 8.0F;
const std::string PROSE = "alpha beta gamma delta epsilon zeta";

// Keeps spaces, line feeds and overflow marks, so comparing two results compares everything the
// row holds.
std::u32string chars_of(const LaidOutRow& row) {
  std::u32string out;
  for (const Glyph& glyph : row.glyphs) {
    out.push_back(glyph.chr);
  }
  return out;
}

// Where the row's last non-space glyph ends, in points from the block's left edge.
float visible_right(const LaidOutRow& row) {
  // Walks back over trailing spaces. Glyph positions are relative to the row, so its offset is
  // added to reach the block's edge; a row of spaces alone, or an empty one, falls through to its
  // left edge.
  for (auto it = row.glyphs.rbegin(); it != row.glyphs.rend(); ++it) {
    if (it->chr != U' ') {
      return row.offset.x + it->x + it->advance;
    }
  }
  return row.offset.x;
}

// GoogleTest builds a fresh fixture for each test, so tests do not share an engine, while the
// layouts within one test do.
class RequestSettings : public ::testing::Test {
 protected:
  std::shared_ptr<const LaidOutBlock> lay(LayoutRequest request) {
    return engine_.layout(std::move(request), PPP, true);
  }
  LayoutRequest wrapped(const std::string& text, float width) {
    LayoutRequest request = single_section(text, 14.0F);
    request.wrap.max_width = width;
    return request;
  }

  Engine engine_ = roboto_engine(EngineOptions{});
};

// The uncut layout is the reference and must have more than two rows, or the limit would have
// nothing to cut. The first row has to stay as it was; the second must be a beginning of the uncut
// one plus the mark.
TEST_F(RequestSettings, RowLimitCutsAndEndsWithTheOverflowCharacter) {
  const auto unlimited = lay(wrapped(PROSE, 90.0F));
  ASSERT_GT(unlimited->rows.size(), 2U);
  LayoutRequest request = wrapped(PROSE, 90.0F);
  request.wrap.max_rows = 2;
  const auto cut = lay(std::move(request));
  ASSERT_EQ(cut->rows.size(), 2U);
  EXPECT_EQ(chars_of(cut->rows[0]), chars_of(unlimited->rows[0]));
  const std::u32string last = chars_of(cut->rows[1]);
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last.back(), U'\u2026');
  const std::u32string kept = last.substr(0, last.size() - 1);
  EXPECT_EQ(chars_of(unlimited->rows[1]).substr(0, kept.size()), kept);
  EXPECT_NE(kept.back(), U' ');  // trailing white space goes before the mark
  // The mark counts towards the width, so characters may have to go to make room for it.
  EXPECT_LE(visible_right(cut->rows[1]), 90.0F);
}

// The mark appears only when something was cut: two rows with a limit of two stay unmarked. A mark
// that cannot stand in a row, a surrogate or a line feed, is replaced by U+FFFD. An empty row
// takes the mark alone, and a limit of zero leaves no row to carry one.
TEST_F(RequestSettings, RowLimitVariants) {
  struct Case {
    const char* name;
    std::string text;
    std::uint32_t max_rows;
    std::optional<char32_t> overflow;
    std::vector<std::u32string> rows;
  };
  const std::vector<Case> cases{
      {"no rows", "a\nb", 0, U'\u2026', {}},
      {"cut at a line feed", "a\nb\nc", 2, U'\u2026', {U"a", U"b\u2026"}},
      {"exactly enough rows", "a\nb", 2, U'\u2026', {U"a", U"b"}},
      {"no mark", "a\nb\nc", 2, std::nullopt, {U"a", U"b"}},
      {"surrogate as mark", "a\nb", 1, char32_t{0xD800}, {U"a\uFFFD"}},
      {"line feed as mark", "a\nb", 1, U'\n', {U"a\uFFFD"}},
      {"empty row before the cut", "\nb", 1, U'~', {U"~"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutRequest request = single_section(c.text, 14.0F);
    request.wrap.max_rows = c.max_rows;
    request.wrap.overflow_character = c.overflow;
    const auto block = lay(std::move(request));
    ASSERT_EQ(block->rows.size(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(chars_of(block->rows[r]), c.rows[r]);
    }
  }
}

// Without the option the word stays whole and overflows on one row; with it, each row must fit in
// 40 points.
TEST_F(RequestSettings, BreakAnywhereSplitsWordsThatDoNotFit) {
  const std::string word = "Supercalifragilisticexpialidocious";
  EXPECT_EQ(lay(wrapped(word, 40.0F))->rows.size(), 1U);
  LayoutRequest request = wrapped(word, 40.0F);
  request.wrap.break_anywhere = true;
  const auto block = lay(std::move(request));
  ASSERT_GT(block->rows.size(), 3U);
  std::u32string all;
  for (const LaidOutRow& row : block->rows) {
    EXPECT_LE(row.size.x, 40.0F);
    all += chars_of(row);
  }
  // Joining the rows shows that no character was lost, doubled or moved at a break. Widening byte
  // by byte is enough because the word is ASCII.
  EXPECT_EQ(all, std::u32string(word.begin(), word.end()));
}

TEST_F(RequestSettings, HorizontalAlignmentWithinTheWrapWidth) {
  // Offsets snap to quarter pixels: 1/32 point at 8 pixels per point.
  const auto snapped = [](float points) { return std::round(points * 4.0F * PPP) / (4.0F * PPP); };
  for (const bool keep_trailing : {false, true}) {
    SCOPED_TRACE(keep_trailing);
    LayoutRequest left = wrapped("Wave to ", 200.0F);
    left.keep_trailing_whitespace_for_alignment = keep_trailing;
    left.round_output_to_pixels = false;  // so the row's size is its snapped width
    // The copies are made before `left` is moved into the layout, so the three requests differ in
    // alignment alone.
    LayoutRequest center = left;
    center.halign = HorizontalAlign::Center;
    LayoutRequest right = left;
    right.halign = HorizontalAlign::Right;
    // Copies the row, since the block returned by `lay` is held only until the end of the
    // statement.
    const LaidOutRow left_row = lay(std::move(left))->rows.at(0);
    const LaidOutRow center_row = lay(std::move(center))->rows.at(0);
    const LaidOutRow right_row = lay(std::move(right))->rows.at(0);
    // Without the trailing space the counted width ends where the space starts.
    const float counted = keep_trailing ? left_row.size.x : left_row.glyphs.back().x;
    EXPECT_EQ(left_row.offset.x, 0.0F);
    EXPECT_EQ(center_row.offset.x, snapped((200.0F - counted) / 2.0F));
    EXPECT_EQ(right_row.offset.x, snapped(200.0F - counted));
  }
}

// With no wrap width the widest row sets the box: it stays at 0, and the short row is pushed until
// the right edges meet.
TEST_F(RequestSettings, WithoutAWidthRowsAlignToTheWidestRow) {
  LayoutRequest request = single_section("a\nmuch wider", 14.0F);
  request.halign = HorizontalAlign::Right;
  const auto block = lay(std::move(request));
  ASSERT_EQ(block->rows.size(), 2U);
  EXPECT_EQ(block->rows[1].offset.x, 0.0F);
  EXPECT_EQ(block->rows[0].offset.x + block->rows[0].size.x, block->rows[1].size.x);
}

// Justifying must not change the number of rows, so the plain layout serves as reference. The
// right edge is measured without trailing spaces, which therefore do not count towards the 120
// points.
TEST_F(RequestSettings, JustifyFillsEveryRowButAParagraphsLast) {
  LayoutRequest request = wrapped(PROSE, 120.0F);
  request.justify = true;
  const auto justified = lay(std::move(request));
  const auto plain = lay(wrapped(PROSE, 120.0F));
  ASSERT_EQ(justified->rows.size(), plain->rows.size());
  ASSERT_GT(justified->rows.size(), 1U);
  // Stops before the last row, which is checked below to end where the plain one does.
  for (std::size_t r = 0; r + 1 < justified->rows.size(); ++r) {
    // The last glyph's start is snapped to a quarter pixel, its advance is not.
    EXPECT_NEAR(visible_right(justified->rows[r]), 120.0F, 0.25F / PPP) << r;
  }
  const LaidOutRow& last = justified->rows.back();
  EXPECT_EQ(visible_right(last), visible_right(plain->rows.back()));
}

// The minimum raises the first row only: the second starts at 40 but keeps its natural height, 132
// / 8 = 16.5 points. A line height of 30 replaces that natural height, so the second row starts at
// 30.
TEST_F(RequestSettings, FirstRowMinimumHeightAndLineHeight) {
  LayoutRequest tall_first = single_section("a\nb", 14.0F);
  tall_first.first_row_min_height = 40.0F;
  const auto block = lay(std::move(tall_first));
  EXPECT_EQ(block->rows.at(0).size.y, 40.0F);
  EXPECT_EQ(block->rows.at(1).offset.y, 40.0F);
  EXPECT_LT(block->rows.at(1).size.y, 40.0F);

  TextFormat format = format_of_size(14.0F);
  format.line_height = 30.0F;
  LayoutRequest spaced;
  spaced.append("a\nb", 0.0F, format);
  const auto spaced_block = lay(std::move(spaced));
  EXPECT_EQ(spaced_block->rows.at(0).size.y, 30.0F);
  EXPECT_EQ(spaced_block->rows.at(1).offset.y, 30.0F);
}

// The 30 point "X" sets the row height: 281.25 pixels rounded up to 282, or 35.25 points. The
// small "x" then has spare room to move in, and its baseline shows where it went.
TEST_F(RequestSettings, VerticalAlignmentOfASmallerSectionInATallRow) {
  std::vector<float> small_baselines;
  for (const VerticalAlign valign :
       {VerticalAlign::Top, VerticalAlign::Center, VerticalAlign::Bottom}) {
    TextFormat small = format_of_size(10.0F);
    small.valign = valign;
    TextFormat big = format_of_size(30.0F);
    big.valign = valign;
    LayoutRequest request;
    request.append("x", 0.0F, small);
    request.append("X", 0.0F, big);
    const auto block = lay(std::move(request));
    const LaidOutRow& row = block->rows.at(0);
    ASSERT_EQ(row.glyphs.size(), 2U);
    EXPECT_EQ(row.glyphs[0].section, 0U);
    EXPECT_EQ(row.glyphs[1].section, 1U);
    EXPECT_EQ(row.size.y, std::ceil(2400.0F / 2048.0F * 30.0F * PPP) / PPP);
    small_baselines.push_back(row.glyphs[0].y);
  }
  // Positions grow downwards, so top alignment gives the smallest baseline.
  EXPECT_LT(small_baselines[0], small_baselines[1]);
  EXPECT_LT(small_baselines[1], small_baselines[2]);
  // At the top the baseline lies one ascent below the row's edge: 74.2 pixels, rounded to 74, or
  // 9.25 points.
  EXPECT_EQ(small_baselines[0], std::round(1900.0F / 2048.0F * 10.0F * PPP) / PPP);
}

// The leading space moves every glyph by 5 points, and each character before a glyph adds 2 more,
// so the fourth moves by 5 + 6 = 11. These are whole pixels at this scale, so snapping does not
// disturb the exact comparison.
TEST_F(RequestSettings, LetterSpacingAndLeadingSpaceMovePens) {
  const LaidOutRow plain = lay(single_section("Wave", 14.0F))->rows.at(0);
  TextFormat format = format_of_size(14.0F);
  format.extra_letter_spacing = 2.0F;
  LayoutRequest request;
  request.append("Wave", 5.0F, format);
  const LaidOutRow spaced = lay(std::move(request))->rows.at(0);
  ASSERT_EQ(spaced.glyphs.size(), plain.glyphs.size());
  for (std::size_t i = 0; i < plain.glyphs.size(); ++i) {
    EXPECT_EQ(spaced.glyphs[i].x, plain.glyphs[i].x + 5.0F + 2.0F * static_cast<float>(i));
  }
  // Letter spacing also follows the last character, so it counts four times, not three.
  EXPECT_EQ(spaced.size.x, plain.size.x + 5.0F + 2.0F * 4.0F);
}

// The line feed must stay in the row as a character of its own instead of being dropped or
// replaced.
TEST_F(RequestSettings, LineFeedsAreCharactersWhenTheyDoNotBreakRows) {
  LayoutRequest request = single_section("a\nb", 14.0F);
  request.break_on_newline = false;
  const auto block = lay(std::move(request));
  ASSERT_EQ(block->rows.size(), 1U);
  EXPECT_EQ(chars_of(block->rows[0]), U"a\nb");
}

// The test engine binds fonts to the proportional family alone. Monospace text still gives one
// glyph per character, which keeps glyph and character counts equal, but the row has neither width
// nor height.
TEST_F(RequestSettings, AnEmptyFamilyLaysItsCharactersOutWithoutRoom) {
  TextFormat mono = format_of_size(14.0F);
  mono.family = FontFamily::Monospace;
  LayoutRequest request;
  request.append("code", 0.0F, mono);
  const auto block = lay(std::move(request));
  const LaidOutRow& row = block->rows.at(0);
  EXPECT_EQ(row.glyphs.size(), 4U);
  EXPECT_EQ(row.size.x, 0.0F);
  EXPECT_EQ(row.size.y, 0.0F);
}

// The request was moved into the engine, so the block's own copy is where these settings must be
// found afterwards.
TEST_F(RequestSettings, PaintSettingsTravelWithTheBlock) {
  TextFormat format = format_of_size(14.0F);
  format.color = Color32{1, 2, 3, 4};
  format.italics = true;
  format.underline = LineStroke{1.5F, Color32{9, 9, 9, 255}};
  LayoutRequest request;
  request.append("paint", 0.0F, format);
  const auto block = lay(std::move(request));
  const TextFormat& kept = block->request.sections().at(0).format;
  EXPECT_EQ(kept.color.b, 3);
  EXPECT_TRUE(kept.italics);
  EXPECT_EQ(kept.underline.width, 1.5F);
  EXPECT_EQ(block->request.text(), "paint");
}

// The two bytes of U+00E9 lie in different sections. The text has to be decoded as a whole, since
// neither byte is a character by itself, and the section holding the first byte decides the
// format.
TEST_F(RequestSettings, ACharacterSplitAcrossSectionsBelongsToTheFirst) {
  LayoutRequest request;
  request.append("a\xC3", 0.0F, format_of_size(10.0F));
  request.append("\xA9z", 0.0F, format_of_size(20.0F));
  const auto block = lay(std::move(request));
  const LaidOutRow& row = block->rows.at(0);
  ASSERT_EQ(row.glyphs.size(), 3U);
  EXPECT_EQ(row.glyphs[1].chr, U'\u00E9');
  EXPECT_EQ(row.glyphs[1].section, 0U);
  EXPECT_EQ(row.glyphs[2].section, 1U);
}

}  // namespace
}  // namespace text_layout
