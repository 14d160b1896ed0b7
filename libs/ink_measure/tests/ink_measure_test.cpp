// The ink measurement on rasters drawn from the embedded font with known sub-pixel moves: every
// cluster found where it was drawn, to 0.005 user units at the default scale, and another font's
// glyph told apart.
#include <ink_measure/ink_measure.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <korvane_paint/font.hpp>

#include "shaped_row.hpp"

namespace ink_measure {
namespace {

using testing::shaped_row;

// At the default scale of 8 pixels a unit (the refusal messages below print it) this is 0.04 of a
// device pixel, so an answer rounded to a whole or half pixel fails the quarter-pixel cases.
constexpr double TOLERANCE = 0.005;  // user units
constexpr double FONT_SIZE = 14.0;
constexpr double BASELINE = 18.0;
// In device pixels, while the font size and baseline are in user units: 1000 x 200 pixels hold 125
// x 25 units, and the baseline at 18 units falls on pixel row 144.
constexpr int WIDTH = 1000;
constexpr int HEIGHT = 200;
const RasterPlacement PLACEMENT{};  // the default scale, from the user-space origin

// Built on the first call and then shared by the tests of the process, both to draw the rasters
// and to measure them. If the font were refused, std::get would throw here, because make would
// have given a string instead.
InkMeasurer& roboto() {
  static InkMeasurer measurer = std::get<InkMeasurer>(InkMeasurer::make(korvane_paint::ROBOTO));
  return measurer;
}

std::vector<std::uint8_t> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector rather than an error, so the caller has to
  // check for that.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The row with glyph `index` (every glyph when npos) moved by (dx, dy) device pixels.
RowGlyphs moved(RowGlyphs row, double dx, double dy, std::size_t index = std::string::npos) {
  // The row is a copy, so the caller keeps the unmoved places to measure against. Moves come in
  // device pixels but places are in user units: 0.25 pixels at scale 8 adds 0.03125 units.
  for (std::size_t i = 0; i < row.glyphs.size(); ++i) {
    if (index == std::string::npos || i == index) {
      row.glyphs[i].x += dx / PLACEMENT.scale;
      row.glyphs[i].y += dy / PLACEMENT.scale;
    }
  }
  return row;
}

// Each glyph its own cluster, so that every glyph's place is reported.
RowGlyphs one_cluster_a_glyph(RowGlyphs row) {
  // Overwrites the byte offsets that shaping gave, so that cluster i is glyph i and the results
  // can be compared with the glyphs index by index.
  for (std::size_t i = 0; i < row.glyphs.size(); ++i) {
    row.glyphs[i].cluster = i;
  }
  return row;
}

std::vector<ClusterInk> measured(const RowGlyphs& expected, const Raster& raster) {
  auto result = roboto().measure(expected, raster, PLACEMENT);
  // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT. The
  // refusal text is only fetched when the check fails; the std::get after it then throws, which
  // ends the test.
  EXPECT_TRUE(std::holds_alternative<std::vector<ClusterInk>>(result))
      << std::get<std::string>(result);
  return std::get<std::vector<ClusterInk>>(result);
}

// Every cluster Measured, at the place of its first glyph in `drawn`.
void expect_found_where_drawn(const RowGlyphs& expected, const RowGlyphs& drawn,
                              const std::string& name) {
  // The measurer is given the unmoved row and a picture of the moved one, so the moved places can
  // only be learned from the ink.
  const std::vector<ClusterInk> found =
      measured(expected, roboto().draw(drawn, WIDTH, HEIGHT, PLACEMENT));
  // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test goes
  // on to its next case. The count matches only if each drawn glyph is a cluster of its own.
  ASSERT_EQ(found.size(), drawn.glyphs.size()) << name;
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].cluster, drawn.glyphs[i].cluster) << name;
    EXPECT_EQ(found[i].status, InkStatus::Measured) << name << " glyph " << i;
    EXPECT_NEAR(found[i].x, drawn.glyphs[i].x, TOLERANCE) << name << " glyph " << i;
    EXPECT_NEAR(found[i].y, drawn.glyphs[i].y, TOLERANCE) << name << " glyph " << i;
    // A sub-pixel move must not lower the score: the glyph is matched at its moved place, not
    // merely near it.
    EXPECT_GT(found[i].score, 0.99) << name << " glyph " << i;
  }
}

