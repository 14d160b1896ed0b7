/*
 * Lays out labels with Layouter and checks the rows it returns: their text, one x position per
 * character, width, top and baseline. Properties that hold for any label are gathered in
 * expect_rows_consistent, which runs over the sample labels and a list of awkward texts. The later
 * tests pin single behaviours such as line feeds, wrapping, ligatures, scale and hinting. Many of
 * them lay several labels with one Layouter, so a result that depended on earlier calls could show
 * up here too.
 */
#include <text_export_spike/layouter.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <text_export_spike/labels.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike {
namespace {

// Positions come back in points, so x * 8 is the position in pixels and one pixel is 0.125 points.
constexpr float PIXELS_PER_POINT = 8.0F;

// Counts decoded characters, not bytes, with an ill-formed byte counted as the replacement
// character it decodes to. This is the number of positions a row must have.
std::size_t char_count(std::string_view text) {
  return utf8::decode_all(text).size();
}

// The label's characters as rows hold them: line feeds dropped, ill-formed bytes as U+FFFD.
std::string expected_characters(std::string_view text) {
  std::string out;
  for (const char32_t c : utf8::decode_all(text)) {
    if (c != U'\n') {
      // Encoding the decoded character again turns an ill-formed byte into the three bytes of
      // U+FFFD, the form that rows hold.
      utf8::append(out, c);
    }
  }
  return out;
}

// Adds no separator between rows, because the expected text has its line feeds dropped as well.
std::string joined(const std::vector<Row>& rows) {
  std::string text;
  for (const Row& row : rows) {
    text += row.text;
  }
  return text;
}

// What every layout must satisfy, whatever the label.
void expect_rows_consistent(const Label& label, const std::vector<Row>& rows) {
  SCOPED_TRACE(label.text);
  // A failed ASSERT leaves only this function, so the calling loop still goes on to its next
  // label.
  ASSERT_FALSE(rows.empty());
  for (const Row& row : rows) {
    EXPECT_EQ(row.xs.size(), char_count(row.text)) << "row '" << row.text << "'";
    EXPECT_EQ(row.text.find('\n'), std::string::npos);
    // Equal neighbours pass, so a combining mark may share the position of a character beside it.
    EXPECT_TRUE(std::is_sorted(row.xs.begin(), row.xs.end())) << "row '" << row.text << "'";
    // A row without characters has no height above its baseline, so the strict comparison below
    // holds only for rows with text.
    if (row.xs.empty()) {
      EXPECT_EQ(row.baseline, row.top);
    } else {
      EXPECT_GT(row.baseline, row.top);
      EXPECT_LE(row.xs.back(), row.width);
    }
  }
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_GT(rows[r].top, rows[r - 1].top);
  }
  // No row limit: every character but the line feeds comes back, in order.
  EXPECT_EQ(joined(rows), expected_characters(label.text));
}

std::vector<Label> sample_labels() {
  LabelHarvest harvest;
  add_sample_labels(harvest);
  return harvest.labels();
}

TEST(LayouterProperty, EverySampleLabelGivesOnePositionPerCharacter) {
  const std::vector<Label> labels = sample_labels();
  ASSERT_EQ(labels.size(), 235U);
  // The whole set runs once with hinting off and once with it on, each time through a single
  // Layouter.
  for (const bool no_hinting : {true, false}) {
    Layouter layouter(no_hinting);
    for (const Label& label : labels) {
      expect_rows_consistent(label, layouter.lay(label, 1.0F, PIXELS_PER_POINT));
    }
  }
}

TEST(LayouterProperty, ExtraTextsGiveOnePositionPerCharacter) {
  // These cover what the samples may not: empty rows, combining marks, ligatures that a wrap may
  // meet, ill-formed bytes, and a word with no space to break at.
  const std::vector<Label> labels{
      {"one\ntwo\nthree", 14.0F, std::nullopt},
      {"", 14.0F, std::nullopt},
      {"ends in a line feed\n", 14.0F, std::nullopt},
      {"\n\n", 14.0F, 50.0F},
      {"e\xCC\x81 a\xCC\x8A\xCC\x81 n\xCC\x83", 14.0F, std::nullopt},  // combining marks
      {"fi ffl office baffle", 14.0F, std::nullopt},
      {"fi ffl office baffle", 14.0F, 30.0F},
      {"invalid \xFF\xC3 bytes", 14.0F, std::nullopt},
      {"Supercalifragilisticexpialidocious", 14.0F, 40.0F},
  };
  Layouter layouter(true);
  for (const Label& label : labels) {
    expect_rows_consistent(label, layouter.lay(label, 1.0F, PIXELS_PER_POINT));
  }
}

