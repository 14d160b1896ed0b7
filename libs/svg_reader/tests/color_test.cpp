// Colours and paints.

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "values/color.hpp"

namespace svg_reader::values {
namespace {

// Each text is parsed on its own and compared as an optional, so a rejected text must give nullopt
// and not some default colour.
TEST(ColorTest, ParsesEveryColorForm) {
  struct Case {
    std::string_view text;
    std::optional<Color> expected;
  };
  // Short hex doubles each digit: "#F0a8" is ff 00 aa 88, or 255, 0, 170, 136. Fractions round to
  // nearest: 50% of 255 is 127.5 and becomes 128, and an alpha of 25% is 63.75 and becomes 64.
  // Finite values outside the range are clamped, even 1e39, while 1e400 exceeds a double and is
  // refused. The comma form can't mix percentages with numbers or take a slash; the space form
  // "rgb(100% 0 0/0.2)" does both. "none" and "currentColor" are refused here because they are
  // paints, not colours.
  const Case cases[] = {
      {"red", Color{255, 0, 0, 255}},
      {" RED ", Color{255, 0, 0, 255}},
      {"Grey", Color{128, 128, 128, 255}},
      {"gray", Color{128, 128, 128, 255}},
      {"aliceblue", Color{240, 248, 255, 255}},
      {"yellowgreen", Color{154, 205, 50, 255}},
      {"lightgoldenrodyellow", Color{250, 250, 210, 255}},
      {"rebeccapurple", Color{102, 51, 153, 255}},
      {"transparent", Color{0, 0, 0, 0}},
      {"#f00", Color{255, 0, 0, 255}},
      {"#F0a8", Color{255, 0, 170, 136}},
      {"#ff8000", Color{255, 128, 0, 255}},
      {"#FF800080", Color{255, 128, 0, 128}},
      {"rgb(255, 128, 0)", Color{255, 128, 0, 255}},
      {"RGB(1,2,3)", Color{1, 2, 3, 255}},
      {"rgb( 1 , 2 , 3 )", Color{1, 2, 3, 255}},
      {"rgb(100%, 50%, 0%)", Color{255, 128, 0, 255}},
      {"rgb(1.5, 2.4, 2.6)", Color{2, 2, 3, 255}},
      {"rgb(300, -5, 0)", Color{255, 0, 0, 255}},
      {"rgb(1e39, 0, 0)", Color{255, 0, 0, 255}},
      {"rgb(150%, 0%, -10%)", Color{255, 0, 0, 255}},
      {"rgba(255, 0, 0, 0.5)", Color{255, 0, 0, 128}},
      {"rgba(255, 0, 0, 25%)", Color{255, 0, 0, 64}},
      {"rgba(255, 0, 0, 2)", Color{255, 0, 0, 255}},
      {"rgba(1, 2, 3)", Color{1, 2, 3, 255}},
      {"rgb(1, 2, 3, 0)", Color{1, 2, 3, 0}},
      {"rgb(255 0 0)", Color{255, 0, 0, 255}},
      {"rgb(255 0 0 / 50%)", Color{255, 0, 0, 128}},
      {"rgb(100% 0 0/0.2)", Color{255, 0, 0, 51}},
      {"", std::nullopt},
      {"currentColor", std::nullopt},
      {"none", std::nullopt},
      {"redd", std::nullopt},
      {"re d", std::nullopt},
      {"lightgoldenrodyellowish", std::nullopt},
      {"#", std::nullopt},
      {"#12", std::nullopt},
      {"#12345", std::nullopt},
      {"#1234567", std::nullopt},
      {"#ggg", std::nullopt},
      {"# f00", std::nullopt},
      {"rgb(1, 2)", std::nullopt},
      {"rgb(1, 2, 3, 4, 5)", std::nullopt},
      {"rgb(1, 2, 3,)", std::nullopt},
      {"rgb(100%, 0, 0)", std::nullopt},
      {"rgb(1 2, 3)", std::nullopt},
      {"rgb(1, 2, 3 / 1)", std::nullopt},
      {"rgb(1 2 3, 1)", std::nullopt},
      {"rgb(1 2 3 /)", std::nullopt},
      {"rgb(nan, 0, 0)", std::nullopt},
      {"rgb(1e400, 0, 0)", std::nullopt},
      {"rgb(1, 2, 3", std::nullopt},
      {"rgb (1, 2, 3)", std::nullopt},
      {"rgb(1px, 2, 3)", std::nullopt},
      {"hsl(0, 100%, 50%)", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_color(c.text), c.expected) << '"' << c.text << '"';
  }
}

// The initialisers give the kind, the colour, the url target and the fallback kind, in that order.
TEST(PaintTest, ParsesFillAndStrokeValues) {
  struct Case {
    std::string_view text;
    std::optional<Paint> expected;
  };
  const Color red{255, 0, 0, 255};
  // A fallback colour shares the colour field: "url(#g) red" stores red there and Color as the
  // fallback kind. "url(#g) none" differs from a bare "url(#g)": the first records None as
  // fallback, the second leaves it empty. A fallback may follow the parenthesis without a space,
  // but a second url is refused.
  const Case cases[] = {
      {"none", Paint{}},
      {" NONE ", Paint{}},
      {"currentColor", Paint{PaintKind::CurrentColor, {}, {}, {}}},
      {"currentcolor", Paint{PaintKind::CurrentColor, {}, {}, {}}},
      {"red", Paint{PaintKind::Color, red, {}, {}}},
      {"#ff0000", Paint{PaintKind::Color, red, {}, {}}},
      {"url(#g)", Paint{PaintKind::Url, {}, "#g", {}}},
      {"url( '#g' )", Paint{PaintKind::Url, {}, "#g", {}}},
      {"URL(\"#g\")", Paint{PaintKind::Url, {}, "#g", {}}},
      {"url(#g) red", Paint{PaintKind::Url, red, "#g", PaintKind::Color}},
      {"url(#g) none", Paint{PaintKind::Url, {}, "#g", PaintKind::None}},
      {"url(#g)currentColor", Paint{PaintKind::Url, {}, "#g", PaintKind::CurrentColor}},
      {"", std::nullopt},
      {"bogus", std::nullopt},
      {"url()", std::nullopt},
      {"url('')", std::nullopt},
      {"url(#g", std::nullopt},
      {"url(#g) url(#h)", std::nullopt},
      {"url(#g) bogus", std::nullopt},
      {"red url(#g)", std::nullopt},
  };
  // The quotes in the message make blank texts and outer spaces visible when a case fails.
  for (const auto& c : cases) {
    EXPECT_EQ(parse_paint(c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace svg_reader::values