struct MoveCase {
  const char* name;
  const char* text;
  double dx;  // device pixels
  double dy;
  // Counted from zero in the shaped row, not in bytes of the text; it goes straight to `moved`,
  // where npos means every glyph.
  std::size_t glyph;  // the glyph moved, or npos for the whole row
};

TEST(InkMeasure, FindsEveryGlyphWhereItWasDrawn) {
  constexpr std::size_t ROW = std::string::npos;
  // A whole-row move keeps the spacing, while the cases with an index move one glyph against its
  // neighbours: 6 is the "g" of "Hamburgefonstiv" and 3 the second "i" of "minimum". The largest
  // drift, five pixels, is 0.625 user units.
  const MoveCase cases[] = {
      {"in place", "Hamburgefonstiv", 0.0, 0.0, ROW},
      {"a whole pixel right", "Hamburgefonstiv", 1.0, 0.0, ROW},
      {"a whole pixel down", "Hamburgefonstiv", 0.0, 1.0, ROW},
      {"half a pixel right", "Hamburgefonstiv", 0.5, 0.0, ROW},
      {"half a pixel up", "Hamburgefonstiv", 0.0, -0.5, ROW},
      {"a quarter pixel left and down", "Hamburgefonstiv", -0.25, 0.25, ROW},
      {"three quarters right, a quarter up", "Hamburgefonstiv", 0.75, -0.25, ROW},
      {"a 64th of a pixel", "Hamburgefonstiv", 1.0 / 64.0, 1.0 / 64.0, ROW},
      {"drifted by five pixels", "Hamburgefonstiv", 5.0, 1.0, ROW},
      {"kerned pair, its second glyph a quarter pixel on", "AV", 0.25, 0.0, 1},
      {"kerned pair, its second glyph half a pixel back", "To", -0.5, 0.25, 1},
      {"one glyph half a pixel on in a word", "Hamburgefonstiv", 0.5, -0.25, 6},
      {"one glyph a pixel and a quarter on", "minimum", 1.25, 0.0, 3},
  };
  for (const MoveCase& test : cases) {
    // Starting at 2 user units leaves 16 pixels to the left of the first origin, room for the
    // leftward moves.
    const RowGlyphs expected =
        one_cluster_a_glyph(shaped_row(korvane_paint::ROBOTO, test.text, FONT_SIZE, 2.0, BASELINE));
    expect_found_where_drawn(expected, moved(expected, test.dx, test.dy, test.glyph), test.name);
  }
}

TEST(InkMeasure, FollowsTheHintingOfTheModel) {
  constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    InkOptions drawn;  // how the reader drew
    InkOptions model;  // how the measurer models it
    double font_size;
  };
  // The second option is a size limit in device pixels an em, above which the model expects no
  // hinting. At 8 pixels a unit, size 12 is 96 pixels, under 256, and size 48 is 384, over it, so
  // an unhinted reader must match there.
  const Case cases[] = {
      {"light hinting", {Hinting::Light, UNBOUNDED}, {Hinting::Light, UNBOUNDED}, 12.0},
      {"light hinting below the model's limit",
       {Hinting::Light, UNBOUNDED},
       {Hinting::Light, 256.0},
       12.0},
      {"no hinting above the model's limit",
       {Hinting::None, UNBOUNDED},
       {Hinting::Light, 256.0},
       48.0},
  };
  for (const Case& test : cases) {
    // Two separate measurers, so that the drawing and the model can differ in their options; the
    // shared one has a single set.
    auto reader = std::get<InkMeasurer>(InkMeasurer::make(korvane_paint::ROBOTO, test.drawn));
    auto model = std::get<InkMeasurer>(InkMeasurer::make(korvane_paint::ROBOTO, test.model));
    const RowGlyphs expected = one_cluster_a_glyph(
        shaped_row(korvane_paint::ROBOTO, "Hamburgefonstiv", test.font_size, 2.0, 60.0));
    const RowGlyphs drawn = moved(expected, 0.25, 0.5);
    // The raster is larger than in the other tests because the 48-unit row needs it: 4000 x 600
    // pixels are 500 x 75 units, with the baseline at 60.
    auto result = model.measure(expected, reader.draw(drawn, 4000, 600, PLACEMENT), PLACEMENT);
    ASSERT_TRUE(std::holds_alternative<std::vector<ClusterInk>>(result)) << test.name;
    const auto& found = std::get<std::vector<ClusterInk>>(result);
    ASSERT_EQ(found.size(), drawn.glyphs.size()) << test.name;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].status, InkStatus::Measured) << test.name << " glyph " << i;
      EXPECT_NEAR(found[i].x, drawn.glyphs[i].x, TOLERANCE) << test.name << " glyph " << i;
      EXPECT_NEAR(found[i].y, drawn.glyphs[i].y, TOLERANCE) << test.name << " glyph " << i;
    }
  }
}

