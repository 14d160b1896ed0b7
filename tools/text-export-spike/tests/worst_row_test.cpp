#include "worst_row.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace debug_row {
namespace {

using text_export_spike::GlyphEntry;
using text_export_spike::GlyphRow;
using text_export_spike::Row;
using text_export_spike::RowMeasurement;
using text_export_spike::RowProblem;
using text_export_spike::RowProblemKind;

constexpr float ELEMENT_X = 10.0F;

// The measurement of `row` from glyphs read back at `glyphs`, exported as `element`.
RowMeasurement measured(const Row& row, const GlyphRow& glyphs, std::string element) {
  RowMeasurement measurement;
  measurement.element = std::move(element);
  text_export_spike::compare_row(measurement, row, glyphs, ELEMENT_X);
  return measurement;
}

const Row ABC{"abc", {5.0F, 12.0F, 20.0F}, 0.0F, 10.0F, 27.0F};

// Glyphs of "abc" placed with the given offsets from the element's x of 10.
GlyphRow glyphs_at(std::vector<float> offsets) {
  GlyphRow row;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    row.push_back(GlyphEntry{i, 10.0F + offsets[i], std::string(1, static_cast<char>('a' + i))});
  }
  return row;
}

TEST(WorstRow, KeepsTheLargestDeviationAndTheFirstOfEqualOnes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Step {
    GlyphRow glyphs;
    std::string element;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    float deviation;
    std::string element;  // which row's element the description ends with
  };
  const std::vector<Case> cases{
      {"exact rows leave the result empty", {{glyphs_at({0, 7, 15}), "<first/>"}}, 0.0F, ""},
      {"largest over glyphs", {{glyphs_at({0, 7.5F, 14}), "<first/>"}}, 1.0F, "<first/>"},
      {"a later larger row wins",
       {{glyphs_at({0, 7.5F, 15}), "<first/>"}, {glyphs_at({0, 7, 17}), "<second/>"}},
       2.0F,
       "<second/>"},
      {"a tie keeps the earlier row",
       {{glyphs_at({0, 8, 15}), "<first/>"}, {glyphs_at({0, 7, 16}), "<second/>"}},
       1.0F,
       "<first/>"},
      {"NaN never counts",
       {{glyphs_at({0, 7.25F, 15}), "<first/>"}, {glyphs_at({nan, 7, 15}), "<second/>"}},
       0.25F,
       "<first/>"},
      {"a glyph left of its place counts by magnitude",
       {{glyphs_at({-3, 7, 15}), "<first/>"}},
       3.0F,
       "<first/>"},
      {"an empty glyph row compares nothing", {{GlyphRow{}, "<first/>"}}, 0.0F, ""},
  };
  for (const Case& c : cases) {
    WorstRow worst;
    for (const Step& step : c.steps) {
      EXPECT_FALSE(consider_row(worst, ABC, measured(ABC, step.glyphs, step.element)).has_value())
          << c.what;
    }
    EXPECT_EQ(worst.deviation, c.deviation) << c.what;
    if (c.element.empty()) {
      EXPECT_EQ(worst.description, "") << c.what;
    } else {
      EXPECT_EQ(worst.description, "\"abc\" xs [5.0, 12.0, 20.0] :: " + c.element) << c.what;
    }
  }
}

TEST(WorstRow, DeviationIsTakenInSinglePrecisionFromTheFirstCharacter) {
  // x - 10 rounds first: 10.1f - 10 is 0.099999428, and 0.1f - 0 stays 0.1f; their difference
  // in single precision is what is kept.
  const Row row{"ab", {0.0F, 0.1F}, 0.0F, 0.0F, 1.0F};
  WorstRow worst;
  EXPECT_FALSE(consider_row(worst, row, measured(row, {{1, 10.1F, "b"}}, "<e/>")).has_value());
  const float expected = std::fabs((10.1F - 10.0F) + (0.0F - 0.1F));
  EXPECT_EQ(worst.deviation, expected);
  EXPECT_GT(worst.deviation, 0.0F);
}

TEST(WorstRow, ARowTheReaderCouldNotPlaceIsPassedOver) {
  // An index past the row is the reader's problem with that row: the search goes on, and none
  // of the row's clusters count (here "a" would deviate by 4).
  WorstRow worst;
  const RowMeasurement past = measured(ABC, {{0, 14.0F, "a"}, {3, 30.0F, "d"}}, "<past/>");
  ASSERT_EQ(past.problems.size(), 1u);
  EXPECT_EQ(past.problems[0].kind, RowProblemKind::IndexPastRow);
  EXPECT_EQ(past.problems[0].message, "the reader placed character 3 of a row of 3 characters");
  EXPECT_FALSE(consider_row(worst, ABC, past).has_value());

  RowMeasurement no_text_node;
  no_text_node.problems.push_back({RowProblemKind::NoTextNode, "the document has no text node"});
  EXPECT_FALSE(consider_row(worst, ABC, no_text_node).has_value());
  EXPECT_EQ(worst.deviation, 0.0F);
  EXPECT_EQ(worst.description, "");
}

TEST(WorstRow, ARefusedDocumentStops) {
  WorstRow worst;
  RowMeasurement refused;
  refused.problems.push_back({RowProblemKind::Reader, "unexpected end at line 1 column 9"});
  const auto message = consider_row(worst, ABC, refused);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(*message,
            "the SVG reader rejected the document of a row:\nunexpected end at line 1 column 9");
}

TEST(WorstRow, MissingGlyphsAndMarksAreNoDrift) {
  // "a\u2300c": the font lacks U+2300, so its cluster is left out even though it is far off;
  // a text-less glyph continues the cluster before it and is no position of its own.
  const Row row{"a\u2300c", {5.0F, 12.0F, 20.0F}, 0.0F, 10.0F, 27.0F};
  const GlyphRow glyphs{{0, 10.0F, "a"}, {1, 10.5F, ""}, {1, 40.0F, "\u2300"}, {2, 25.5F, "c"}};
  WorstRow worst;
  EXPECT_FALSE(consider_row(worst, row, measured(row, glyphs, "<e/>")).has_value());
  EXPECT_EQ(worst.deviation, 0.5F);
}

TEST(WorstRow, ResultLineEscapesTheDescriptionAgain) {
  EXPECT_EQ(result_line(WorstRow{}), "(0.0, \"\")\n");
  EXPECT_EQ(result_line(WorstRow{0.00005F, ""}), "(5e-5, \"\")\n");

  const Row quoted{
      "say \"acceler\\ate\"", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0, 0, 17};
  WorstRow worst;
  const std::string element = R"(<text x="10">say "acceler\ate"</text>)";
  EXPECT_FALSE(
      consider_row(worst, quoted, measured(quoted, {{0, 12.0F, "s"}}, element)).has_value());
  EXPECT_EQ(worst.deviation, 2.0F);
  EXPECT_EQ(result_line(worst),
            R"((2.0, "\"say \\\"acceler\\\\ate\\\"\" xs [0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, )"
            R"(8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0] :: <text x=\"10\">say )"
            R"(\"acceler\\ate\"</text>"))"
            "\n");
}

}  // namespace
}  // namespace debug_row
