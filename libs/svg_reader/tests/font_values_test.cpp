// The values of the font properties and of stroke-dasharray, on their own.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "values/dash_array.hpp"
#include "values/font.hpp"

namespace svg_reader::values {
namespace {

using Families = std::optional<std::vector<std::string>>;

// Every row of a table of {text, ..., expected}: what `parse` gives for the row, against the
// expectation.
template <typename Table, typename Parse>
void expect_rows(const Table& table, const Parse& parse) {
  std::size_t index = 0;
  // The parser callback gets the whole row, not just its text, so a table may carry extra inputs
  // such as the parent weight. EXPECT_EQ does not stop the loop, so one run reports all rows that
  // fail.
  for (const auto& row : table) {
    EXPECT_EQ(parse(row), row.expected) << "row " << index++ << ": " << row.text;
  }
}

TEST(FontFamilyTest, ReadsQuotedNamesAndIdentifierSequences) {
  // Runs of spaces collapse in unquoted names but stay as they are inside quotes, where a comma
  // does not split the list either. One bad entry, such as the gap in "A,,B", rejects the whole
  // value.
  const struct {
    std::string_view text;
    Families expected;
  } cases[] = {
      {"Roboto", Families{{"Roboto"}}},
      {"  Noto   Serif  ", Families{{"Noto Serif"}}},
      {"'Open  Sans', \"A,B\" ,serif", Families{{"Open  Sans", "A,B", "serif"}}},
      {"\"\"", std::nullopt},
      {"'unclosed", std::nullopt},
      {"'A' B", std::nullopt},
      {"A,,B", std::nullopt},
      {"A,", std::nullopt},
      {"", std::nullopt},
  };
  expect_rows(cases, [](const auto& row) { return parse_font_family(row.text); });
}

TEST(FontWeightTest, ReadsKeywordsNumbersAndStepsFromTheParent) {
  // `parent` matters only for the relative keywords: "normal" gives 400 even under 700. A step
  // depends on the band the parent falls in, so "bolder" takes 300 to 400 but 350 to 700. Numbers
  // are accepted from 1 to 1000, both ends included, and end up whole: 550.4 becomes 550.
  const struct {
    std::string_view text;
    int parent;
    std::optional<int> expected;
  } cases[] = {
      {"normal", 700, 400},         {" BOLD ", 400, 700},
      {"550.4", 400, 550},          {"1", 400, 1},
      {"1000", 400, 1000},          {"0.9", 400, std::nullopt},
      {"1001", 400, std::nullopt},  {"bolder", 300, 400},
      {"bolder", 350, 700},         {"bolder", 550, 900},
      {"lighter", 50, 50},          {"lighter", 100, 100},
      {"lighter", 550, 400},        {"lighter", 750, 700},
      {"heavy", 400, std::nullopt}, {"", 400, std::nullopt},
  };
  expect_rows(cases, [](const auto& row) { return parse_font_weight(row.text, row.parent); });
}

TEST(FontStyleAndStretchTest, ReadKeywordsAndTheirForms) {
  EXPECT_EQ(parse_font_style(" Italic "), FontStyle::Italic);
  EXPECT_EQ(parse_font_style("normal"), FontStyle::Normal);
  // The angle is accepted but leaves no trace in the result, which is just the style.
  EXPECT_EQ(parse_font_style("oblique -10deg"), FontStyle::Oblique);
  EXPECT_EQ(parse_font_style("slanted"), std::nullopt);

  // Percentages snap to the nearest of the nine widths. Normal is 100% and semi-expanded 112.5%,
  // so the border lies at 106.25%: 106% gives 5 and 107% gives 6. Values past either end are
  // clamped, but a negative one is invalid, and so is a number without the percent sign.
  const struct {
    std::string_view text;
    std::optional<int> expected;
  } stretches[] = {
      {"ultra-condensed", 1},
      {" Semi-Expanded ", 6},
      {"ultra-expanded", 9},
      {"50%", 1},
      {"0%", 1},
      {"106%", 5},
      {"107%", 6},
      {"1000%", 9},
      {"-1%", std::nullopt},
      {"100", std::nullopt},
      {"wide", std::nullopt},
  };
  expect_rows(stretches, [](const auto& row) { return parse_font_stretch(row.text); });
  // The shorthand takes keywords only.
  EXPECT_EQ(font_stretch_keyword("condensed"), 3);
  EXPECT_EQ(font_stretch_keyword("75%"), std::nullopt);
}

TEST(FontShorthandTest, SplitsIntoItsParts) {
  const auto full = parse_font_shorthand(" italic bold condensed 20px/1.5 'Foo Bar', serif ", 400);
  // An assertion, not an expectation, because the lines below dereference the optional.
  ASSERT_TRUE(full);
  EXPECT_EQ(full->style, FontStyle::Italic);
  EXPECT_EQ(full->weight, 700);
  EXPECT_EQ(full->stretch, 3);
  // The size stays as text, to be resolved later, and the line height after the slash is not part
  // of it.
  EXPECT_EQ(full->size, "20px");
  EXPECT_EQ(full->families, (std::vector<std::string>{"Foo Bar", "serif"}));

  // Left-out parts take their initial values; a relative weight steps from the parent's.
  const auto plain = parse_font_shorthand("normal small-caps lighter 8px A", 900);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->style, FontStyle::Normal);
  // "lighter" under a parent of 900 gives 700. The small-caps keyword is accepted along the way
  // and changes none of the parts checked here.
  EXPECT_EQ(plain->weight, 700);
  EXPECT_EQ(plain->stretch, 5);
  EXPECT_EQ(plain->size, "8px");
  EXPECT_EQ(plain->families, (std::vector<std::string>{"A"}));

  const auto slash = parse_font_shorthand("larger/2 B", 400);
  ASSERT_TRUE(slash);
  EXPECT_EQ(slash->size, "larger");
  EXPECT_EQ(slash->families, (std::vector<std::string>{"B"}));

  // Size and family are both required: a value that ends after the size is invalid as a whole.
  EXPECT_EQ(parse_font_shorthand("bold 20px", 400), std::nullopt);
  EXPECT_EQ(parse_font_shorthand("", 400), std::nullopt);
}

TEST(DashArrayTest, GivesEvenListsInUserUnits) {
  // An em resolves against the 10 and a percentage against the 50, which is how "1em 10%" becomes
  // 10 and 5.
  const LengthContext context{10, 96, 50};
  // An empty list means no dashes, and nullopt means an invalid value; the two must stay distinct.
  // A list of odd length is repeated once to make it even, and one of zeros only counts as no
  // dashes. 1e39 is refused because it exceeds the largest float, about 3.4e38.
  const struct {
    std::string_view text;
    std::optional<std::vector<double>> expected;
  } cases[] = {
      {"none", std::vector<double>{}},
      {" NONE ", std::vector<double>{}},
      {"1 2", std::vector<double>{1, 2}},
      {"1, 2 ,3", std::vector<double>{1, 2, 3, 1, 2, 3}},
      {"1em 10%", std::vector<double>{10, 5}},
      {"0 0", std::vector<double>{}},
      {"1 -2", std::nullopt},
      {"1e39", std::nullopt},
      {"1,", std::nullopt},
      {"", std::nullopt},
      {"dotted", std::nullopt},
  };
  expect_rows(cases, [&](const auto& row) { return parse_dash_array(row.text, context); });
}

}  // namespace
}  // namespace svg_reader::values
