// Glyph positions of the text layout, checked against positions worked out here from the font's
// own advances (plain HarfBuzz shaping of the same strings, scaled by size / unitsPerEm).

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "roboto_fixture.hpp"

namespace svg_reader {
namespace {

using testing::reference_run;
using testing::reference_shape;

// Lays out small SVG text elements with the embedded Roboto and compares each glyph's origin, text
// and character index with expected values. Most of those are computed here from plain HarfBuzz
// advances, and the rest are fixed numbers. A table case pairs the markup of one text element with
// its expected glyphs. The test wraps the markup in an svg element, parses it, flattens the spans
// of the text node into a list of glyphs and compares the two lists index by index. The glyph and
// text pointers that the helpers return point into the parsed tree, so each test keeps its tree in
// a local variable while it reads them.
struct ExpectedGlyph {
  double x;
  std::string text;
  std::size_t char_index;
};

/// One glyph per character of an ASCII text, so the character index is the byte index.
std::vector<ExpectedGlyph> one_per_char(const std::vector<double>& xs, std::string_view text) {
  std::vector<ExpectedGlyph> glyphs;
  // The positions decide how many glyphs are expected. Characters beyond them are ignored, while a
  // text more than one character shorter than the list makes substr throw. For example, {10} with
  // "a" gives one glyph at 10 with text "a" and index 0.
  for (std::size_t i = 0; i < xs.size(); ++i) {
    glyphs.push_back({xs[i], std::string(text.substr(i, 1)), i});
  }
  return glyphs;
}

// The expected glyphs are a callable, so the HarfBuzz shaping behind them runs inside the test
// that needs it and not while the table is built. The name also becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores.
struct LayoutCase {
  const char* name;
  std::string text_element;
  std::function<std::vector<ExpectedGlyph>()> expected;
};

const std::vector<LayoutCase>& layout_cases() {
  // A function-local static is built on the first call, so the table does not depend on the order
  // in which globals are initialised. Every case has to use y="20" and exactly one text element,
  // because the shared test checks for both.
  static const std::vector<LayoutCase> cases{
      {"plain", R"(<text x="10" y="20" font-size="16">acceler</text>)",
       [] { return one_per_char(reference_run("acceler", 16, 10).xs, "acceler"); }},
      {"text_length_one_character_keeps_its_advance",
       R"(<text x="10" y="20" font-size="16" textLength="90">a</text>)",
       [] { return one_per_char({10}, "a"); }},
      {"text_length_so_small_that_the_row_shifts_by_its_leftmost_extent",
       // Two characters fitted into 1 unit: the second lands 1 - advance(b) right of the first's
       // start, left of it, so anchoring at the leftmost extent moves both right by that much.
       R"(<text x="10" y="20" font-size="16" textLength="1">ab</text>)",
       [] {
         const auto run = reference_run("ab", 16, 10);
         // The difference run.xs[1] - 10 is the advance of "a", so the bracket leaves the advance
         // of "b", and "b" ends at 11. If "b" were 9 wide, `second` would be 2 and `shift` 8,
         // which puts "a" at 18 and "b" at 10. The expected list stays in character order although
         // the positions run backwards.
         const double second = 10 + 1 - (run.advance - (run.xs[1] - 10));
         const double shift = 10 - second;
         return one_per_char({10 + shift, second + shift}, "ab");
       }},
      {"text_length_spacing_and_glyphs_scales_positions",
       R"(<text x="10" y="20" font-size="16" textLength="90" lengthAdjust="spacingAndGlyphs">acceler</text>)",
       [] {
         const auto run = reference_run("acceler", 16, 10);
         std::vector<double> xs;
         for (const double x : run.xs) {
           // Each distance from the start at 10 is stretched by 90 / advance, so the start itself
           // does not move. A glyph halfway along the natural row lands at 10 + 45 = 55.
           xs.push_back(10 + (x - 10) * 90 / run.advance);
         }
         return one_per_char(xs, "acceler");
       }},
      {"trailing_spaces_kept_under_preserve",
       R"(<text x="10" y="20" font-size="16" xml:space="preserve">ab  </text>)",
       [] { return one_per_char(reference_run("ab  ", 16, 10).xs, "ab  "); }},
      {"spaces_collapsed_and_trimmed_by_default",
       "<text x=\"10\" y=\"20\" font-size=\"16\">  a \t\n  b  </text>",
       [] { return one_per_char(reference_run("a b", 16, 10).xs, "a b"); }},
      {"preserve_turns_tab_and_line_feed_into_spaces",
       "<text x=\"10\" y=\"20\" font-size=\"16\" xml:space=\"preserve\">a\t\nb</text>",
       [] { return one_per_char(reference_run("a  b", 16, 10).xs, "a  b"); }},
      {"anchor_middle",
       R"(<text x="100" y="20" font-size="16" text-anchor="middle">acceler</text>)",
       [] {
         const auto run = reference_run("acceler", 16, 100);
         // The first shaping serves only to measure the row. The second starts half the advance to
         // the left of the anchor, so a row 50 wide would start at 75.
         return one_per_char(reference_run("acceler", 16, 100 - run.advance / 2).xs, "acceler");
       }},
      {"anchor_end",
       R"(<text x="100" y="20" font-size="16" style="text-anchor: end">acceler</text>)",
       [] {
         const auto run = reference_run("acceler", 16, 100);
         // The row has to end at 100, so it starts a whole advance to the left of it.
         return one_per_char(reference_run("acceler", 16, 100 - run.advance).xs, "acceler");
       }},
      {"dx_list_moves_every_later_character",
       R"(<text x="10" y="20" font-size="16" dx="1 2 3">abcd</text>)",
       [] {
         const auto run = reference_run("abcd", 16, 10);
         // The dx values add up along the row: "a" moves by 1, "b" by 1 + 2 = 3 and "c" by 1 + 2 +
         // 3 = 6. "d" has no value of its own and keeps the 6.
         return one_per_char({run.xs[0] + 1, run.xs[1] + 3, run.xs[2] + 6, run.xs[3] + 6}, "abcd");
       }},
      {"x_list_starts_a_chunk_per_value", R"(<text x="10 30 50" y="20" font-size="16">abcd</text>)",
       [] {
         // Only "d" lacks an x of its own, so it follows "c" at 50 plus the advance of "c". The
         // other three stand at their absolute positions, whatever their advances are.
         const double c_advance = reference_run("c", 16, 0).advance;
         return one_per_char({10, 30, 50, 50 + c_advance}, "abcd");
       }},
      {"letter_spacing_after_every_character",
       R"(<text x="10" y="20" font-size="16" letter-spacing="2">abc</text>)",
       [] {
         const auto run = reference_run("abc", 16, 10);
         // Each character adds 2 after itself, so "b" moves by 2 and "c" by 4. The spacing after
         // "c" moves nothing that could be checked.
         return one_per_char({run.xs[0], run.xs[1] + 2, run.xs[2] + 4}, "abc");
       }},
      {"word_spacing_after_spaces",
       R"(<text x="10" y="20" font-size="16" word-spacing="5">a b</text>)",
       [] {
         const auto run = reference_run("a b", 16, 10);
         // The 5 is added after the space, so the space keeps its natural place and only "b"
         // moves.
         return one_per_char({run.xs[0], run.xs[1], run.xs[2] + 5}, "a b");
       }},
      {"tspan_of_another_size",
       R"(<text x="10" y="20" font-size="16">ab<tspan font-size="24">cd</tspan></text>)",
       [] {
         const auto first = reference_run("ab", 16, 10);
         // The second size is shaped by itself and starts where the advance of "ab" at size 16
         // ends.
         const auto second = reference_run("cd", 24, 10 + first.advance);
         return std::vector<ExpectedGlyph>{{first.xs[0], "a", 0},
                                           {first.xs[1], "b", 1},
                                           {second.xs[0], "c", 2},
                                           {second.xs[1], "d", 3}};
       }},
      {"text_length_on_a_tspan_moves_what_follows_with_its_end",
       R"(<text x="10" y="20" font-size="16">ab<tspan textLength="30">cd</tspan>ef</text>)",
       [] {
         const auto ab = reference_run("ab", 16, 10);
         const auto cd = reference_run("cd", 16, 10 + ab.advance);
         // Two characters have one gap between them, so that gap takes the whole difference
         // between 30 and the natural width. It is negative if "cd" is naturally wider than 30.
         const double gap = 30 - cd.advance;
         // What follows starts at the fitted end of the tspan, 30 after its start, and not at the
         // natural end of "cd".
         const auto ef = reference_run("ef", 16, 10 + ab.advance + 30);
         return std::vector<ExpectedGlyph>{{ab.xs[0], "a", 0}, {ab.xs[1], "b", 1},
                                           {cd.xs[0], "c", 2}, {cd.xs[1] + gap, "d", 3},
                                           {ef.xs[0], "e", 4}, {ef.xs[1], "f", 5}};
       }},
      {"text_lengths_of_siblings_follow_each_other",
       R"(<text x="10" y="20" font-size="16"><tspan textLength="20">ab</tspan><tspan textLength="30">cd</tspan>e</text>)",
       [] {
         const auto ab = reference_run("ab", 16, 10);
         const auto cd = reference_run("cd", 16, 30);
         // Each tspan has a single gap, which takes all of its difference. "b" therefore ends at
         // 10 + 20 = 30, where "c" starts, and "d" ends at 30 + 30 = 60, where "e" starts.
         return std::vector<ExpectedGlyph>{{10, "a", 0},
                                           {ab.xs[1] + 20 - ab.advance, "b", 1},
                                           {30, "c", 2},
                                           {cd.xs[1] + 30 - cd.advance, "d", 3},
                                           {60, "e", 4}};
       }},
      {"nested_text_lengths_apply_innermost_first",
       R"(<text x="10" y="20" font-size="16" textLength="100">ab<tspan textLength="30">cd</tspan>ef</text>)",
       [] {
         const auto ab = reference_run("ab", 16, 10);
         const auto cd = reference_run("cd", 16, 10 + ab.advance);
         const auto ef = reference_run("ef", 16, 10 + ab.advance + 30);
         // The tspan first fits "cd" into 30; then the text spreads what is left of 100 over
         // its five gaps.
         const std::vector<double> inner{ab.xs[0], ab.xs[1], cd.xs[0], cd.xs[1] + 30 - cd.advance,
                                         ef.xs[0], ef.xs[1]};
         // The row is ab.advance + 30 + ef.advance wide once the tspan has been fitted, and its
         // six characters have five gaps. If that width were 80, each gap would grow by (100 - 80)
         // / 5 = 4.
         const double outer_gap = (100 - (ab.advance + 30 + ef.advance)) / 5;
         std::vector<double> xs;
         for (std::size_t k = 0; k < inner.size(); ++k) {
           // The character at index k has k widened gaps before it, so "a" stays in place and "f"
           // moves by all five. That makes the row end at 10 + 100 = 110.
           xs.push_back(inner[k] + static_cast<double>(k) * outer_gap);
         }
         return one_per_char(xs, "abcdef");
       }},
      {"anchor_applies_per_chunk",
       R"(<text x="50 100" y="20" font-size="16" text-anchor="end">ab</text>)",
       [] {
         // Each x value starts a chunk that is anchored by itself: "a" ends at 50 and "b" at 100.
         // Each letter is measured alone because the two are not in one row.
         return one_per_char(
             {50 - reference_run("a", 16, 0).advance, 100 - reference_run("b", 16, 0).advance},
             "ab");
       }},
      {"ligature_carries_both_characters", R"(<text x="10" y="20" font-size="16">fit</text>)",
       [] {
         const auto run = reference_run("fit", 16, 10);
         // "fit" shapes to two glyphs, so run.xs[1] belongs to "t". Its index is 2 because the
         // ligature covers characters 0 and 1.
         return std::vector<ExpectedGlyph>{{run.xs[0], "fi", 0}, {run.xs[1], "t", 2}};
       }},
      {"no_ligature_with_letter_spacing",
       R"(<text x="10" y="20" font-size="16" letter-spacing="1">fi</text>)",
       [] {
         const double f_advance = reference_run("f", 16, 0).advance;
         // Both letters keep a glyph of their own, so "i" follows "f" at the advance of "f" alone
         // plus the letter spacing of 1.
         return one_per_char({10, 10 + f_advance + 1}, "fi");
       }},
      {"dx_on_a_combining_mark_moves_what_follows",
       R"(<text x="10" y="20" font-size="16" dx="0 0 7">xe&#769;yz</text>)",
       [] {
         const auto run = reference_run("xe\u0301yz", 16, 10);
         // "e" and its accent are one glyph, so run.xs[2] is already "y". The 7 is given for the
         // accent, character 2, which cannot move apart from its base, so it takes effect from "y"
         // on. Indexes count characters and not bytes: the accent takes two bytes in UTF-8, yet
         // "y" has index 3.
         return std::vector<ExpectedGlyph>{{run.xs[0], "x", 0},
                                           {run.xs[1], "e\u0301", 1},
                                           {run.xs[2] + 7, "y", 3},
                                           {run.xs[3] + 7, "z", 4}};
       }},
      {"kerning_across_a_tspan_boundary",
       R"(<text x="10" y="20" font-size="16">A<tspan>V</tspan></text>)",
       [] { return one_per_char(reference_run("AV", 16, 10).xs, "AV"); }},
      {"kerning_across_a_change_of_paint",
       R"(<text x="10" y="20" font-size="16">A<tspan fill="red" stroke="blue">V</tspan></text>)",
       [] { return one_per_char(reference_run("AV", 16, 10).xs, "AV"); }},
      {"kerning_across_font_properties_set_to_the_values_they_have",
       R"(<text x="10" y="20" font-size="16">A<tspan font-size="16" font-weight="normal" letter-spacing="0" font-kerning="auto">V</tspan></text>)",
       [] { return one_per_char(reference_run("AV", 16, 10).xs, "AV"); }},
      {"no_kerning_across_a_change_of_script", R"(<text x="10" y="20" font-size="16">TΔ</text>)",
       [] {
         // The two letters are of different scripts and are shaped apart, so "Δ" starts at the
         // advance of "T" measured alone, with no kerning between them.
         return std::vector<ExpectedGlyph>{{10, "T", 0},
                                           {10 + reference_run("T", 16, 0).advance, "Δ", 1}};
       }},
      {"common_characters_take_the_script_of_the_run_they_are_in",
       // "." kerns with the "T" before it in the Latin run; the Greek run starts after it.
       R"(<text x="10" y="20" font-size="16">T.Δ</text>)",
       [] {
         const auto run = reference_run("T.", 16, 10);
         return std::vector<ExpectedGlyph>{
             {run.xs[0], "T", 0}, {run.xs[1], ".", 1}, {10 + run.advance, "Δ", 2}};
       }},
      {"ligature_across_a_tspan_boundary",
       R"(<text x="10" y="20" font-size="16">of<tspan>f</tspan>ice</text>)",
       [] {
         const auto run = reference_run("office", 16, 10);
         // "office" shapes to four glyphs, and the middle "ffi" covers characters 1 to 3, although
         // one of them is inside the tspan. The next glyph, "c", therefore has index 4.
         return std::vector<ExpectedGlyph>{
             {run.xs[0], "o", 0}, {run.xs[1], "ffi", 1}, {run.xs[2], "c", 4}, {run.xs[3], "e", 5}};
       }},
  };
  return cases;
}

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it, a failure would show the raw bytes of the struct.
void PrintTo(const LayoutCase& layout_case, std::ostream* out) {
  *out << layout_case.name;
}

class TextLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TextLayoutTest, GlyphOriginsMatchTheFontsAdvances) {
  const Options options = testing::roboto_options();
  const std::string document =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="40">)" +
      GetParam().text_element + "</svg>";
  const Tree tree = testing::parse_ok(document, options);
  const auto texts = testing::texts_of(tree);
  // If the document does not parse, parse_ok records the failure and returns an empty tree, so
  // this assertion ends the test before texts[0] is read.
  ASSERT_EQ(texts.size(), 1U);
  const auto glyphs = testing::glyphs_of(*texts[0]);
  const auto expected = GetParam().expected();
  // The loop indexes both lists with one counter, so a difference in length has to end the test
  // here.
  ASSERT_EQ(glyphs.size(), expected.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // The e and f of a glyph's transform are the x and y of its origin. The tolerance on x allows
    // for rounding where the expected sum is built in another order than the layout's; y is the
    // plain 20 of the markup.
    EXPECT_NEAR(glyphs[i]->transform().e, expected[i].x, 1e-9) << "glyph " << i;
    EXPECT_EQ(glyphs[i]->text(), expected[i].text) << "glyph " << i;
    EXPECT_EQ(glyphs[i]->char_index(), expected[i].char_index) << "glyph " << i;
    EXPECT_DOUBLE_EQ(glyphs[i]->transform().f, 20) << "glyph " << i;
  }
}