TEST(Layouter, EachLineFeedStartsARow) {
  Layouter layouter(true);
  const std::string long_line(400, 'x');
  const auto rows = layouter.lay(Label{"alpha\n" + long_line + "\ngamma", 14.0F, std::nullopt},
                                 1.0F, PIXELS_PER_POINT);
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0].text, "alpha");
  EXPECT_EQ(rows[1].text, long_line);  // however long, an unwrapped line stays one row
  EXPECT_EQ(rows[2].text, "gamma");
}

TEST(Layouter, RowsWithoutGlyphs) {
  struct Case {
    std::string text;
    std::size_t rows;
  };
  // The row count is the number of line feeds plus one: "a\n\nb" has two, hence three rows, and
  // the empty text still gives one.
  const std::vector<Case> cases{{"", 1}, {"a\n", 2}, {"\n", 2}, {"a\n\nb", 3}};
  Layouter layouter(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto rows = layouter.lay(Label{c.text, 12.0F, std::nullopt}, 1.0F, PIXELS_PER_POINT);
    ASSERT_EQ(rows.size(), c.rows);
    // The empty row is the last one when the text is empty or ends in a line feed. Otherwise, as
    // in "a\n\nb", it is the middle one, rows[1].
    const Row& empty = c.text.empty() || c.text.back() == '\n' ? rows.back() : rows[1];
    EXPECT_TRUE(empty.text.empty());
    EXPECT_TRUE(empty.xs.empty());
    EXPECT_EQ(empty.baseline, empty.top);
    EXPECT_EQ(empty.width, 0.0F);
  }
}

TEST(Layouter, CharactersOutsideAsciiCountOnce) {
  Layouter layouter(true);
  const auto rows = layouter.lay(Label{"caf\xC3\xA9 \xE2\x86\x92 \xCF\x84", 13.0F, std::nullopt},
                                 1.0F, PIXELS_PER_POINT);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].text, "caf\xC3\xA9 \xE2\x86\x92 \xCF\x84");
  // Twelve bytes but eight characters: c, a, f, é, space, arrow, space, tau. Index 4 is therefore
  // the first space.
  ASSERT_EQ(rows[0].xs.size(), 8U);
  EXPECT_GT(rows[0].xs[4], rows[0].xs[3]);  // the space after the é sits after it
}

TEST(Layouter, IllFormedBytesBecomeReplacementCharacters) {
  Layouter layouter(true);
  const auto rows = layouter.lay(Label{"a\xFF\xC3z", 12.0F, std::nullopt}, 1.0F, PIXELS_PER_POINT);
  ASSERT_EQ(rows.size(), 1U);
  // 0xFF can never start a sequence, and 0xC3 needs a continuation byte that z is not. Each
  // becomes its own U+FFFD and z survives, which makes four characters.
  EXPECT_EQ(rows[0].text, "a\xEF\xBF\xBD\xEF\xBF\xBDz");
  EXPECT_EQ(rows[0].xs.size(), 4U);
}

TEST(Layouter, LigatureCharactersEachHaveAPosition) {
  Layouter layouter(true);
  const auto fi = layouter.lay(Label{"fi", 48.0F, std::nullopt}, 1.0F, PIXELS_PER_POINT);
  ASSERT_EQ(fi.size(), 1U);
  ASSERT_EQ(fi[0].xs.size(), 2U);
  EXPECT_EQ(fi[0].xs[0], 0.0F);
  // The i must lie strictly inside the row even if one glyph draws both letters, so it can share
  // neither the start nor the end.
  EXPECT_GT(fi[0].xs[1], 0.0F);
  EXPECT_LT(fi[0].xs[1], fi[0].width);
  const auto ffl = layouter.lay(Label{"ffl", 48.0F, std::nullopt}, 1.0F, PIXELS_PER_POINT);
  ASSERT_EQ(ffl[0].xs.size(), 3U);
  EXPECT_LT(ffl[0].xs[0], ffl[0].xs[1]);
  EXPECT_LT(ffl[0].xs[1], ffl[0].xs[2]);
}

TEST(Layouter, ScaleMultipliesSizeAndWrapWidth) {
  const std::string text = "The regulator keeps the rail within tolerance while the load steps";
  Layouter layouter(false);
  // 6 * 2 = 12 and 45 * 2 = 90, both exact in a float, so the two layouts can be compared for
  // equality without a tolerance.
  const auto scaled = layouter.lay(Label{text, 6.0F, 45.0F}, 2.0F, PIXELS_PER_POINT);
  const auto plain = layouter.lay(Label{text, 12.0F, 90.0F}, 1.0F, PIXELS_PER_POINT);
  ASSERT_EQ(scaled.size(), plain.size());
  // With a single row, the wrap width would have had no effect and its scaling would go untested.
  ASSERT_GT(plain.size(), 1U);
  for (std::size_t r = 0; r < plain.size(); ++r) {
    EXPECT_EQ(scaled[r].text, plain[r].text);
    EXPECT_EQ(scaled[r].xs, plain[r].xs);
    EXPECT_EQ(scaled[r].width, plain[r].width);
    EXPECT_EQ(scaled[r].top, plain[r].top);
  }
}

