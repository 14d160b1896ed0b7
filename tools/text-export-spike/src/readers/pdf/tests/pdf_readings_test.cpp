// The mapping of a PDF page's glyphs onto a document's characters, on pages made by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <text_export_spike/readers/pdf_readings.hpp>
#include <text_export_spike/svg_export.hpp>

namespace text_export_spike::readers {
namespace {

// Builds an SVG with a single text element, which is why the tests expect one text node. `text`
// goes in as it is, so `&` or `<` in it would be read as markup. Preserved white space keeps the
// space in "AV To" as character 2.
std::string document(std::string_view text) {
  return svg("<text x=\"10\" y=\"20\" font-size=\"10\" xml:space=\"preserve\">" +
                 std::string(text) + "</text>",
             200, 40);
}

// Spaces the glyphs 5 apart by glyph, not by character: in "AV To" the T is the third glyph, so it
// stands at 20 although its character index is 3.
pdf_glyph_origins::Page page(const std::vector<std::pair<std::string, std::string>>& glyphs) {
  pdf_glyph_origins::Page made;
  double x = 10.0;
  for (const auto& [text, face] : glyphs) {
    made.glyphs.push_back({text, x, std::nullopt, face});
    x += 5.0;
  }
  return made;
}

// Glyphs at the places given: (text, face, x).
pdf_glyph_origins::Page placed(
    const std::vector<std::tuple<std::string, std::string, double>>& glyphs) {
  // The order of the list is the reading order and x is independent of it, so a row of a box can
  // come before text that stands to its left.
  pdf_glyph_origins::Page made;
  for (const auto& [text, face, x] : glyphs) {
    made.glyphs.push_back({text, x, std::nullopt, face});
  }
  return made;
}

// Passed to reading_of_page() as the expected face, which it compares with each glyph's face by
// exact equality.
const std::string FACE = "Roboto-Regular";
const std::string OTHER = "DejaVuSans";

// Expected values are for the one text node. When `unmatched` is not empty, `entries` and
// `other_face` must be empty, because a mismatch clears the whole node, including the glyphs
// already placed.
struct Case {
  const char* what;
  std::string text;
  pdf_glyph_origins::Page page;  // the glyphs at x = 10, 15, 20, ...
  GlyphRow entries;
  // Character indexes, not positions in `entries`: the box after "Earth " is the sixth entry but
  // is listed as 6, since the space counts.
  std::vector<std::size_t> other_face;
  // Depends on the faces on the page alone, so it stays true in the cases where the mapping fails.
  bool font_used;
  // Holds one message at most: the mapping stops at the first glyph that does not fit and then
  // reports no characters as left over.
  std::vector<std::string> unmatched;
};

// A box is recognised only when its digits share one face. A face other than FACE also keeps the
// digit A of "23DA" distinct from the letter A of the text.
const std::string MONO = "DejaVuSansMono";

TEST(ReadingOfPage, MapsGlyphsOntoTheTextsCharacters) {
  // U+23DA has the code "23DA", and its box is found in two ways. Where page() sets 2, 3, D, A at
  // 15, 20, 25 and 30, the halves are 10 apart in x, so they are not stacked; the four glyphs are
  // read in sequence as one cluster at 15, and "b" follows at 35. Where placed() puts "23" and
  // "DA" at equal x, the rows are paired first and removed from the reading order. With rows at 15
  // and 16 neither way applies, and the leading D is compared with the text's A.
  const std::vector<Case> cases = {
      {"spaces have no glyph",
       "AV To",
       page({{"A", FACE}, {"V", FACE}, {"T", FACE}, {"o", FACE}}),
       {{0, 10, "A"}, {1, 15, "V"}, {3, 20, "T"}, {4, 25, "o"}},
       {},
       true,
       {}},
      {"a ligature's characters each have one",
       "office",
       page({{"o", FACE}, {"f", FACE}, {"f", FACE}, {"i", FACE}, {"c", FACE}, {"e", FACE}}),
       {{0, 10, "o"}, {1, 15, "f"}, {2, 20, "f"}, {3, 25, "i"}, {4, 30, "c"}, {5, 35, "e"}},
       {},
       true,
       {}},
      {"a ligature's glyph mapped to its presentation form is one cluster",
       "office",
       page({{"o", FACE}, {"\xEF\xAC\x83", FACE}, {"c", FACE}, {"e", FACE}}),
       {{0, 10, "o"}, {1, 15, "ffi"}, {4, 20, "c"}, {5, 25, "e"}},
       {},
       true,
       {}},
      {"a base and its mark drawn as one precomposed character is one cluster",
       "e\xCC\x81xy",
       page({{"\xC3\xA9", FACE}, {"x", FACE}, {"y", FACE}}),
       {{0, 10, "e\xCC\x81"}, {2, 15, "x"}, {3, 20, "y"}},
       {},
       true,
       {}},
      {"a character no font has, drawn as a box of its code's digits",
       "A\xE2\x8F\x9A"
       "b",
       page({{"A", FACE}, {"2", MONO}, {"3", MONO}, {"D", MONO}, {"A", MONO}, {"b", FACE}}),
       {{0, 10, "A"}, {1, 15, "\xE2\x8F\x9A"}, {2, 35, "b"}},
       {1},
       true,
       {}},
      // A box's digits stand in two rows, "23" over "DA"; poppler may give a row of them as a
      // line of its own, before or after the text's.
      {"a box whose lower row comes before the text",
       "Earth \xE2\x8F\x9A",
       placed({{"D", MONO, 41.0},
               {"A", MONO, 44.0},
               {"E", FACE, 10.0},
               {"a", FACE, 16.0},
               {"r", FACE, 22.0},
               {"t", FACE, 26.0},
               {"h", FACE, 30.0},
               {"2", MONO, 41.0},
               {"3", MONO, 44.0}}),
       {{0, 10, "E"},
        {1, 16, "a"},
        {2, 22, "r"},
        {3, 26, "t"},
        {4, 30, "h"},
        {6, 41, "\xE2\x8F\x9A"}},
       {6},
       true,
       {}},
      {"a box whose upper row comes before the text, in the middle of it",
       "A\xE2\x8F\x9A"
       "b",
       placed({{"2", MONO, 15.0},
               {"3", MONO, 18.0},
               {"A", FACE, 10.0},
               {"b", FACE, 22.0},
               {"D", MONO, 15.0},
               {"A", MONO, 18.0}}),
       {{0, 10, "A"}, {1, 15, "\xE2\x8F\x9A"}, {2, 22, "b"}},
       {1},
       true,
       {}},
      {"digits that are not stacked as a box are the text's glyphs or none",
       "A\xE2\x8F\x9A",
       placed({{"D", MONO, 15.0},
               {"A", MONO, 18.0},
               {"A", FACE, 10.0},
               {"2", MONO, 16.0},
               {"3", MONO, 19.0}}),
       {},
       {},
       true,
       {"the PDF has a glyph for \"D\" (U+0044) where the text has \"A\" (U+0041)"}},
      {"one glyph in another face",
       "AV",
       page({{"A", FACE}, {"V", OTHER}}),
       {{0, 10, "A"}, {1, 15, "V"}},
       {1},
       true,
       {}},
      {"every glyph in another face",
       "AV",
       page({{"A", OTHER}, {"V", OTHER}}),
       {{0, 10, "A"}, {1, 15, "V"}},
       {0, 1},
       false,
       {}},
      {"a glyph for another character",
       "AV",
       page({{"A", FACE}, {"X", FACE}}),
       {},
       {},
       true,
       {"the PDF has a glyph for \"X\" (U+0058) where the text has \"V\" (U+0056)"}},
      {"a glyph past the text",
       "A",
       page({{"A", FACE}, {"\xC3\xA9", FACE}}),
       {},
       {},
       true,
       {"the PDF has a glyph for \"\xC3\xA9\" (U+00E9) past the end of the text"}},
      {"characters without a glyph",
       "AV To",
       page({{"A", FACE}, {"V", FACE}}),
       {},
       {},
       true,
       {"the PDF has no glyph for \"To\" (U+0054 U+006F)"}},
  };
  for (const Case& c : cases) {
    const DocumentReading reading = reading_of_page(document(c.text), c.page, FACE);
    EXPECT_TRUE(reading.problems.empty()) << c.what;
    // The size assertions guard the indexing below them. A failed one returns from the test body,
    // so the remaining cases do not run either.
    ASSERT_EQ(reading.text_nodes.size(), 1U) << c.what;
    ASSERT_EQ(reading.text_nodes[0].size(), c.entries.size()) << c.what;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      const GlyphEntry& entry = reading.text_nodes[0][i];
      EXPECT_EQ(entry.char_index, c.entries[i].char_index) << c.what << " entry " << i;
      // The reading narrows the page's double x to float, so the comparison allows for rounding.
      EXPECT_FLOAT_EQ(entry.x, c.entries[i].x) << c.what << " entry " << i;
      EXPECT_EQ(entry.text, c.entries[i].text) << c.what << " entry " << i;
    }
    ASSERT_EQ(reading.other_face.size(), 1U) << c.what;
    EXPECT_EQ(reading.other_face[0], c.other_face) << c.what;
    EXPECT_EQ(reading.font_used, c.font_used) << c.what;
    EXPECT_EQ(reading.unmatched, c.unmatched) << c.what;
  }
}

// The unclosed "<svg" makes the built-in reader report a problem, and reading_of_page() returns
// before it sizes `text_nodes` or looks at a glyph.
TEST(ReadingOfPage, ADocumentWhoseTextIsUnknownIsItsProblem) {
  const DocumentReading reading = reading_of_page("<svg", page({{"A", FACE}}), FACE);
  ASSERT_EQ(reading.problems.size(), 1U);
  // Finding the prefix at position 0 means the problem starts with it; what follows is the
  // built-in reader's own wording and is left open.
  EXPECT_EQ(reading.problems[0].rfind("the text to map the PDF's glyphs onto is unknown: ", 0), 0U)
      << reading.problems[0];
  EXPECT_TRUE(reading.text_nodes.empty());
}

// embedded_face() returns an empty string when FreeType cannot open the font or finds no
// PostScript name, so this also covers those failures.
TEST(EmbeddedFace, IsThePostScriptNameOfTheEmbeddedFont) {
  EXPECT_EQ(embedded_face(), "Roboto-Regular");
}

TEST(PrivateFonts, HoldsTheFontAndAConfigurationNamingItsFolderAndGoesAway) {
  // Declared outside the block so that the path outlives `made`, whose destruction is what removes
  // the folder.
  std::filesystem::path folder;
  {
    auto made = PrivateFonts::create();
    // The streamed std::get runs only when the assertion fails; on success it would throw, as the
    // variant then holds no string.
    ASSERT_TRUE(std::holds_alternative<PrivateFonts>(made)) << std::get<std::string>(made);
    const PrivateFonts& fonts = std::get<PrivateFonts>(made);
    folder = fonts.config_file().parent_path();
    EXPECT_GT(std::filesystem::file_size(folder / "fonts" / "embedded.ttf"), 100'000U);
    std::ifstream file(fonts.config_file());
    const std::string config((std::istreambuf_iterator<char>(file)), {});
    // The configuration holds the path XML-escaped, so this plain search relies on a temporary
    // path without `&`, `<` or `>`.
    EXPECT_NE(config.find("<dir>" + (folder / "fonts").string() + "</dir>"), std::string::npos);
    // Also fails when the cachedir element is absent, since npos is not less than any position.
    EXPECT_LT(config.find("<cachedir>" + (folder / "cache").string() + "</cachedir>"),
              config.find("<include"));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace text_export_spike::readers