// The last argument names each test after its case in place of a running number, so a single case
// can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, TextLayoutTest, ::testing::ValuesIn(layout_cases()),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

/// textLength with lengthAdjust="spacing" on a row of one glyph per character: the first glyph
/// stays at x and the last one ends exactly at x + textLength, whether the row grows or shrinks.
/// The last glyph's x was taken from the reader once and pins the spacing between the two.
TEST(TextLayout, TextLengthSpacingPinsTheRowsEnds) {
  struct Case {
    const char* name;
    const char* text_element;
    std::string_view text;  // as laid out, ASCII, one glyph per character
    double font_size;
    double text_length;
    // The recorded x is the end of the row less the advance of its last glyph. At size 16 the "r"
    // is 5.421875 wide, so the first case gives 10 + 90 - 5.421875 = 94.578125 and the second 10 +
    // 40 - 5.421875 = 44.578125.
    double last_x;
  };
  const Case cases[] = {
      {"larger than the natural advance",
       R"(<text x="10" y="20" font-size="16" textLength="90" lengthAdjust="spacing">acceler</text>)",
       "acceler", 16, 90, 94.578125},
      {"smaller than the natural advance",
       R"(<text x="10" y="20" font-size="16" textLength="40" lengthAdjust="spacing">acceler</text>)",
       "acceler", 16, 40, 44.578125},
      {"a row as the tool writes it",
       R"(<text x="10" y="20" font-size="13.5" textLength="48" lengthAdjust="spacing" xml:space="preserve">a&lt;b&gt; &amp; c</text>)",
       "a<b> & c", 13.5, 48, 50.93359375},
  };
  const Options options = testing::roboto_options();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string document =
        std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="40">)") +
        c.text_element + "</svg>";
    const Tree tree = testing::parse_ok(document, options);
    // The .at(0) throws if there is no text node, which GoogleTest reports as a failure of this
    // test instead of reading past the end of the list.
    const auto glyphs = testing::glyphs_of(*testing::texts_of(tree).at(0));
    // An entity counts as the one character it stands for, and spaces have glyphs too. The last
    // case therefore gives 8 glyphs for "a<b> & c".
    ASSERT_EQ(glyphs.size(), c.text.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_EQ(glyphs[i]->text(), c.text.substr(i, 1)) << "glyph " << i;
      EXPECT_EQ(glyphs[i]->char_index(), i) << "glyph " << i;
    }
    EXPECT_NEAR(glyphs.front()->transform().e, 10, 1e-9);
    const double last_x = glyphs.back()->transform().e;
    EXPECT_NEAR(last_x, c.last_x, 1e-9);
    // The last character is shaped alone to get its width, so the check on the row's right end
    // does not rest on the recorded position.
    const double last_advance =
        reference_run(c.text.substr(c.text.size() - 1), c.font_size, 0).advance;
    EXPECT_NEAR(last_x + last_advance, 10 + c.text_length, 1e-9);
  }
}

