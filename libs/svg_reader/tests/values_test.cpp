// Numbers, lengths and transforms.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "values/length.hpp"
#include "values/number.hpp"
#include "values/transform_parser.hpp"

namespace svg_reader::values {
namespace {

// An expected nullopt means that the text must be refused as a whole.
struct NumberCase {
  std::string_view text;
  std::optional<double> expected;
};

TEST(NumberTest, ParsesWholeTextAsOneNumber) {
  // Too large a value is refused, while too small a one becomes zero. What counts is the value,
  // not the exponent as written: 0.000001e310 is 1e304 and fits a double, though 1e310 alone would
  // not. Likewise 123456e-400 is about 1.2e-395 and ends as 0. The row expecting -0.0 does not pin
  // the sign, because -0.0 == 0.
  const NumberCase cases[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+42", 42},
      {" \t\n 7 \r\f", 7},
      {"1.5", 1.5},
      {".5", 0.5},
      {"-.5", -0.5},
      {"1.", 1},
      {"1e3", 1000},
      {"1E3", 1000},
      {"2.5e-2", 0.025},
      {"1e+2", 100},
      {"1e39", 1e39},
      {"000000000000000000000000000000012", 12},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"+-1", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1 2", std::nullopt},
      {"1px", std::nullopt},
      {"0x10", std::nullopt},
      {"nan", std::nullopt},
      {"NaN", std::nullopt},
      {"inf", std::nullopt},
      {"-infinity", std::nullopt},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"1e99999999999999999999", std::nullopt},
      {"1e-400", 0},
      {"-1e-400", -0.0},
      {"0.0000000001e-399", 0},
      {"1e-99999999999999999999", 0},
      {"123456e-400", 0},
      {"0.000001e310", 1e304},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_number(c.text), c.expected) << '"' << c.text << '"';
  }
}

