/*
 * Checks how text in an SVG document is read back as glyph rows. rows_of takes a body through the
 * whole path: svg wraps it, the reader parses it with svg_options, and svg_rows collects one
 * GlyphRow per text node, which indexes and texts split into plain lists to compare. Some bodies
 * come from text_element, so that export and reading are checked together, and others are
 * handwritten markup for cases such as spans, ligatures and hidden text. The last tests cover the
 * lifetime of the rows and the way walk appends to them.
 */
#include <text_export_spike/svg_measure.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <text_export_spike/row.hpp>
#include <text_export_spike/svg_export.hpp>

namespace text_export_spike {
namespace {

// Parsing is the caller's business; these tests only need a tree from a valid document.
std::vector<GlyphRow> rows_of(std::string_view body) {
  const svg_reader::Options options = svg_options();
  // Kept in a named variable because describe needs the same text again to explain a parse error.
  const std::string document = svg(body, 400, 40);
  const auto result = svg_reader::parse(document, options);
  if (const auto* error = std::get_if<svg_reader::Error>(&result)) {
    // The fatal ASSERT macros need a function returning void, so a parse error is recorded here
    // and an empty list returned. Tests that expect no rows still fail through this record.
    ADD_FAILURE() << svg_reader::describe(document, *error);
    return {};
  }
  return svg_rows(std::get<svg_reader::Tree>(result));
}

std::vector<std::size_t> indexes(const GlyphRow& row) {
  std::vector<std::size_t> result;
  for (const GlyphEntry& entry : row) {
    result.push_back(entry.char_index);
  }
  return result;
}

std::vector<std::string> texts(const GlyphRow& row) {
  std::vector<std::string> result;
  for (const GlyphEntry& entry : row) {
    result.push_back(entry.text);
  }
  return result;
}

Row row_of(std::string text, float width) {
  Row row;
  row.text = std::move(text);
  // One zero per byte, which matches the characters for ASCII text only. The size is read from
  // row.text because text has been moved from. Without trailing spaces the zeros play no part and
  // the width becomes the textLength.
  row.xs.assign(row.text.size(), 0.0F);
  row.width = width;
  return row;
}

TEST(SvgOptions, KnowOnlyTheEmbeddedFontUnderItsFamily) {
  const svg_reader::Options options = svg_options();
  EXPECT_EQ(options.font_family, FONT_FAMILY);
  // A single face leaves no other font to fall back on, so the glyph positions come from the
  // embedded one. The check is fatal because info(0) is read next.
  ASSERT_EQ(options.font_database().size(), 1U);
  const auto& families = options.font_database().info(0).families;
  ASSERT_FALSE(families.empty());
  EXPECT_EQ(families.front(), FONT_FAMILY);
  EXPECT_EQ(options.font_database().info(0).weight, 400);
}

TEST(SvgOptions, LeaveTheReadersOtherDefaults) {
  const svg_reader::Options options = svg_options();
  EXPECT_EQ(options.font_size, 12);
  EXPECT_EQ(options.dpi, 96);
  EXPECT_EQ(options.languages, std::vector<std::string>{"en"});
}

TEST(SvgRows, ExportedRowGivesOneGlyphRowStartingAtTheElementsX) {
  const auto rows = rows_of(text_element(row_of("acceler", 49.0F), false, 10, 20, 16));
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(indexes(rows[0]), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(texts(rows[0]), (std::vector<std::string>{"a", "c", "c", "e", "l", "e", "r"}));
  // The x of a glyph is absolute: it includes the element's own x of 10 and is no offset within
  // the row.
  EXPECT_FLOAT_EQ(rows[0][0].x, 10.0F);
}

TEST(SvgRows, TextLengthSpreadsTheDifferenceEvenlyOverTheGaps) {
  // Between two pinned lengths, glyph k moves by k (L2 - L1) / (n - 1), whatever the font.
  const auto narrow = rows_of(text_element(row_of("acceler", 40.0F), false, 10, 20, 16));
  const auto wide = rows_of(text_element(row_of("acceler", 70.0F), false, 10, 20, 16));
  ASSERT_EQ(narrow.size(), 1U);
  ASSERT_EQ(wide.size(), 1U);
  ASSERT_EQ(narrow[0].size(), wide[0].size());
  for (std::size_t k = 0; k < wide[0].size(); ++k) {
    // The lengths differ by 70 - 40 = 30 and seven glyphs have six gaps, so each gap grows by 5
    // and glyph 3 moves by 15. Subtracting the two runs cancels the font's own advances; the
    // tolerance absorbs float rounding.
    EXPECT_NEAR(wide[0][k].x - narrow[0][k].x, static_cast<float>(k) * 30.0F / 6.0F, 1e-4F) << k;
  }
}

TEST(SvgRows, ElementThatDrawsNothingGivesNoRowAtAll) {
  EXPECT_TRUE(rows_of(text_element(row_of("", 0.0F), false, 10, 20, 16)).empty());
  // The spaces are trimmed away, so the content is empty and the width of 5 is not used.
  EXPECT_TRUE(rows_of(text_element(row_of("   ", 5.0F), false, 10, 20, 16)).empty());
}

// The document still holds the background rect and an empty group, neither of which may produce a
// row.
TEST(SvgRows, DocumentWithoutTextGivesNoRows) {
  EXPECT_TRUE(rows_of("").empty());
}

TEST(SvgRows, TextNodesInDocumentOrderThroughNestedGroupsWithPathsSkipped) {
  const auto rows =
      rows_of(R"(<text x="10" y="20" font-size="16">ab</text><rect width="5" height="5"/>)"
              R"(<g><g><text x="10" y="30" font-size="16">cde</text></g></g>)");
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(texts(rows[0]), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(texts(rows[1]), (std::vector<std::string>{"c", "d", "e"}));
  // Character indexes start again at 0 for each text node.
  EXPECT_EQ(indexes(rows[1]), (std::vector<std::size_t>{0, 1, 2}));
}

// Unlike an element with empty content, hidden text keeps its node, so the row is present without
// glyphs and the rows after it do not shift.
TEST(SvgRows, TextNodeWithoutGlyphsGivesAnEmptyRowInItsPlace) {
  const auto rows = rows_of(
      R"(<text x="10" y="20" visibility="hidden">hidden</text><text x="10" y="30">b</text>)");
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_TRUE(rows[0].empty());
  EXPECT_EQ(texts(rows[1]), std::vector<std::string>{"b"});
}

TEST(SvgRows, LigatureGlyphCarriesTwoCharactersAndTheNextIndexIsTwoMore) {
  const auto rows = rows_of(R"(<text x="10" y="20" font-size="16">fit</text>)");
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(texts(rows[0]), (std::vector<std::string>{"fi", "t"}));
  // The first glyph covers characters 0 and 1, so "t" has index 2 although it is the second glyph.
  EXPECT_EQ(indexes(rows[0]), (std::vector<std::size_t>{0, 2}));
}

// The accented letter takes two bytes in UTF-8, so a byte index would put "a" at 2 instead of 1.
// The span's different font size must neither split the row nor restart the count.
TEST(SvgRows, IndexRunsOnAcrossSpansAndCountsCharactersNotBytes) {
  const auto rows =
      rows_of(R"(<text x="10" y="20" font-size="16">é<tspan font-size="30">ab</tspan>c</text>)");
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(texts(rows[0]), (std::vector<std::string>{"é", "a", "b", "c"}));
  EXPECT_EQ(indexes(rows[0]), (std::vector<std::size_t>{0, 1, 2, 3}));
}

struct IndexCase {
  const char* name;
  const char* text_element;
  // Runs parallel to texts, with one entry per glyph. A further glyph of the same cluster repeats
  // the index and has an empty text.
  std::vector<std::size_t> indexes;
  std::vector<std::string> texts;
};

// Every glyph of a cluster carries the index of the cluster's first character, also when the
// cluster is drawn with several glyphs, and hidden characters count.
TEST(SvgRows, IndexesFollowTheCharactersNotTheGlyphs) {
  // With the emoji, two characters form one cluster drawn with two glyphs: both carry index 0 and
  // "x" follows at 2. The hidden "bc" gives no glyphs but takes up indexes 1 and 2, so "d" is at
  // 3.
  const std::vector<IndexCase> cases{
      {"decomposed accent",
       R"(<text x="10" y="20" font-size="16">ǘx</text>)",
       {0, 0, 1},
       {"ǘ", "", "x"}},
      {"mark at the end of the row",
       R"(<text x="10" y="20" font-size="16">xq&#771;</text>)",
       {0, 1, 1},
       {"x", "q\u0303", ""}},
      {"emoji with a variation selector",
       R"(<text x="10" y="20" font-size="16">&#x26A0;&#xFE0F;x</text>)",
       {0, 0, 2},
       {"\u26A0\uFE0F", "", "x"}},
      {"ligature", R"(<text x="10" y="20" font-size="16">fix</text>)", {0, 2}, {"fi", "x"}},
      {"hidden characters",
       R"(<text x="10" y="20" font-size="16">a<tspan visibility="hidden">bc</tspan>d</text>)",
       {0, 3},
       {"a", "d"}},
  };
  for (const IndexCase& index_case : cases) {
    const auto rows = rows_of(index_case.text_element);
    ASSERT_EQ(rows.size(), 1U) << index_case.name;
    EXPECT_EQ(indexes(rows[0]), index_case.indexes) << index_case.name;
    EXPECT_EQ(texts(rows[0]), index_case.texts) << index_case.name;
  }
}

TEST(SvgRows, RowsOwnTheirDataAfterTheTreeIsGone) {
  std::vector<GlyphRow> rows;
  {
    const svg_reader::Options options = svg_options();
    const auto result = svg_reader::parse(svg(R"(<text x="10">xy</text>)", 400, 40), options);
    ASSERT_TRUE(std::holds_alternative<svg_reader::Tree>(result));
    rows = svg_rows(std::get<svg_reader::Tree>(result));
  }
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(texts(rows[0]), (std::vector<std::string>{"x", "y"}));
}

TEST(Walk, AppendsToTheRowsAlreadyThere) {
  const svg_reader::Options options = svg_options();
  const auto result = svg_reader::parse(svg(R"(<text x="10">q</text>)", 400, 40), options);
  ASSERT_TRUE(std::holds_alternative<svg_reader::Tree>(result));
  // Starts with one empty row so that appending can be told from replacing: walk has to leave it
  // in place and add the new row after it, giving two.
  std::vector<GlyphRow> rows(1);
  walk(std::get<svg_reader::Tree>(result).root(), rows);
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_TRUE(rows[0].empty());
  EXPECT_EQ(texts(rows[1]), std::vector<std::string>{"q"});
}

}  // namespace
}  // namespace text_export_spike