/// A span that changes what shaping reads starts a new shaping run, so "A" and "V" lose their
/// kerning: "V" lands at the end of the unkerned "A". None of these changes the face or the
/// advances of "A" and "V" in the one font loaded.
class FontChangeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FontChangeTest, BreaksTheShapingRun) {
  const Options options = testing::roboto_options();
  const std::string document =
      std::string(
          R"(<svg xmlns="http://www.w3.org/2000/svg"><text x="10" y="20" font-size="16">)") +
      "A<tspan " + GetParam() + ">V</tspan></text></svg>";
  const Tree tree = testing::parse_ok(document, options);
  const auto glyphs = testing::glyphs_of(*testing::texts_of(tree).at(0));
  ASSERT_EQ(glyphs.size(), 2U);
  EXPECT_NEAR(glyphs[0]->transform().e, 10, 1e-9);
  // The spacing properties are set on the tspan and so act after "V". They add nothing after "A",
  // and one expected position holds for every property in the list.
  EXPECT_NEAR(glyphs[1]->transform().e, 10 + reference_run("A", 16, 0).advance, 1e-9);
  EXPECT_EQ(glyphs[1]->char_index(), 1U);
}

// Each value is pasted into the tspan's start tag as it stands, so it has to be a complete
// attribute with its quotes. No name function is given, so the tests are numbered.
INSTANTIATE_TEST_SUITE_P(Properties, FontChangeTest,
                         ::testing::Values(R"(font-family="serif")", R"(font-style="italic")",
                                           R"(font-stretch="condensed")", R"(font-kerning="none")",
                                           R"(letter-spacing="1")", R"(word-spacing="3")",
                                           R"(xml:lang="tr")"));

/// Numbers that a browser gives for these documents, at the font's own metrics.
struct MeasuredCase {
  const char* name;
  const char* text_element;
  // These are plain numbers that need no shaping, so they are stored directly and not behind a
  // callable.
  std::vector<ExpectedGlyph> expected;
};

void PrintTo(const MeasuredCase& measured_case, std::ostream* out) {
  *out << measured_case.name;
}

const std::vector<MeasuredCase>& measured_cases() {
  // In the first case the second glyph of the cluster has an empty text, so joined texts do not
  // repeat the character, and its x of 18.85 lies beyond the 18.82 of "x": glyphs are listed in
  // shaping order, not by x. In the second, the 5 is on the "i" inside the first ligature and
  // moves the second one, 10 + 8.875 + 5 = 23.875. In the third, the absolute x of "b" wins over
  // the textLength.
  static const std::vector<MeasuredCase> cases{
      // The font draws "ǘ" as "u" and one mark glyph; both belong to character 0.
      {"cluster_of_two_glyphs_keeps_one_index",
       R"(<text x="10" y="20" font-size="16">ǘx</text>)",
       {{10, "ǘ", 0}, {18.85, "", 0}, {18.82, "x", 1}}},
      {"dx_inside_a_ligature_moves_what_follows",
       R"(<text x="10" y="20" font-size="16" dx="0 5">fifi</text>)",
       {{10, "fi", 0}, {23.875, "fi", 2}}},
      {"text_length_leaves_a_later_absolute_x_alone",
       R"(<text x="10 100" y="20" font-size="16" textLength="150">ab</text>)",
       {{10, "a", 0}, {100, "b", 1}}},
  };
  return cases;
}

class MeasuredLayoutTest : public ::testing::TestWithParam<MeasuredCase> {};

TEST_P(MeasuredLayoutTest, GlyphsLandWhereABrowserPutsThem) {
  const Options options = testing::roboto_options();
  const std::string document =
      std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="40">)") +
      GetParam().text_element + "</svg>";
  const Tree tree = testing::parse_ok(document, options);
  const auto glyphs = testing::glyphs_of(*testing::texts_of(tree).at(0));
  const auto& expected = GetParam().expected;
  ASSERT_EQ(glyphs.size(), expected.size());
  // Rounding to the nearest 1/64 is off by at most 1/128, about 0.0078, which is just inside the
  // tolerance of 0.01 used for x.
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // The browser rounds positions to 1/64 of a unit.
    EXPECT_NEAR(glyphs[i]->transform().e, expected[i].x, 0.01) << "glyph " << i;
    EXPECT_EQ(glyphs[i]->text(), expected[i].text) << "glyph " << i;
    EXPECT_EQ(glyphs[i]->char_index(), expected[i].char_index) << "glyph " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MeasuredLayoutTest, ::testing::ValuesIn(measured_cases()),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The expectations that treat "fi" as one glyph hold only while the embedded font has that
// ligature. If the font changes, this test tells a missing ligature from a fault in the layout.
TEST(TextLayout, TheFiCaseReallyIsALigatureInTheFont) {
  const auto glyphs = reference_shape("fit", 16);
  ASSERT_EQ(glyphs.size(), 2U);
  // A cluster is the byte offset of its first character. Offset 2 for the second glyph means that
  // the first one covers both "f" and "i".
  EXPECT_EQ(glyphs[1].cluster, 2U);
}

TEST(TextLayout, GlyphTransformScalesFontUnitsToTheSizeWithYUp) {
  const Options options = testing::roboto_options();
  const Tree tree = testing::parse_ok(
      R"(<svg xmlns="http://www.w3.org/2000/svg"><text x="10" y="20" font-size="20.48">a</text></svg>)",
      options);
  const auto glyphs = testing::glyphs_of(*testing::texts_of(tree).at(0));
  ASSERT_EQ(glyphs.size(), 1U);
  // Roboto has 2048 units per em, so 20.48 user units per em is 0.01 per unit.
  const Transform& t = glyphs[0]->transform();
  EXPECT_DOUBLE_EQ(t.a, 0.01);
  EXPECT_DOUBLE_EQ(t.b, 0);
  EXPECT_DOUBLE_EQ(t.c, 0);
  // Glyph outlines have y pointing up and SVG has it pointing down, so the vertical scale is
  // negative.
  EXPECT_DOUBLE_EQ(t.d, -0.01);
}

TEST(TextLayout, RotateTurnsEachGlyphAboutItsOrigin) {
  const Options options = testing::roboto_options();
  const Tree tree = testing::parse_ok(
      R"(<svg xmlns="http://www.w3.org/2000/svg"><text x="10" y="20" font-size="20.48" rotate="90 0">ab</text></svg>)",
      options);
  const auto glyphs = testing::glyphs_of(*testing::texts_of(tree).at(0));
  ASSERT_EQ(glyphs.size(), 2U);
  // A turn by 90 degrees makes a = 0.01 · cos 90° = 0 and b = 0.01 · sin 90° = 0.01. The cosine of
  // a rounded π/2 is not exactly zero, hence the tolerance. The second glyph has rotate 0 and
  // keeps its plain scale.
  EXPECT_NEAR(glyphs[0]->transform().a, 0, 1e-12);
  EXPECT_NEAR(glyphs[0]->transform().b, 0.01, 1e-12);
  EXPECT_DOUBLE_EQ(glyphs[1]->transform().a, 0.01);
}

TEST(TextLayout, DyMovesTheBaselineOfLaterCharacters) {
  // The two lists run in parallel with one entry per glyph. Only the length of the baselines is
  // checked against the glyphs, so the texts must be equally long.
  struct DyCase {
    const char* text;
    std::vector<std::string> glyph_texts;
    std::vector<double> baselines;
  };
  // In "fix" the 5 is on the "i" inside the ligature: it is kept and moves the "x".
  const std::vector<DyCase> cases{{"abc", {"a", "b", "c"}, {20, 25, 25}},
                                  {"fix", {"fi", "x"}, {20, 25}}};
  const Options options = testing::roboto_options();
  for (const DyCase& dy_case : cases) {
    const Tree tree = testing::parse_ok(
        std::string(
            R"(<svg xmlns="http://www.w3.org/2000/svg"><text x="10" y="20" dy="0 5" font-size="16">)") +
            dy_case.text + "</text></svg>",
        options);
    const auto glyphs = testing::glyphs_of(*testing::texts_of(tree).at(0));
    ASSERT_EQ(glyphs.size(), dy_case.baselines.size()) << dy_case.text;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_EQ(glyphs[i]->text(), dy_case.glyph_texts[i]) << dy_case.text << " glyph " << i;
      EXPECT_DOUBLE_EQ(glyphs[i]->transform().f, dy_case.baselines[i])
          << dy_case.text << " glyph " << i;
    }
  }
}

TEST(TextLayout, AYAloneStartsAChunkButKeepsTheXShiftOfATextLengthBeforeIt) {
  // SVG 2 resets the running x shift only at an absolute x.
  const Options options = testing::roboto_options();
  const Tree tree = testing::parse_ok(
      R"(<svg xmlns="http://www.w3.org/2000/svg"><text x="10" y="20" font-size="16"><tspan textLength="50">ab</tspan><tspan y="30">c</tspan></text></svg>)",
      options);
  const auto glyphs = testing::glyphs_of(*testing::texts_of(tree).at(0));
  ASSERT_EQ(glyphs.size(), 3U);
  // The tspan is fitted into 50 from x = 10, so "c" goes on at 60 although its y starts a new
  // chunk.
  EXPECT_NEAR(glyphs[2]->transform().e, 60, 1e-9);
  EXPECT_DOUBLE_EQ(glyphs[2]->transform().f, 30);
}

TEST(TextLayout, HiddenCharactersKeepTheirPlaceAndIndexButDrawNothing) {
  const Options options = testing::roboto_options();
  const Tree tree = testing::parse_ok(
      R"(<svg xmlns="http://www.w3.org/2000/svg"><text x="10" y="20" font-size="16">a<tspan visibility="hidden">b</tspan>c</text></svg>)",
      options);
  const auto glyphs = testing::glyphs_of(*testing::texts_of(tree).at(0));
  ASSERT_EQ(glyphs.size(), 2U);
  // The hidden "b" still counts in the advance before "c", so the position comes from shaping "ab"
  // and not "a".
  const double ab = reference_run("ab", 16, 0).advance;
  EXPECT_EQ(glyphs[1]->text(), "c");
  EXPECT_EQ(glyphs[1]->char_index(), 2U);
  EXPECT_NEAR(glyphs[1]->transform().e, 10 + ab, 1e-9);
}

TEST(TextLayout, GlyphsShapedAcrossElementsKeepThePaintOfTheirElements) {
  const Options options = testing::roboto_options();
  const Tree tree = testing::parse_ok(
      R"(<svg xmlns="http://www.w3.org/2000/svg"><text x="10" y="20" font-size="16">A<tspan fill="red">V</tspan>A</text></svg>)",
      options);
  // The vector from texts_of is a temporary, but the text node it points to belongs to the tree,
  // so the spans can be read for as long as the tree lives.
  const auto& spans = testing::texts_of(tree).at(0)->spans();
  // The three letters are shaped together, yet each change of paint ends a span. The second "A"
  // gets a span of its own although its fill equals that of the first.
  ASSERT_EQ(spans.size(), 3U);
  const std::vector<std::string> texts{"A", "V", "A"};
  const std::vector<Rgba> fills{{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 255}};
  for (std::size_t i = 0; i < spans.size(); ++i) {
    ASSERT_EQ(spans[i].glyphs().size(), 1U) << "span " << i;
    EXPECT_EQ(spans[i].glyphs()[0].text(), texts[i]) << "span " << i;
    ASSERT_TRUE(spans[i].fill().has_value()) << "span " << i;
    EXPECT_EQ(spans[i].fill()->color, fills[i]) << "span " << i;
  }
}

TEST(TextLayout, ALigatureAcrossElementsTakesThePaintAndVisibilityOfItsFirstCharacter) {
  const Options options = testing::roboto_options();
  const Tree drawn = testing::parse_ok(
      R"(<svg xmlns="http://www.w3.org/2000/svg"><text x="10" y="20" font-size="16">of<tspan fill="red" visibility="hidden">f</tspan>ice</text></svg>)",
      options);
  const auto& spans = testing::texts_of(drawn).at(0)->spans();
  ASSERT_EQ(spans.size(), 1U);
  // The four glyphs are "o", "ffi", "c" and "e". The ligature starts with the visible black "f"
  // before the tspan, so it is drawn whole and black, and the hidden red "f" neither removes it
  // nor opens a second span.
  EXPECT_EQ(spans[0].glyphs().size(), 4U);
  EXPECT_EQ(spans[0].fill()->color, (Rgba{0, 0, 0, 255}));

  const Tree hidden = testing::parse_ok(
      R"(<svg xmlns="http://www.w3.org/2000/svg"><text x="10" y="20" font-size="16">o<tspan visibility="hidden">f</tspan>fice</text></svg>)",
      options);
  const auto glyphs = testing::glyphs_of(*testing::texts_of(hidden).at(0));
  // Here the ligature starts with the hidden "f", so all of "ffi" goes, including the visible "f"
  // and "i" after the tspan. "o", "c" and "e" remain, and "c" keeps index 4.
  ASSERT_EQ(glyphs.size(), 3U);
  EXPECT_EQ(glyphs[1]->text(), "c");
  EXPECT_EQ(glyphs[1]->char_index(), 4U);
}

TEST(TextLayout, CharacterDataKeepsItsOrderAroundCommentsCdataAndTspans) {
  const Options options = testing::roboto_options();
  // The first piece of character data is kept apart from the rest by the XML parse, so each case
  // puts something else first or between.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"a<!-- x -->b<![CDATA[c]]><tspan>d</tspan>e", "abcde"},
      {"<![CDATA[a]]>b<tspan>c</tspan>", "abc"},
      {"<tspan>a</tspan>b<!-- x -->c", "abc"},
      {"<!-- x -->a<tspan>b<!-- y -->c<tspan>d</tspan></tspan>e", "abcde"},
      {"a&amp;b", "a&b"},
  };
  for (const auto& [content, expected] : cases) {
    const Tree tree =
        testing::parse_ok("<svg xmlns=\"http://www.w3.org/2000/svg\"><text font-size=\"16\">" +
                              content + "</text></svg>",
                          options);
    const auto texts = testing::texts_of(tree);
    ASSERT_EQ(texts.size(), 1U) << content;
    const auto glyphs = testing::glyphs_of(*texts[0]);
    std::string drawn;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      drawn += glyphs[i]->text();
      // An index equal to the glyph's place means that each character has exactly one glyph, so
      // the contents must not hold pairs that form a ligature.
      EXPECT_EQ(glyphs[i]->char_index(), i) << content;
    }
    EXPECT_EQ(drawn, expected) << content;
  }
  // A text drawn through use is laid out from the referenced element again.
  const Tree used = testing::parse_ok(
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><defs><text id=\"t\" font-size=\"16\">"
      "a<tspan>b</tspan>c</text></defs><use href=\"#t\"/></svg>",
      options);
  const auto texts = testing::texts_of(used);
  ASSERT_EQ(texts.size(), 1U);
  std::string drawn;
  for (const PositionedGlyph* glyph : testing::glyphs_of(*texts[0])) {
    drawn += glyph->text();
  }
  EXPECT_EQ(drawn, "abc");
}