// Unlike parse_number, consume_number accepts text after the number and moves the view past what
// it read.
TEST(NumberTest, ConsumeTakesTheLongestNumberAndLeavesTheRest) {
  struct Case {
    std::string_view text;
    double expected;
    std::string_view rest;
  };
  // An e belongs to the number only if digits follow it, after an optional sign; otherwise it
  // stays in the rest, which is what lets 1em split into 1 and em. A second dot ends the number,
  // so 1..5 is read as "1." and leaves .5.
  const Case cases[] = {
      {"1em", 1, "em"},     {"1e", 1, "e"},       {"1e-x", 1, "e-x"}, {".5.5", 0.5, ".5"},
      {"1.5.5", 1.5, ".5"}, {"-1-2", -1, "-2"},   {"1..5", 1, ".5"},  {"3,4", 3, ",4"},
      {"10%", 10, "%"},     {"1e2e3", 100, "e3"},
  };
  for (const auto& c : cases) {
    // The call changes the view it is given, so it works on a copy and the table row stays intact
    // for the messages.
    std::string_view text = c.text;
    EXPECT_EQ(consume_number(text), c.expected) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(NumberTest, FailedConsumeLeavesTheTextAlone) {
  // The last entry shows that leading white space is not skipped here, though parse_number accepts
  // it. The entry 1e400 is well formed but out of range, and it too must leave the view where it
  // was.
  for (const std::string_view original : {"", "x1", "-", "+.", "1e400", " 1"}) {
    std::string_view text = original;
    EXPECT_EQ(consume_number(text), std::nullopt) << original;
    EXPECT_EQ(text, original);
  }
}

TEST(NumberTest, AbsurdlyLongDigitRunsStillParse) {
  const std::string zeros = "0." + std::string(1'000'000, '0') + "1";
  EXPECT_EQ(parse_number(zeros), 0);  // 1e-1000001 underflows a double
  const std::string leading = std::string(1'000'000, '0') + "5";
  EXPECT_EQ(parse_number(leading), 5);
  // A 1 with 400 zeros is 1e400, beyond the largest double of about 1.8e308, so it is refused even
  // without an exponent.
  const std::string huge = "1" + std::string(400, '0');
  EXPECT_EQ(parse_number(huge), std::nullopt);
}

TEST(NumberListTest, SeparatorsAndErrors) {
  struct Case {
    std::string_view text;
    std::optional<std::vector<double>> expected;
  };
  // An empty list is a valid result and differs from nullopt, which marks an error. A comma needs
  // a number on both sides, but no separator is needed where a sign or a second dot already starts
  // the next number: .5.5 gives 0.5 and 0.5.
  const Case cases[] = {
      {"", std::vector<double>{}},
      {"   ", std::vector<double>{}},
      {"1", std::vector<double>{1}},
      {"1 2 3", std::vector<double>{1, 2, 3}},
      {"1,2,3", std::vector<double>{1, 2, 3}},
      {" 1 , 2 ,3 ", std::vector<double>{1, 2, 3}},
      {"1-2-3", std::vector<double>{1, -2, -3}},
      {".5.5", std::vector<double>{0.5, 0.5}},
      {"1,", std::nullopt},
      {",1", std::nullopt},
      {"1,,2", std::nullopt},
      {"1 x", std::nullopt},
      {"1 nan", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_number_list(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(LengthTest, ParsesNumberAndUnit) {
  struct Case {
    std::string_view text;
    std::optional<Length> expected;
  };
  // The unit must follow the number directly and end the text apart from outer white space, so "12
  // px" and "12pxx" are refused. Letter case in the unit does not matter, and an exponent is read
  // before the unit: 1e2px is 100 px.
  const Case cases[] = {
      {"12", Length{12, LengthUnit::None}},
      {" 12 ", Length{12, LengthUnit::None}},
      {"12px", Length{12, LengthUnit::Px}},
      {"12PX", Length{12, LengthUnit::Px}},
      {"1.5pt", Length{1.5, LengthUnit::Pt}},
      {"2pc", Length{2, LengthUnit::Pc}},
      {"3mm", Length{3, LengthUnit::Mm}},
      {"4cm", Length{4, LengthUnit::Cm}},
      {"5in", Length{5, LengthUnit::In}},
      {"-6em", Length{-6, LengthUnit::Em}},
      {"7ex", Length{7, LengthUnit::Ex}},
      {"50%", Length{50, LengthUnit::Percent}},
      {"1e2px", Length{100, LengthUnit::Px}},
      {"1e39", Length{1e39, LengthUnit::None}},
      {"12 px", std::nullopt},
      {"12pxx", std::nullopt},
      {"12q", std::nullopt},
      {"px", std::nullopt},
      {"%", std::nullopt},
      {"", std::nullopt},
      {"1e400px", std::nullopt},
      {"NaNpx", std::nullopt},
      {"12px;", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_length(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(LengthTest, ListsSplitOnCommasAndWhiteSpace) {
  using L = Length;
  EXPECT_EQ(parse_length_list("10 20px,30%  , 4em"), (std::vector<L>{{10, LengthUnit::None},
                                                                     {20, LengthUnit::Px},
                                                                     {30, LengthUnit::Percent},
                                                                     {4, LengthUnit::Em}}));
  // As with number lists, no entries is a valid empty list, while a trailing comma is an error.
  EXPECT_EQ(parse_length_list(""), std::vector<L>{});
  EXPECT_EQ(parse_length_list("10,"), std::nullopt);
  EXPECT_EQ(parse_length_list("10 foo"), std::nullopt);
}

TEST(LengthTest, ConvertsToUserUnits) {
  // The three values are chosen to give round results: 1.5em is 1.5 * 20 = 30, 1ex is half the
  // font size, 10, and 10% of 300 is 30. Absolute units go through inches, so 72pt, 6pc, 25.4mm
  // and 2.54cm are each one inch, or 96 units at this dpi.
  const LengthContext context{.font_size = 20, .dpi = 96, .percent_base = 300};
  struct Case {
    Length length;
    double expected;
  };
  const Case cases[] = {
      {{3, LengthUnit::None}, 3},      {{3, LengthUnit::Px}, 3},     {{72, LengthUnit::Pt}, 96},
      {{6, LengthUnit::Pc}, 96},       {{25.4, LengthUnit::Mm}, 96}, {{2.54, LengthUnit::Cm}, 96},
      {{2, LengthUnit::In}, 192},      {{1.5, LengthUnit::Em}, 30},  {{1, LengthUnit::Ex}, 10},
      {{10, LengthUnit::Percent}, 30},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(to_user_units(c.length, context), c.expected)
        << c.length.value << " unit " << static_cast<int>(c.length.unit);
  }
  // With 72 dots per inch a point is one user unit, which shows that the dpi is taken from the
  // context and not fixed at 96.
  EXPECT_DOUBLE_EQ(to_user_units({72, LengthUnit::Pt}, {.font_size = 12, .dpi = 72}), 72);
}

TEST(LengthTest, FontSizeKeywords) {
  struct Case {
    std::string_view keyword;
    std::optional<double> expected;  // with medium 12 and a parent of 10
  };
  // The named sizes scale the medium size: xx-small is 12 * 0.6 = 7.2 and large is 12 * 1.2 =
  // 14.4. The relative ones scale the parent instead, so larger is 10 * 1.2 = 12. A length such as
  // 12px is not a keyword and gives nullopt.
  const Case cases[] = {
      {"xx-small", 7.2},     {"x-small", 9},  {"small", 12 * 8.0 / 9}, {"medium", 12},
      {"large", 14.4},       {"x-large", 18}, {"xx-large", 24},        {" Medium ", 12},
      {"smaller", 10 / 1.2}, {"larger", 12},  {"huge", std::nullopt},  {"12px", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto size = font_size_keyword(c.keyword, 12, 10);
    // Presence is compared first, so that both optionals are known to hold a value when they are
    // dereferenced below.
    ASSERT_EQ(size.has_value(), c.expected.has_value()) << c.keyword;
    if (size) {
      EXPECT_DOUBLE_EQ(*size, *c.expected) << c.keyword;
    }
  }
}

// Compares field by field with a tolerance, since sines, cosines and products of matrices are
// rounded; the text of the list is printed to tell which case failed.
void expect_transform_near(const Transform& actual, const Transform& expected,
                           std::string_view text) {
  constexpr double tolerance = 1e-12;
  EXPECT_NEAR(actual.a, expected.a, tolerance) << text;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << text;
  EXPECT_NEAR(actual.c, expected.c, tolerance) << text;
  EXPECT_NEAR(actual.d, expected.d, tolerance) << text;
  EXPECT_NEAR(actual.e, expected.e, tolerance) << text;
  EXPECT_NEAR(actual.f, expected.f, tolerance) << text;
}

TEST(TransformTest, CompositionAppliesTheRightOperandFirst) {
  const Transform move = Transform::translate(10, 20);
  const Transform grow = Transform::scale(2, 3);
  // Scale first, then translate: (1, 1) -> (2, 3) -> (12, 23).
  EXPECT_EQ((move * grow).apply({1, 1}), (Point{12, 23}));
  // Translate first, then scale: (1, 1) -> (11, 21) -> (22, 63).
  EXPECT_EQ((grow * move).apply({1, 1}), (Point{22, 63}));
  // A positive angle turns the x axis towards the y axis. The cosine of 90 degrees comes out near
  // 6e-17 rather than 0 in doubles, hence the small tolerance.
  const Point turned = Transform::rotate(90).apply({1, 0});
  EXPECT_NEAR(turned.x, 0, 1e-15);
  EXPECT_NEAR(turned.y, 1, 1e-15);
  const Point sheared = Transform::skew_x(45).apply({0, 2});
  EXPECT_NEAR(sheared.x, 2, 1e-15);
  EXPECT_NEAR(sheared.y, 2, 1e-15);
  const Point sheared_y = Transform::skew_y(45).apply({3, 0});
  EXPECT_NEAR(sheared_y.x, 3, 1e-15);
  EXPECT_NEAR(sheared_y.y, 3, 1e-15);
}

TEST(TransformTest, ParsesTransformLists) {
  const double r = std::sqrt(0.5);  // cos 45° = sin 45°
  struct Case {
    std::string_view text;
    Transform expected;
  };
  // The expected fields are a, b, c, d, e, f, with the translation in e and f. A missing second
  // argument means 0 for translate but the same factor again for scale. Lists compose from left to
  // right, so in scale(2) translate(10) the move is scaled too and e is 20. For rotate(90 10 10)
  // the origin goes to (-10, -10), turns to (10, -10) and ends at (20, 0), the e and f of that
  // row.
  const Case cases[] = {
      {"", {}},
      {"  ", {}},
      {"none", {}},
      {"matrix(1 2 3 4 5 6)", {1, 2, 3, 4, 5, 6}},
      {"matrix(1,2,3,4,5,6)", {1, 2, 3, 4, 5, 6}},
      {"matrix( 1 , 2 ,3, 4 5,6 )", {1, 2, 3, 4, 5, 6}},
      {"matrix(1-2-3-4-5-6)", {1, -2, -3, -4, -5, -6}},
      {"translate(10)", {1, 0, 0, 1, 10, 0}},
      {"translate(10, -5)", {1, 0, 0, 1, 10, -5}},
      {"translate (10 5)", {1, 0, 0, 1, 10, 5}},
      {"scale(2)", {2, 0, 0, 2, 0, 0}},
      {"scale(2 3)", {2, 0, 0, 3, 0, 0}},
      {"rotate(45)", {r, r, -r, r, 0, 0}},
      // rotate(90 10 10) = translate(10 10) rotate(90) translate(-10 -10).
      {"rotate(90 10 10)", {0, 1, -1, 0, 20, 0}},
      {"skewX(45)", {1, 0, 1, 1, 0, 0}},
      {"skewY(45)", {1, 1, 0, 1, 0, 0}},
      {"translate(10) scale(2)", {2, 0, 0, 2, 10, 0}},
      {"translate(10),scale(2)", {2, 0, 0, 2, 10, 0}},
      {"translate(10) , scale(2)", {2, 0, 0, 2, 10, 0}},
      {"translate(10)scale(2)", {2, 0, 0, 2, 10, 0}},
      {"scale(2) translate(10)", {2, 0, 0, 2, 20, 0}},
      {"translate(1 2) matrix(1 0 0 1 3 4) translate(5)", {1, 0, 0, 1, 9, 6}},
      {"scale(1e39) scale(1e-39)", {1, 0, 0, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    // The assertion must come before the dereference, and it also tells a refused list from one
    // that parses to the identity, as the empty text does.
    const auto parsed = parse_transform(c.text);
    ASSERT_TRUE(parsed.has_value()) << '"' << c.text << '"';
    expect_transform_near(*parsed, c.expected, c.text);
  }
}

TEST(TransformTest, RejectsInvalidLists) {
  // Besides wrong argument counts and stray commas, these cover names, which are case-sensitive,
  // and none, which must stand alone. In scale(1e300) scale(1e300) each factor is a valid double
  // but the product, 1e600, is not, so the composed matrix has to be checked as well as the
  // arguments.
  const std::string_view cases[] = {
      "matrix(1 2 3 4 5)",
      "matrix(1 2 3 4 5 6 7)",
      "translate()",
      "translate(1 2 3)",
      "scale(1 2 3)",
      "rotate(1 2)",
      "rotate(1 2 3 4)",
      "skewX(1 2)",
      "skewY()",
      "Translate(10)",
      "translateX(10)",
      "translate(10",
      "translate 10",
      "translate(10,)",
      "translate(,10)",
      "translate(10) ,",
      "translate(10),,scale(2)",
      "translate(10px)",
      "translate(nan)",
      "scale(1e400)",
      "scale(1e300) scale(1e300)",
      "translate(10) garbage",
      "none translate(10)",
  };
  for (const auto text : cases) {
    EXPECT_EQ(parse_transform(text), std::nullopt) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace svg_reader::values
