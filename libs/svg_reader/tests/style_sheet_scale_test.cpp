// Style sheets built to make selector matching slow: the rules still apply exactly, and a sheet
// that would take too long is refused at the element where the work ran out.

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <svg_reader/svg_reader.hpp>

#include "repeated.hpp"

namespace svg_reader {
namespace {

constexpr Rgba BLACK{0, 0, 0, 255};
constexpr Rgba BLUE{0, 0, 255, 255};

using testing::repeated;

/// The fill of every path of the tree, in document order.
void collect_fills(const Group& group, std::vector<Rgba>& fills) {
  for (const Node& child : group.children()) {
    if (const Group* inner = child.group()) {
      collect_fills(*inner, fills);
    } else if (const Path* path = child.path()) {
      fills.push_back(path->fill() ? path->fill()->color : Rgba{});
    }
  }
}

std::vector<Rgba> fills_of(const std::string& document) {
  auto result = parse(document, Options{});
  if (const Error* error = std::get_if<Error>(&result)) {
    ADD_FAILURE() << describe(document, *error);
    return {};
  }
  std::vector<Rgba> fills;
  collect_fills(std::get<Tree>(result).root(), fills);
  return fills;
}

std::vector<Rgba> colours(std::size_t black, std::size_t blue) {
  std::vector<Rgba> out(black, BLACK);
  out.insert(out.end(), blue, BLUE);
  return out;
}

constexpr const char* RECT = "<rect width='1' height='1'/>";

struct SheetCase {
  const char* name;
  std::string document;
  std::vector<Rgba> expected;
};

void PrintTo(const SheetCase& sheet_case, std::ostream* out) {
  *out << sheet_case.name;
}

std::string subsequent_sibling_sheet(std::size_t rules) {
  return "<style>" + repeated("q~rect{fill:#00f}", rules) + "</style>";
}

// Rules "qN rect" for N below `rules`, against chains of `depth` nested groups with a rectangle
// at the bottom; only the chain whose top carries class `chosen` is blue.
std::string descendant_document(std::size_t rules, std::size_t chains, std::size_t depth,
                                std::size_t chosen) {
  std::string sheet;
  for (std::size_t i = 0; i < rules; ++i) {
    sheet += ".q" + std::to_string(i) + " rect{fill:#00f}";
  }
  std::string body;
  for (std::size_t chain = 0; chain < chains; ++chain) {
    body += "<g class='q" + std::to_string(chain == 0 ? chosen : rules + chain) + "'>";
    body += repeated("<g>", depth - 2) + RECT + repeated("</g>", depth - 2) + "</g>";
  }
  return "<svg><style>" + sheet + "</style>" + body + "</svg>";
}

const std::vector<SheetCase>& sheet_cases() {
  static const std::vector<SheetCase> cases{
      // 110 rules, 420 siblings in defs, drawn 90 times through use.
      {"siblings_in_defs_drawn_through_use",
       "<svg>" + subsequent_sibling_sheet(110) + "<defs><q/>" + repeated(RECT, 419) +
           "<rect id='r' width='1' height='1'/></defs>" + repeated("<use href='#r'/>", 90) +
           "</svg>",
       colours(0, 90)},
      {"siblings_in_defs_without_the_earlier_sibling",
       "<svg>" + subsequent_sibling_sheet(110) + "<defs>" + repeated(RECT, 419) +
           "<rect id='r' width='1' height='1'/><q/></defs>" + repeated("<use href='#r'/>", 90) +
           "</svg>",
       colours(90, 0)},
      // 1,000 rules against 4,000 siblings, the sibling that they need half way.
      {"a_thousand_rules_over_four_thousand_siblings",
       "<svg>" + subsequent_sibling_sheet(1000) + repeated(RECT, 2000) + "<q/>" +
           repeated(RECT, 2000) + "</svg>",
       colours(2000, 2000)},
      {"distinct_rules_over_siblings",
       [] {
         std::string sheet;
         for (int i = 0; i < 1000; ++i) {
           sheet.append("q").append(std::to_string(i)).append("~rect{fill:#00f}");
         }
         return "<svg><style>" + sheet + "</style>" + repeated(RECT, 2000) + "<q999/>" +
                repeated(RECT, 2000) + "</svg>";
       }(),
       colours(2000, 2000)},
      // 10,000 rules "qN rect" against 10,000 elements nested 250 deep.
      {"ten_thousand_descendant_rules_over_deep_chains", descendant_document(10000, 40, 250, 7777),
       [] {
         std::vector<Rgba> expected{BLUE};
         expected.insert(expected.end(), 39, BLACK);
         return expected;
       }()},
  };
  return cases;
}

class StyleSheetScaleTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(StyleSheetScaleTest, RulesApplyExactly) {
  EXPECT_EQ(fills_of(GetParam().document), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StyleSheetScaleTest, ::testing::ValuesIn(sheet_cases()),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(StyleSheetBudget, RefusesAtTheElementWhereTheWorkRanOut) {
  // Each element meets one selector held by 100 rules of one declaration each, about 200 steps:
  // the budget runs out at the second rectangle, after the root and the first.
  const std::string document = "<svg><style>" + repeated("*{fill:red}", 100) + "</style>\n" + RECT +
                               "\n  " + RECT + "</svg>";
  Options options;
  options.max_style_steps = 500;
  const auto result = parse(document, options);
  ASSERT_TRUE(std::holds_alternative<Error>(result));
  const Error& error = std::get<Error>(result);
  EXPECT_EQ(error.message, "matching the style sheets takes more than 500 steps");
  EXPECT_EQ(locate(document, error).line, 3U);
  EXPECT_EQ(locate(document, error).column, 3U);
}

TEST(StyleSheetBudget, TheSameDocumentPassesUnderTheDefaultBudget) {
  const std::string document = "<svg><style>" + repeated("*{fill:#00f}", 100) + "</style>\n" +
                               RECT + "\n  " + RECT + "</svg>";
  EXPECT_EQ(fills_of(document), colours(0, 2));
}

}  // namespace
}  // namespace svg_reader