TEST(TextLayout, StyleSheetsReadTheirCharacterDataInOrder) {
  const Options options = testing::roboto_options();
  // The later rule wins, so blue shows that both pieces were read and in document order.
  const std::vector<std::string> sheets{
      "text{fill:#f00}<![CDATA[text{fill:#00f}]]>",
      "<![CDATA[text{fill:#f00}]]>text{fill:#00f}",
      "text{fill:#f00}<!-- x -->text{fill:#00f}",
  };
  for (const std::string& sheet : sheets) {
    const Tree tree = testing::parse_ok("<svg xmlns=\"http://www.w3.org/2000/svg\"><style>" +
                                            sheet + "</style><text font-size=\"16\">a</text></svg>",
                                        options);
    const auto texts = testing::texts_of(tree);
    ASSERT_EQ(texts.size(), 1U) << sheet;
    ASSERT_EQ(texts[0]->spans().size(), 1U) << sheet;
    // The fill is optional, and dereferencing an empty one is undefined, so its presence has to be
    // asserted before the colour is read.
    ASSERT_TRUE(texts[0]->spans()[0].fill().has_value()) << sheet;
    EXPECT_EQ(texts[0]->spans()[0].fill()->color, (Rgba{0, 0, 255, 255})) << sheet;
  }
}