TEST(InkMeasure, SeparatesGlyphsWhoseInkOverlaps) {
  // "W" and "A" pushed into each other by a third of an em, then each moved its own way.
  RowGlyphs expected =
      one_cluster_a_glyph(shaped_row(korvane_paint::ROBOTO, "WA", FONT_SIZE, 2.0, BASELINE));
  // About 4.67 units, or 37 pixels, to the left. It is done before `drawn` is copied, so the
  // measurer expects the overlap and has only the small moves to find.
  expected.glyphs[1].x -= FONT_SIZE / 3.0;
  // The inner call moves the W and the outer one the A. They end 0.75 pixels further apart across,
  // so one shift common to both glyphs cannot satisfy the checks.
  const RowGlyphs drawn = moved(moved(expected, -0.25, 0.0, 0), 0.5, 0.25, 1);
  expect_found_where_drawn(expected, drawn, "overlapping W and A");
}

TEST(InkMeasure, FindsAMarkOverItsBase) {
  // q and a combining acute accent (no precomposed form exists), placed by the font's mark
  // attachment.
  const RowGlyphs expected = one_cluster_a_glyph(
      shaped_row(korvane_paint::ROBOTO, "q\xcc\x81n", FONT_SIZE, 2.0, BASELINE));
  // Makes sure the shaper kept q, accent and n as three glyphs, since the moves below rely on
  // index 1 being the accent.
  ASSERT_EQ(expected.glyphs.size(), 3U);
  // The accent goes a quarter pixel left and half a pixel up relative to its base, so its place
  // cannot be inferred from the q.
  const RowGlyphs drawn = moved(moved(expected, 0.5, 0.0, 0), 0.25, -0.5, 1);
  expect_found_where_drawn(expected, drawn, "a mark over its base");
}

TEST(InkMeasure, ReportsAClusterByItsFirstGlyph) {
  // As shaped, the mark shares its base's cluster: the cluster moves as its base.
  const RowGlyphs expected =
      shaped_row(korvane_paint::ROBOTO, "q\xcc\x81", FONT_SIZE, 2.0, BASELINE);
  ASSERT_EQ(expected.glyphs.size(), 2U);
  // The precondition of this test: the clusters are left as shaped, and two glyphs must share one
  // for the single result below to mean anything.
  ASSERT_EQ(expected.glyphs[0].cluster, expected.glyphs[1].cluster);
  const RowGlyphs drawn = moved(expected, 0.5, 0.25);
  const auto found = measured(expected, roboto().draw(drawn, WIDTH, HEIGHT, PLACEMENT));
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].status, InkStatus::Measured);
  EXPECT_NEAR(found[0].x, drawn.glyphs[0].x, TOLERANCE);
  EXPECT_NEAR(found[0].y, drawn.glyphs[0].y, TOLERANCE);
}

// Coverage of two pictures drawn over each other.
Raster over(const Raster& a, const Raster& b) {
  Raster both = a;
  for (std::size_t i = 0; i < both.coverage.size(); ++i) {
    // The uncovered parts multiply: two half-covered pixels give 1 - 0.5 * 0.5 = 0.75, and a blank
    // pixel leaves the other picture's value as it is. Both rasters must have the same size, as
    // the loop runs over the first one's pixels.
    both.coverage[i] = 1.0F - (1.0F - a.coverage[i]) * (1.0F - b.coverage[i]);
  }
  return both;
}

