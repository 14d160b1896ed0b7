/*
 * Checks the export of one laid-out text row to SVG, from string building up to reading the result
 * back. A Row goes through text_element, which gives one element as text, and svg wraps that
 * element in a document carrying the font, a white background and a group. Small cases are
 * compared with exact strings, so a change of a single byte in the output fails here. The larger
 * cases parse the document again and compare glyph places, text nodes and problems with what the
 * row asked for. The splitting of a row into words and grapheme clusters, which the tspan forms
 * rest on, is checked on its own, with positions counted in characters rather than bytes.
 */
#include <text_export_spike/svg_export.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <korvane_paint/font.hpp>
#include <svg_reader/svg_reader.hpp>
#include <text_export_spike/base64.hpp>
#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/embedded_glyphs.hpp>
#include <text_export_spike/row_pieces.hpp>
#include <text_export_spike/svg_measure.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike {
namespace {

constexpr std::string_view SVG_NAMESPACE = "http://www.w3.org/2000/svg";
// The URL is written without quotes, so its text runs from here to the next closing parenthesis.
constexpr std::string_view FONT_URL_START = "url(data:font/ttf;base64,";

// The base64 text of the embedded font inside a document, or an empty view when it has none.
std::string_view embedded_font_text(std::string_view document) {
  const std::size_t start = document.find(FONT_URL_START);
  if (start == std::string_view::npos) {
    return {};
  }
  const std::size_t first = start + FONT_URL_START.size();
  // Base64 text never holds a closing parenthesis, so the first one after the start ends the font.
  // A URL that is never closed counts as no font at all.
  const std::size_t end = document.find(')', first);
  return end == std::string_view::npos ? std::string_view{} : document.substr(first, end - first);
}

// The document with its namespace URI and font text replaced by "{ns}" and "{font64}", so that
// the few hundred characters around them can be compared whole.
std::string with_placeholders(std::string_view document) {
  std::string out(document);
  // The searched text is a view into the caller's document, not into the copy, so it stays valid
  // while the copy is edited. In a document without a font the view is empty, find gives 0 and the
  // placeholder lands at the very front, which makes a whole-document comparison fail visibly.
  const std::size_t font = out.find(embedded_font_text(document));
  out.replace(font, embedded_font_text(document).size(), "{font64}");
  // Looked up only after the font is replaced, because that edit changes the copy's length and a
  // position taken earlier need not hold.
  const std::size_t ns = out.find(SVG_NAMESPACE);
  if (ns != std::string::npos) {
    out.replace(ns, SVG_NAMESPACE.size(), "{ns}");
  }
  return out;
}

// Ten characters with one x each. The first x is 1.5 rather than 0, so code that forgets to
// subtract the row's start gives wrong numbers, and the two spaces at the end exercise the
// trimming.
Row worked_example_row() {
  return Row{.text = "a<b> & c  ",
             .xs = {1.5F, 8.0F, 14.75F, 21.25F, 27.75F, 31.0F, 39.5F, 42.75F, 49.5F, 52.75F},
             .width = 55.25F};
}

// The length is the x of the first trimmed space less the x of the first character: 49.5 - 1.5 =
// 48. The row's width of 55.25 plays no part, since it includes the trimmed spaces.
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
  // Counts every byte outside the namespace and the font, the escaped element included. It has to
  // be updated along with the expected text whenever the fixed markup changes.
  EXPECT_EQ(document.size() - SVG_NAMESPACE.size() - embedded_font_text(document).size(), 357U);
  EXPECT_EQ(document.find('\n'), std::string::npos);
}