TEST(TextLayout, TextWithNothingLeftAfterWhiteSpaceIsNoTextNode) {
  const Options options = testing::roboto_options();
  const Tree tree = testing::parse_ok(
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><text x=\"10\">  \n </text><text/></svg>",
      options);
  // The first text has only white space, which is collapsed and trimmed to nothing, and the second
  // has no characters at all. Neither leaves a node in the tree.
  EXPECT_TRUE(testing::texts_of(tree).empty());
}

TEST(TextLayout, TextWithoutAnyFontKeepsANodeWithoutGlyphs) {
  // Options made this way have had no font loaded into them, unlike those from roboto_options, so
  // there is nothing to shape the text with.
  const Options no_fonts;
  const Tree tree = testing::parse_ok(
      R"(<svg xmlns="http://www.w3.org/2000/svg"><text>abc</text></svg>)", no_fonts);
  const auto texts = testing::texts_of(tree);
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_TRUE(testing::glyphs_of(*texts[0]).empty());
}

std::string acute_accents(std::size_t count) {
  std::string marks;
  for (std::size_t i = 0; i < count; ++i) {
    marks += "\xCC\x81";  // U+0301 COMBINING ACUTE ACCENT
  }
  return marks;
}

TEST(TextLayout, LongRunsOfMarksAreLaidOutWithEveryCharacterInPlace) {
  // 40,000 marks after one base: the glyphs' texts still cover every character once, in order,
  // and the letter after the marks keeps its own glyph and character index.
  const std::size_t marks = 40000;
  const std::string content = "a" + acute_accents(marks) + "b";
  const Options options = testing::roboto_options();
  const Tree tree =
      testing::parse_ok("<svg><text font-size='10'>" + content + "</text></svg>", options);
  const auto texts = testing::texts_of(tree);
  ASSERT_EQ(texts.size(), 1U);
  const auto glyphs = testing::glyphs_of(*texts[0]);
  ASSERT_FALSE(glyphs.empty());
  std::string joined;
  for (const PositionedGlyph* glyph : glyphs) {
    // A cluster of several glyphs has its characters in only one of them and an empty text in the
    // others. Joining all the texts therefore gives each character once, and a lost or doubled
    // mark shows up as a difference.
    joined += glyph->text();
    EXPECT_TRUE(std::isfinite(glyph->transform().e));
  }
  EXPECT_EQ(joined, content);
  EXPECT_EQ(glyphs.back()->text(), "b");
  // The marks take no room: "b" lands where it would after the base alone.
  const Tree plain = testing::parse_ok(
      "<svg><text font-size='10'>\xC3\xA1"
      "b</text></svg>",
      options);
  const auto plain_glyphs = testing::glyphs_of(*testing::texts_of(plain).front());
  EXPECT_DOUBLE_EQ(glyphs.back()->transform().e, plain_glyphs.back()->transform().e);
}

TEST(TextLayout, MarksAroundTheStreamSafeLimitKeepEveryCharacter) {
  // Thirty marks are shaped as one piece, thirty-one and more in several: each way every
  // character is kept once, in order, and the letter after the marks has its own glyph.
  const Options options = testing::roboto_options();
  // 30 is the last count shaped in one piece and 31 the first that is split. 61 is one more than
  // two pieces of 30 would hold.
  for (const std::size_t marks : {std::size_t{30}, std::size_t{31}, std::size_t{61}}) {
    const std::string content = "a" + acute_accents(marks) + "b";
    const Tree tree =
        testing::parse_ok("<svg><text font-size='10'>" + content + "</text></svg>", options);
    const auto glyphs = testing::glyphs_of(*testing::texts_of(tree).front());
    std::string joined;
    for (const PositionedGlyph* glyph : glyphs) {
      joined += glyph->text();
    }
    EXPECT_EQ(joined, content) << marks;
    EXPECT_EQ(glyphs.back()->text(), "b") << marks;
  }
}

TEST(TextLayout, SpansKeepTheirStrokeOrNoneAndCopiesShareIt) {
  const Options options = testing::roboto_options();
  const Tree tree = testing::parse_ok(
      "<svg><text stroke='#00f' stroke-width='2'>a</text><text>b</text></svg>", options);
  // The copy is deliberate: a reference would make the loop below check the same tree twice.
  const Tree copy = tree;  // NOLINT(performance-unnecessary-copy-initialization)
  for (const Tree* each : {&tree, &copy}) {
    const auto texts = testing::texts_of(*each);
    ASSERT_EQ(texts.size(), 2U);
    const auto& stroked = texts[0]->spans().front().stroke();
    ASSERT_TRUE(stroked.has_value());
    EXPECT_EQ(stroked->width, 2);
    EXPECT_EQ(stroked->color, (Rgba{0, 0, 255, 255}));
    // The second text sets no stroke, so its span has none, and the stroke of the text before it
    // has not carried over.
    EXPECT_FALSE(texts[1]->spans().front().stroke().has_value());
  }
}

}  // namespace
}  // namespace svg_reader
