#include <text_export_spike/svg_export.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <korvane_paint/font.hpp>
#include <text_export_spike/base64.hpp>

namespace text_export_spike {
namespace {

constexpr std::string_view SVG_NAMESPACE = "http://www.w3.org/2000/svg";
constexpr std::string_view FONT_URL_START = "url(data:font/ttf;base64,";

// The base64 text of the embedded font inside a document, or an empty view when it has none.
std::string_view embedded_font_text(std::string_view document) {
  const std::size_t start = document.find(FONT_URL_START);
  if (start == std::string_view::npos) {
    return {};
  }
  const std::size_t first = start + FONT_URL_START.size();
  const std::size_t end = document.find(')', first);
  return end == std::string_view::npos ? std::string_view{} : document.substr(first, end - first);
}

// The document with its namespace URI and font text replaced by "{ns}" and "{font64}", so that
// the few hundred characters around them can be compared whole.
std::string with_placeholders(std::string_view document) {
  std::string out(document);
  const std::size_t font = out.find(embedded_font_text(document));
  out.replace(font, embedded_font_text(document).size(), "{font64}");
  const std::size_t ns = out.find(SVG_NAMESPACE);
  if (ns != std::string::npos) {
    out.replace(ns, SVG_NAMESPACE.size(), "{ns}");
  }
  return out;
}

Row worked_example_row() {
  return Row{.text = "a<b> & c  ",
             .xs = {1.5F, 8.0F, 14.75F, 21.25F, 27.75F, 31.0F, 39.5F, 42.75F, 49.5F, 52.75F},
             .width = 55.25F};
}

constexpr std::string_view WORKED_EXAMPLE_ELEMENT =
    R"(<text x="10" y="20" font-size="13.5" textLength="48" lengthAdjust="spacing" xml:space="preserve">a&lt;b&gt; &amp; c</text>)";

TEST(SvgExport, WorkedExample) {
  const std::string element = text_element(worked_example_row(), false, 10.0F, 20.0F, 13.5F);
  EXPECT_EQ(element, WORKED_EXAMPLE_ELEMENT);

  const std::string document = svg(element, 400.0F, 40.0F);
  const std::string expected =
      std::string{
          R"(<svg xmlns="{ns}" width="400" height="40" viewBox="0 0 400 40"><style>@font-face { font-family: 'Roboto'; src: url(data:font/ttf;base64,{font64}); }</style><rect width="400" height="40" fill="white"/><g font-family="Roboto" fill="black">)"} +
      std::string{WORKED_EXAMPLE_ELEMENT} + "</g></svg>";
  EXPECT_EQ(with_placeholders(document), expected);
  EXPECT_EQ(document.size() - SVG_NAMESPACE.size() - embedded_font_text(document).size(), 357U);
  EXPECT_EQ(document.find('\n'), std::string::npos);
}

TEST(SvgExport, EmbedsTheWholeFontAsBase64) {
  const std::string document = svg("", 400.0F, 40.0F);
  const std::string_view font_text = embedded_font_text(document);
  EXPECT_EQ(font_text.size(), base64_encoded_size(korvane_paint::ROBOTO.size()));
  const std::size_t padding = (3 - korvane_paint::ROBOTO.size() % 3) % 3;
  EXPECT_EQ(font_text.size() - font_text.find_last_not_of('='), padding + 1);
  const auto decoded = base64_decode(font_text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(std::equal(decoded->begin(), decoded->end(), korvane_paint::ROBOTO.begin(),
                         korvane_paint::ROBOTO.end()));
}

TEST(SvgExport, EmptyBodyLeavesTheGroupEmpty) {
  EXPECT_EQ(
      with_placeholders(svg("", 0.1F, -0.0F)),
      R"(<svg xmlns="{ns}" width="0.1" height="-0" viewBox="0 0 0.1 -0"><style>@font-face { font-family: 'Roboto'; src: url(data:font/ttf;base64,{font64}); }</style><rect width="0.1" height="-0" fill="white"/><g font-family="Roboto" fill="black"></g></svg>)");
}

TEST(SvgExport, BodyIsInsertedVerbatim) {
  const std::string body = "<text>a &amp; \"b\"\n</text>";
  const std::string document = svg(body, 400.0F, 40.0F);
  EXPECT_NE(document.find("fill=\"black\">" + body + "</g></svg>"), std::string::npos);
}

struct ElementCase {
  std::string_view name;
  Row row;
  bool no_text_length = false;
  float x = 10.0F;
  float y = 20.0F;
  float font_size = 14.0F;
  std::string_view expected;
};

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

TEST(TextElement, EdgeCases) {
  const ElementCase cases[] = {
      {.name = "nothing trimmed: the width is the advance",
       .row = {.text = "abc", .xs = {2.0F, 7.0F, 12.0F}, .width = 17.5F},
       .expected =
           R"(<text x="10" y="20" font-size="14" textLength="17.5" lengthAdjust="spacing" xml:space="preserve">abc</text>)"},
      {.name = "trailing space: the advance ends at its x",
       .row = {.text = "ab ", .xs = {2.0F, 7.0F, 12.0F}, .width = 16.0F},
       .expected =
           R"(<text x="10" y="20" font-size="14" textLength="10" lengthAdjust="spacing" xml:space="preserve">ab</text>)"},
      {.name = "trailing spaces and line feeds mixed",
       .row = {.text = "ab \n \n", .xs = {2.0F, 7.0F, 12.0F, 15.0F, 15.0F, 18.0F}, .width = 18.0F},
       .expected =
           R"(<text x="10" y="20" font-size="14" textLength="10" lengthAdjust="spacing" xml:space="preserve">ab</text>)"},
      {.name = "leading and inner spaces stay",
       .row = {.text = "  a  b", .xs = {0.0F, 3.0F, 6.0F, 12.0F, 15.0F, 18.0F}, .width = 24.0F},
       .expected =
           R"(<text x="10" y="20" font-size="14" textLength="24" lengthAdjust="spacing" xml:space="preserve">  a  b</text>)"},
      {.name = "spaces only: empty content, zero advance",
       .row = {.text = "   ", .xs = {4.0F, 7.0F, 10.0F}, .width = 13.0F},
       .expected = R"(<text x="10" y="20" font-size="14" xml:space="preserve"></text>)"},
      {.name = "empty row with a width",
       .row = {.text = "", .xs = {}, .width = 12.5F},
       .expected =
           R"(<text x="10" y="20" font-size="14" textLength="12.5" lengthAdjust="spacing" xml:space="preserve"></text>)"},
      {.name = "empty row without a width",
       .row = {.text = "", .xs = {}, .width = 0.0F},
       .expected = R"(<text x="10" y="20" font-size="14" xml:space="preserve"></text>)"},
      {.name = "trailing tab stops the trimming and counts",
       .row = {.text = "ab\t ", .xs = {0.0F, 5.0F, 10.0F, 14.0F}, .width = 17.0F},
       .expected =
           "<text x=\"10\" y=\"20\" font-size=\"14\" textLength=\"14\" lengthAdjust=\"spacing\" "
           "xml:space=\"preserve\">ab\t</text>"},
      {.name = "trailing no-break space stops the trimming and counts",
       .row = {.text = "ab\u00A0 ", .xs = {0.0F, 5.0F, 10.0F, 13.0F}, .width = 16.0F},
       .expected =
           "<text x=\"10\" y=\"20\" font-size=\"14\" textLength=\"13\" lengthAdjust=\"spacing\" "
           "xml:space=\"preserve\">ab\u00A0</text>"},
      {.name = "non-ASCII last letter counts once",
       .row = {.text = "caf\u00E9 ", .xs = {1.0F, 7.0F, 13.0F, 19.0F, 26.0F}, .width = 29.0F},
       .expected =
           "<text x=\"10\" y=\"20\" font-size=\"14\" textLength=\"25\" lengthAdjust=\"spacing\" "
           "xml:space=\"preserve\">caf\u00E9</text>"},
      {.name = "markup characters escaped, ampersand first",
       .row = {.text = "a<b>&c", .xs = {}, .width = 30.0F},
       .no_text_length = true,
       .expected =
           R"(<text x="10" y="20" font-size="14" xml:space="preserve">a&lt;b&gt;&amp;c</text>)"},
      {.name = "an existing entity is escaped again",
       .row = {.text = "&lt;", .xs = {}, .width = 30.0F},
       .no_text_length = true,
       .expected = R"(<text x="10" y="20" font-size="14" xml:space="preserve">&amp;lt;</text>)"},
      {.name = "quotes, apostrophes and control characters unescaped",
       .row = {.text = "\"it's\"\x01", .xs = {}, .width = 30.0F},
       .no_text_length = true,
       .expected = "<text x=\"10\" y=\"20\" font-size=\"14\" "
                   "xml:space=\"preserve\">\"it's\"\x01</text>"},
      {.name = "no_text_length with a positive advance",
       .row = {.text = "ab", .xs = {0.0F, 5.0F}, .width = 10.0F},
       .no_text_length = true,
       .expected = R"(<text x="10" y="20" font-size="14" xml:space="preserve">ab</text>)"},
      {.name = "zero advance",
       .row = {.text = "ab", .xs = {0.0F, 5.0F}, .width = 0.0F},
       .expected = R"(<text x="10" y="20" font-size="14" xml:space="preserve">ab</text>)"},
      {.name = "negative advance from the width",
       .row = {.text = "ab", .xs = {0.0F, 5.0F}, .width = -3.0F},
       .expected = R"(<text x="10" y="20" font-size="14" xml:space="preserve">ab</text>)"},
      {.name = "negative advance from the xs",
       .row = {.text = "ab ", .xs = {10.0F, 12.0F, 5.0F}, .width = 20.0F},
       .expected = R"(<text x="10" y="20" font-size="14" xml:space="preserve">ab</text>)"},
      {.name = "NaN advance",
       .row = {.text = "ab", .xs = {0.0F, 5.0F}, .width = NOT_A_NUMBER},
       .expected = R"(<text x="10" y="20" font-size="14" xml:space="preserve">ab</text>)"},
      {.name = "number forms",
       .row = {.text = "a", .xs = {0.0F}, .width = 1e-10F},
       .x = 0.1F,
       .y = -0.0F,
       .font_size = 16777217.0F,
       .expected =
           R"(<text x="0.1" y="-0" font-size="16777216" textLength="0.0000000001" lengthAdjust="spacing" xml:space="preserve">a</text>)"},
      {.name = "fewer xs than characters falls back to the width",
       .row = {.text = "abc ", .xs = {0.0F, 5.0F}, .width = 21.0F},
       .expected =
           R"(<text x="10" y="20" font-size="14" textLength="21" lengthAdjust="spacing" xml:space="preserve">abc</text>)"},
  };
  for (const ElementCase& c : cases) {
    EXPECT_EQ(text_element(c.row, c.no_text_length, c.x, c.y, c.font_size), c.expected) << c.name;
  }
}

TEST(CharactersXmlCannotCarry, ControlsAndTheTwoNoncharactersEachOnceInOrder) {
  struct Case {
    std::string_view text;
    std::u32string expected;
  };
  const Case cases[] = {
      {"plain text", U""},
      {"tab\tline feed\ncarriage return\r", U""},
      // U+FFFD, U+FFBF (its bytes begin as U+FFFE's), U+FDD0, U+10FFFF, U+0080, U+D7FF
      {"\xEF\xBF\xBD\xEF\xBE\xBF\xEF\xB7\x90\xF4\x8F\xBF\xBF\xC2\x80\xED\x9F\xBF", U""},
      {std::string_view("a\0b", 3), std::u32string(1, U'\0')},
      {"\x01\x08\x0B\x0C\x0E\x1F", U"\u0001\u0008\u000B\u000C\u000E\u001F"},
      {"\x07 bell \x07 twice", U"\u0007"},
      {"\xEF\xBF\xBF then \xEF\xBF\xBE then \x1B", U"\uFFFF\uFFFE\u001B"},
      {"", U""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(characters_xml_cannot_carry(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace text_export_spike