TEST(SvgExport, EmbedsTheWholeFontAsBase64) {
  const std::string document = svg("", 400.0F, 40.0F);
  const std::string_view font_text = embedded_font_text(document);
  EXPECT_EQ(font_text.size(), base64_encoded_size(korvane_paint::ROBOTO.size()));
  // Base64 pads the last group of three bytes: a size with remainder 0 needs no sign, remainder 1
  // needs two and remainder 2 needs one. For 100 bytes, 100 % 3 = 1 and (3 - 1) % 3 = 2. The outer
  // remainder turns the 3 of an even split into 0.
  const std::size_t padding = (3 - korvane_paint::ROBOTO.size() % 3) % 3;
  // The difference counts the last character that is not padding as well, hence the + 1. With 8
  // characters ending in two signs, that character is at index 5 and 8 - 5 = 3.
  EXPECT_EQ(font_text.size() - font_text.find_last_not_of('='), padding + 1);
  const auto decoded = base64_decode(font_text);
  ASSERT_TRUE(decoded.has_value());
  // Given both ends of both ranges, std::equal also fails on different lengths, so a truncated
  // font cannot pass as a matching prefix.
  EXPECT_TRUE(std::equal(decoded->begin(), decoded->end(), korvane_paint::ROBOTO.begin(),
                         korvane_paint::ROBOTO.end()));
}

// The sizes also pin the number format: 0.1F is written as the short 0.1 rather than its longer
// exact value, and negative zero keeps its sign in each attribute.
TEST(SvgExport, EmptyBodyLeavesTheGroupEmpty) {
  EXPECT_EQ(
      with_placeholders(svg("", 0.1F, -0.0F)),
      R"(<svg xmlns="{ns}" width="0.1" height="-0" viewBox="0 0 0.1 -0"><style>@font-face { font-family: 'Roboto'; src: url(data:font/ttf;base64,{font64}); }</style><rect width="0.1" height="-0" fill="white"/><g font-family="Roboto" fill="black"></g></svg>)");
}

TEST(SvgExport, BodyIsInsertedVerbatim) {
  // The body is markup already, so svg must not escape it again. An ampersand entity, bare quotes
  // and a line feed would each show a second escaping or a cleanup of white space.
  const std::string body = "<text>a &amp; \"b\"\n</text>";
  const std::string document = svg(body, 400.0F, 40.0F);
  EXPECT_NE(document.find("fill=\"black\">" + body + "</g></svg>"), std::string::npos);
}

// A document made around a shared head is the same bytes as one made whole, its head ending
// where the row's own part begins, and documents of one head share it rather than copy it.
TEST(SvgExport, ADocumentOfASharedHeadIsTheSameBytesAsOneMadeWhole) {
  const DocumentHead head = document_head(400.0F, 40.0F);
  ASSERT_NE(head.text, nullptr);
  // Both bodies go through the same head, so the comparison of document.head() with head.text
  // shows that each document refers to that one head. The size is predicted from the body's length
  // alone, without building the text.
  for (const std::string_view body : {std::string_view(""), WORKED_EXAMPLE_ELEMENT}) {
    const Document document = svg_document(head, body);
    EXPECT_EQ(document.text(), svg(body, 400.0F, 40.0F));
    EXPECT_EQ(document.size(), svg_size(body.size(), 400.0F, 40.0F));
    EXPECT_EQ(document.head(), head.text);
    // The split falls between the style and the background rectangle, so the large font text lies
    // in the shared part and the row's markup in the rest.
    EXPECT_TRUE(document.head_text().ends_with("</style>"));
    EXPECT_TRUE(document.rest().starts_with("<rect "));
  }
  // Another size needs its own head. A Document made from a finished string has no head to share
  // and reports null, yet its text still comes back whole.
  const DocumentHead other = document_head(0.1F, -0.0F);
  EXPECT_EQ(svg_document(other, "<g/>").text(), svg("<g/>", 0.1F, -0.0F));
  EXPECT_EQ(Document("<svg/>").text(), "<svg/>");
  EXPECT_EQ(Document("<svg/>").head(), nullptr);
}

// The defaults are the x, y and font size written in most of the expected strings, so a case names
// only what it changes. Changing a default means changing those strings too.
struct ElementCase {
  std::string_view name;
  Row row;
  bool no_text_length = false;
  float x = 10.0F;
  float y = 20.0F;
  float font_size = 14.0F;
  std::string_view expected;
};