TEST(InkMeasure, TellsAGlyphOfAnotherFont) {
  const std::vector<std::uint8_t> dejavu =
      file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // A missing font fails the test instead of skipping it, and stops before the empty bytes reach
  // the font loader.
  ASSERT_FALSE(dejavu.empty()) << "DejaVu Sans (Debian package fonts-dejavu-core) is needed";
  auto other = std::get<InkMeasurer>(InkMeasurer::make(dejavu));
  for (const char letter : std::string("aegs")) {
    const std::string text = std::string("Hamburgefonstiv");
    // The byte offset serves as the glyph index too, which holds while each letter shapes to one
    // glyph: "a" is 1, "g" 6, "e" 7 and "s" 11.
    const std::size_t index = text.find(letter);
    const RowGlyphs expected =
        one_cluster_a_glyph(shaped_row(korvane_paint::ROBOTO, text, FONT_SIZE, 2.0, BASELINE));
    // The row drawn in the embedded font but for this letter, which DejaVu Sans draws.
    RowGlyphs rest = expected;
    // Places are absolute, so removing a glyph leaves a gap and the later ones stay where they
    // were.
    rest.glyphs.erase(rest.glyphs.begin() + static_cast<std::ptrdiff_t>(index));
    // These glyph ids belong to DejaVu Sans, so only `other` may draw them. The x given here is a
    // placeholder, replaced on the next line by the place of the letter left out.
    RowGlyphs foreign = shaped_row(dejavu, std::string(1, letter), FONT_SIZE, 0.0, BASELINE);
    foreign.glyphs[0].x = expected.glyphs[index].x;
    const Raster raster = over(roboto().draw(rest, WIDTH, HEIGHT, PLACEMENT),
                               other.draw(foreign, WIDTH, HEIGHT, PLACEMENT));
    const auto found = measured(expected, raster);
    ASSERT_EQ(found.size(), expected.glyphs.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (i == index) {
        EXPECT_EQ(found[i].status, InkStatus::OtherFont) << letter << " scores " << found[i].score;
        // The foreign letter's place is not checked; its neighbours must still be found exactly,
        // undisturbed by the strange ink beside them.
        continue;
      }
      EXPECT_EQ(found[i].status, InkStatus::Measured) << letter << ": glyph " << i;
      EXPECT_NEAR(found[i].x, expected.glyphs[i].x, TOLERANCE) << letter << ": glyph " << i;
      EXPECT_NEAR(found[i].y, expected.glyphs[i].y, TOLERANCE) << letter << ": glyph " << i;
    }
  }
}

TEST(InkMeasure, TellsABoxWhereAGlyphShouldBe) {
  const RowGlyphs expected =
      one_cluster_a_glyph(shaped_row(korvane_paint::ROBOTO, "xox", FONT_SIZE, 2.0, BASELINE));
  RowGlyphs rest = expected;
  rest.glyphs.erase(rest.glyphs.begin() + 1);
  Raster raster = roboto().draw(rest, WIDTH, HEIGHT, PLACEMENT);
  // An outlined box the size of the "o", as a reader draws a character no font has.
  const int left = static_cast<int>(expected.glyphs[1].x * PLACEMENT.scale) + 4;
  // The box spans the advance of the "o" less 4 pixels on either side. It stands on the baseline,
  // rows 84 to 143, with an outline 6 pixels thick.
  const int right = static_cast<int>(expected.glyphs[2].x * PLACEMENT.scale) - 4;
  const int bottom = static_cast<int>(BASELINE * PLACEMENT.scale);
  const int top = bottom - 60;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const bool edge = y < top + 6 || y >= bottom - 6 || x < left + 6 || x >= right - 6;
      // Pixels are stored row by row. The value replaces what was there, so the inside of the box
      // is blank whatever was drawn before.
      raster.coverage[static_cast<std::size_t>(y) * WIDTH + static_cast<std::size_t>(x)] =
          edge ? 1.0F : 0.0F;
    }
  }
  const auto found = measured(expected, raster);
  ASSERT_EQ(found.size(), 3U);
  EXPECT_EQ(found[0].status, InkStatus::Measured);
  EXPECT_EQ(found[1].status, InkStatus::OtherFont) << "scores " << found[1].score;
  EXPECT_EQ(found[2].status, InkStatus::Measured);
}

TEST(InkMeasure, NamesWhatHasNoInk) {
  // "a b" with the "b" never drawn, and a character the font lacks (its missing glyph).
  RowGlyphs expected =
      one_cluster_a_glyph(shaped_row(korvane_paint::ROBOTO, "a bc", FONT_SIZE, 2.0, BASELINE));
  ASSERT_EQ(expected.glyphs.size(), 4U);
  // Copied before the id below is changed, so the "c" is still drawn while the measurer is told to
  // expect glyph 0, the missing glyph, in its place.
  RowGlyphs drawn = expected;
  // From here the indices of `drawn` no longer match those of `expected`; the results follow
  // `expected`, which still holds the "b".
  drawn.glyphs.erase(drawn.glyphs.begin() + 2);
  expected.glyphs[3].id = 0;
  const auto found = measured(expected, roboto().draw(drawn, WIDTH, HEIGHT, PLACEMENT));
  ASSERT_EQ(found.size(), 4U);
  EXPECT_EQ(found[0].status, InkStatus::Measured);
  EXPECT_EQ(found[1].status, InkStatus::NoInkExpected);
  EXPECT_EQ(found[2].status, InkStatus::NoInkDrawn);
  EXPECT_EQ(found[3].status, InkStatus::OtherFont);
}