TEST(Layouter, WrapsAtTheWidthOnlyAtBreakOpportunities) {
  const std::string text =
      "Sensor fusion: accelerometer, gyroscope and magnetometer feed an extended Kalman filter";
  Layouter layouter(true);
  for (const float width : {60.0F, 120.0F, 240.0F}) {
    SCOPED_TRACE(width);
    const auto rows = layouter.lay(Label{text, 16.0F, width}, 1.0F, PIXELS_PER_POINT);
    ASSERT_GT(rows.size(), 1U);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const Row& row = rows[r];
      // The last row ends with the text and not at a break, so it has no trailing space.
      if (r + 1 < rows.size()) {
        EXPECT_EQ(row.text.back(), ' ') << row.text;  // the space at a break ends its row
      }
      // Trailing spaces do not count; a row wider than the width is one unsplit word.
      const std::size_t visible = row.text.find_last_not_of(' ') + 1;
      // A byte index serves as a character index here because the text is ASCII. For "fusion: "
      // visible is 7, and xs[7], where the trailing space starts, is the right edge of the word.
      // Without a trailing space that edge is the row's width.
      const float visible_width = visible < row.text.size() ? row.xs[visible] : row.width;
      if (visible_width > width) {
        EXPECT_EQ(row.text.substr(0, visible).find(' '), std::string::npos) << row.text;
      }
    }
  }
  // A width far beyond the length of the text must cause no break at all.
  const auto one_row = layouter.lay(Label{text, 16.0F, 1.0e6F}, 1.0F, PIXELS_PER_POINT);
  EXPECT_EQ(one_row.size(), 1U);
}

TEST(Layouter, HintingIsTheOnlyOptionThatDependsOnTheArgument) {
  const Layouter unhinted(true);
  const Layouter hinted(false);
  EXPECT_FALSE(unhinted.options().font_hinting);
  EXPECT_TRUE(hinted.options().font_hinting);
  for (const Layouter* layouter : {&unhinted, &hinted}) {
    EXPECT_EQ(layouter->options().alpha_from_coverage,
              text_layout::AlphaFromCoverage::TwoCoverageMinusSq);
    EXPECT_EQ(layouter->options().max_texture_side, 2048U);
    EXPECT_TRUE(layouter->options().subpixel_placement);
  }
}

TEST(Layouter, HintedAdvancesAreWholePixels) {
  // Hinted advances round to whole pixels, so with no kerning in "mmm" every pen lands on the
  // pixel grid; unhinted ones do not.
  Layouter hinted(false);
  Layouter unhinted(true);
  const Label label{"mmmm", 13.0F, std::nullopt};
  const auto on_pixel_grid = [](const Row& row) {
    return std::all_of(row.xs.begin(), row.xs.end(), [](float x) {
      const float pixels = x * PIXELS_PER_POINT;
      // The cast to int drops the fraction, so the two sides are equal only for whole pixels: 10.0
      // passes and 10.5 does not.
      return pixels == static_cast<float>(static_cast<int>(pixels));
    });
  };
  EXPECT_TRUE(on_pixel_grid(hinted.lay(label, 1.0F, PIXELS_PER_POINT)[0]));
  // One position off the grid is enough to make all_of false.
  EXPECT_FALSE(on_pixel_grid(unhinted.lay(label, 1.0F, PIXELS_PER_POINT)[0]));
}

TEST(Layouter, RepeatedLayIsIdentical) {
  Layouter layouter(true);
  const Label label{"AVATAR Wave To Ty", 14.0F, 50.0F};
  const auto first = layouter.lay(label, 1.0F, PIXELS_PER_POINT);
  // The second call gets the same label on the same Layouter, so whatever the first call left
  // behind must not change the rows. Positions are compared exactly.
  const auto cached = layouter.lay(label, 1.0F, PIXELS_PER_POINT);
  ASSERT_EQ(first.size(), cached.size());
  for (std::size_t r = 0; r < first.size(); ++r) {
    EXPECT_EQ(first[r].text, cached[r].text);
    EXPECT_EQ(first[r].xs, cached[r].xs);
    EXPECT_EQ(first[r].baseline, cached[r].baseline);
  }
}

}  // namespace
}  // namespace text_export_spike