// A NaN compares false with everything, so an advance of this value fails a test for being above
// zero and is left out like a zero or negative one.
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// Only spaces and line feeds are trimmed from the end. If something was trimmed, the advance is
// the x of the first trimmed character less the first x: "ab " gives 12 - 2 = 10. If nothing was,
// the row's width is taken as it is, 17.5 for "abc" although the row starts at 2. The x is found
// by character, not byte: in "café " the space is character 4, so 26 - 1 = 25. When the xs are too
// few to reach it, the width is used, as with 21.
TEST(TextElement, EdgeCases) {
  // An advance that is not above zero drops both textLength and lengthAdjust, as for "ab " with 5
  // - 10 = -5. Ampersands must be escaped before angle brackets, or the ampersand of a fresh
  // entity would be escaped again. Numbers are written without an exponent, and 16777217 comes out
  // as 16777216 because a float cannot hold the odd value.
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

// Tab, line feed and carriage return are the controls XML 1.0 allows. The result follows first
// appearance rather than code point order, so U+FFFF comes before U+FFFE when the text has it
// first. Other noncharacters, such as U+FDD0, are allowed and not reported.
TEST(CharactersXmlCannotCarry, ControlsAndTheTwoNoncharactersEachOnceInOrder) {
  struct Case {
    std::string_view text;
    std::u32string expected;
  };
  // The case with a zero character gives its length explicitly, and its expected string is built
  // by count, because a plain literal would end at the zero on both sides.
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

// Each word and each cluster in a tspan of its own, at the element's x plus its on-screen offset
// from the row's first character; the text element keeps its own x and y.
TEST(TextElement, WordsAndClustersEachAtTheirOnScreenX) {
  struct Case {
    std::string_view name;
    Row row;
    ExportForm form;
    std::string_view expected;
  };
  // A piece's x is 10 plus the x of its first character less the row's first x. In the worked
  // example the ampersand is character 5, so 10 + 31 - 1.5 = 39.5, and "c" is character 7, so 10 +
  // 42.75 - 1.5 = 51.25. Trailing spaces are trimmed before the row is split, which is why a row
  // of spaces gives no tspan. These forms carry no textLength, and a piece without an x follows on
  // from the one before.
  const Case cases[] = {
      {"words keep the spaces after them", worked_example_row(), ExportForm::Words,
       R"(<text x="10" y="20" font-size="13.5" xml:space="preserve"><tspan x="10">a&lt;b&gt; </tspan><tspan x="39.5">&amp; </tspan><tspan x="51.25">c</tspan></text>)"},
      {"spaces before the first word belong to it",
       {.text = "  ab c", .xs = {0.0F, 3.0F, 6.0F, 12.0F, 15.0F, 18.0F}, .width = 24.0F},
       ExportForm::Words,
       R"(<text x="10" y="20" font-size="13.5" xml:space="preserve"><tspan x="10">  ab </tspan><tspan x="28">c</tspan></text>)"},
      {"a mark stays in its letter's cluster",
       {.text = "Ae\u0301 b", .xs = {2.0F, 9.5F, 15.0F, 15.0F, 18.5F}, .width = 25.0F},
       ExportForm::Clusters,
       "<text x=\"10\" y=\"20\" font-size=\"13.5\" xml:space=\"preserve\"><tspan "
       "x=\"10\">A</tspan><tspan x=\"17.5\">e\u0301</tspan><tspan x=\"23\"> </tspan><tspan "
       "x=\"26.5\">b</tspan></text>"},
      {"markup escaped in each cluster",
       {.text = "<&", .xs = {0.0F, 6.0F}, .width = 12.0F},
       ExportForm::Clusters,
       R"(<text x="10" y="20" font-size="13.5" xml:space="preserve"><tspan x="10">&lt;</tspan><tspan x="16">&amp;</tspan></text>)"},
      {"a piece past the row's xs has no x of its own",
       {.text = "ab cd", .xs = {0.0F, 5.0F}, .width = 30.0F},
       ExportForm::Words,
       R"(<text x="10" y="20" font-size="13.5" xml:space="preserve"><tspan x="10">ab </tspan><tspan>cd</tspan></text>)"},
      {"spaces only: no tspan",
       {.text = "   ", .xs = {0.0F, 3.0F, 6.0F}, .width = 9.0F},
       ExportForm::Clusters,
       R"(<text x="10" y="20" font-size="13.5" xml:space="preserve"></text>)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_element(c.row, c.form, 10.0F, 20.0F, 13.5F), c.expected) << c.name;
  }
}

// A word starts at a non-space character that follows a space, while spaces at the front fall to
// the first word, which starts at 0. Only the plain space splits: a no-break space stays inside
// its word. Starts count characters, so in "été ok" the second word is at 4 although its byte
// offset is 6.
TEST(RowPieces, WordStarts) {
  struct Case {
    std::string_view text;
    std::vector<std::size_t> starts;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {0}},
      {"  a b", {0, 4}},
      {"a  b ", {0, 3}},
      {"\u00E9t\u00E9 ok", {0, 4}},
      {"a\u00A0b c", {0, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(word_starts(c.text), c.starts) << c.text;
  }
}

// Starts count code points, so a cluster of several moves the next start by that many. The family
// is three people and two joiners, which puts the full stop at 5.
TEST(RowPieces, GraphemeStarts) {
  struct Case {
    std::string_view text;
    std::vector<std::size_t> starts;
  };
  const Case cases[] = {
      {"", {}},
      {"ab", {0, 1}},
      {"e\u0301x", {0, 2}},
      // A flag of two regional indicators and a family joined by zero-width joiners.
      {"\U0001F1EB\U0001F1F7!", {0, 2}},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467.", {0, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grapheme_starts(c.text), c.starts) << c.text;
  }
}

// Every path of the tree, in the root's coordinates.
void collect_paths(const svg_reader::Group& group, const svg_reader::Transform& outer,
                   std::vector<std::vector<svg_reader::Point>>& paths) {
  // The group's own transform applies to a point first and the outer one after it, so the order of
  // this product matters.
  const svg_reader::Transform transform = outer * group.transform();
  for (const svg_reader::Node& child : group.children()) {
    if (const auto* inner = child.group()) {
      collect_paths(*inner, transform, paths);
    } else if (const auto* path = child.path()) {
      std::vector<svg_reader::Point> points;
      for (const auto& segment : path->data().segments) {
        // A close adds no new end point. For the other segments only the end is taken, not the
        // control points of curves, so extents measured from these points are approximate.
        if (segment.verb != svg_reader::PathVerb::Close) {
          points.push_back(transform.apply(segment.end));
        }
      }
      // Pushed even when empty, so the list keeps one entry per path in document order, which the
      // caller needs to pair paths with glyphs.
      paths.push_back(points);
    }
  }
}

// The glyphs of the embedded font as paths, each where the screen put its cluster: the
// document is well formed, holds no text node, and every outline's ink lies about its place.
TEST(TextElement, OutlinesDrawEachGlyphAtItsOnScreenPlace) {
  const Row row{.text = "Hi \"x\" & <y>\t ",
                .xs = {0.0F, 7.25F, 10.0F, 13.0F, 16.0F, 22.5F, 25.5F, 29.0F, 35.5F, 39.0F, 44.5F,
                       51.0F, 56.0F},
                .width = 58.0F};
  const std::string element = text_element(row, ExportForm::Outlines, 10.0F, 20.0F, 13.5F);
  // The label is an attribute, so quotes are escaped here, unlike in element text. The tab is
  // written as a character reference because a parser turns a raw tab in an attribute into a
  // space. The trailing space is trimmed. Searching backwards from position 0 can match only at
  // the start.
  EXPECT_EQ(element.rfind(R"(<g aria-label="Hi &quot;x&quot; &amp; &lt;y&gt;&#9;" role="img">)", 0),
            0U)
      << element;
  EXPECT_EQ(element.find("<text"), std::string::npos);

  const std::vector<RowGlyph> glyphs = placed_glyphs(row, 13.5, 10.0, 20.0);
  // Points into glyphs, which must therefore stay unchanged for as long as these pointers are
  // used.
  std::vector<const RowGlyph*> inked;
  for (const RowGlyph& glyph : glyphs) {
    if (!glyph_outline(glyph.glyph).empty()) {
      inked.push_back(&glyph);
    }
  }
  // H, i, the quotes, x, &, <, y, >: ten glyphs with ink; the spaces and the tab draw none.
  ASSERT_EQ(inked.size(), 10U);
  EXPECT_EQ(inked[0]->character, 0U);
  EXPECT_EQ(inked[0]->x, 10.0);
  // The element's x plus the character's offset in the row: 10 + 7.25 - 0 = 17.25.
  EXPECT_EQ(inked[1]->x, 17.25);
  EXPECT_EQ(inked[0]->y, 20.0);

  BuiltinReader reader;
  const std::string document = svg(element, 400.0F, 40.0F);
  const DocumentReading reading = reader.read_one(document);
  EXPECT_TRUE(reading.problems.empty());
  EXPECT_TRUE(reading.text_nodes.empty());
  const auto parsed = svg_reader::parse(document, svg_options());
  // Must stop the test on a failed parse, since std::get below would throw if the variant held
  // something else.
  ASSERT_TRUE(std::holds_alternative<svg_reader::Tree>(parsed));
  std::vector<std::vector<svg_reader::Point>> paths;
  collect_paths(std::get<svg_reader::Tree>(parsed).root(), svg_reader::Transform{}, paths);
  // The white background comes first.
  ASSERT_EQ(paths.size(), inked.size() + 1);
  // With the background gone, path i belongs to inked glyph i. This holds only while outlines are
  // written in the order of the placed glyphs.
  paths.erase(paths.begin());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_FALSE(paths[i].empty());
    // Starts from the path's first point, which the assertion above guarantees, so no artificial
    // limits are needed.
    double left = paths[i].front().x;
    double top = paths[i].front().y;
    double bottom = top;
    for (const svg_reader::Point& point : paths[i]) {
      left = std::min(left, point.x);
      top = std::min(top, point.y);
      bottom = std::max(bottom, point.y);
    }
    // A glyph's ink starts within a fraction of an em of its origin and spans the baseline's
    // neighbourhood, never the place of another glyph.
    EXPECT_NEAR(left, inked[i]->x, 0.25 * 13.5) << i;
    // In SVG y grows downwards, so the ink must begin above the baseline at 20 and reach below 20
    // - 13.5 = 6.5. The second limit is loose because quotation marks never come down to the
    // baseline.
    EXPECT_LT(top, 20.0) << i;
    EXPECT_GT(bottom, 20.0 - 13.5) << i;
  }
}

// Every form writes one element that the reader takes whole; the text forms keep every
// character, as one text node.
TEST(TextElement, EveryFormGivesAWellFormedDocument) {
  // Six characters, with the accent at the same x as its letter "b", so the last cluster spans two
  // characters.
  const Row row{
      .text = "fi ab\u0301", .xs = {0.0F, 3.0F, 6.0F, 9.0F, 15.0F, 15.0F}, .width = 21.0F};
  BuiltinReader reader;
  for (const ExportForm form : EXPORT_FORMS) {
    const std::string element = text_element(row, form, 10.0F, 20.0F, 12.0F);
    const std::string document = svg(element, 400.0F, 40.0F);
    EXPECT_EQ(svg_size(element.size(), 400.0F, 40.0F), document.size());
    const DocumentReading reading = reader.read_one(document);
    EXPECT_TRUE(reading.problems.empty()) << static_cast<int>(form);
    // Forms that draw outlines have no text node to look into, so they end here, before the checks
    // that need one.
    if (!keeps_text(form)) {
      EXPECT_TRUE(reading.text_nodes.empty());
      continue;
    }
    ASSERT_EQ(reading.text_nodes.size(), 1U) << static_cast<int>(form);
    ASSERT_FALSE(reading.text_nodes[0].empty());
    // The last cluster ends with the row's sixth character.
    const GlyphEntry& last = reading.text_nodes[0].back();
    // Adding the length of the last entry to its start shows that no character was lost at the
    // end: an accented "b" starting at 4 and holding two characters gives 4 + 2 = 6. Counting
    // bytes would give 7, as the accent takes two.
    EXPECT_EQ(last.char_index + utf8::count_characters(last.text), 6U) << static_cast<int>(form);
  }
}

}  // namespace
}  // namespace text_export_spike