TEST(InkMeasure, FindsGlyphsCutByTheRastersEdge) {
  RowGlyphs expected =
      one_cluster_a_glyph(shaped_row(korvane_paint::ROBOTO, "Hamburg", FONT_SIZE, -0.3, BASELINE));
  // The first origin starts 2.4 pixels left of the raster, and after the move its x is -0.3 +
  // 0.03125 = -0.26875 units, so a negative place must be reported as it is.
  const RowGlyphs drawn = moved(expected, 0.25, 0.5);
  const auto found = measured(expected, roboto().draw(drawn, WIDTH, HEIGHT, PLACEMENT));
  ASSERT_EQ(found.size(), drawn.glyphs.size());
  EXPECT_NEAR(found[0].x, drawn.glyphs[0].x, TOLERANCE);
  EXPECT_NEAR(found[0].y, drawn.glyphs[0].y, TOLERANCE);
}

TEST(InkMeasure, RefusesWhatItCannotMeasure) {
  const RowGlyphs row = shaped_row(korvane_paint::ROBOTO, "ab", FONT_SIZE, 2.0, BASELINE);
  const Raster raster = roboto().draw(row, 100, 50, PLACEMENT);
  Raster short_raster = raster;
  // One pixel short of 100 x 50, hence the 4999 in the message.
  short_raster.coverage.pop_back();
  RowGlyphs unsized = row;
  unsized.font_size = 0.0;
  RowGlyphs huge = row;
  // A million units are 8 million pixels an em at scale 8; the limit of 16384 pixels is reached at
  // 2048 units.
  huge.font_size = 1e6;
  RowGlyphs lost = row;
  // The message names the cluster, not the index. The row is used as shaped, so the cluster of "b"
  // is its byte offset, also 1.
  lost.glyphs[1].x = std::nan("");
  struct Case {
    RowGlyphs row;
    Raster raster;
    RasterPlacement placement;
    std::string message;
  };
  // Each case spoils one input and leaves the others valid, so the message can only come from that
  // one.
  const Case cases[] = {
      {row, short_raster, PLACEMENT, "the raster holds 4999 pixels, not 100 x 50"},
      {row, raster, RasterPlacement{0.0, 0.0, 0.0},
       "the raster's scale is 0 pixels a unit; it must be a positive finite number"},
      {row, raster, RasterPlacement{std::nan(""), 0.0, 0.0},
       "the raster's scale is nan pixels a unit; it must be a positive finite number"},
      {row, raster, RasterPlacement{8.0, INFINITY, 0.0}, "the raster's place is not finite"},
      {unsized, raster, PLACEMENT,
       "the font size 0 at 8 pixels a unit is not a size to draw (a positive size up to 16384 "
       "pixels an em)"},
      {huge, raster, PLACEMENT,
       "the font size 1e+06 at 8 pixels a unit is not a size to draw (a positive size up to 16384 "
       "pixels an em)"},
      {lost, raster, PLACEMENT, "the glyph of cluster 1 has no finite place"},
  };
  for (const Case& test : cases) {
    auto result = roboto().measure(test.row, test.raster, test.placement);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << test.message;
    // The whole text is compared, so rewording a message or changing how its numbers are printed
    // means changing the table too.
    EXPECT_EQ(std::get<std::string>(result), test.message);
  }
}

TEST(InkMeasure, RefusesBytesThatAreNoFont) {
  const std::uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
  auto made = InkMeasurer::make(garbage);
  ASSERT_TRUE(std::holds_alternative<std::string>(made));
  // Finding the prefix at position 0 is a starts-with test; the reason that follows it is left
  // open.
  EXPECT_EQ(std::get<std::string>(made).rfind("FreeType refused the font: ", 0), 0U)
      << std::get<std::string>(made);
}

}  // namespace
}  // namespace ink_measure
