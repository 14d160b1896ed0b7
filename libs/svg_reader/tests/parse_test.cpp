// Documents into trees: errors with their positions, and what each element becomes.

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "roboto_fixture.hpp"

namespace svg_reader {
namespace {

using testing::parse_ok;

/// A one-line outline of a group's subtree: kinds (g, path, image, text), "#id" when set, and
/// the children of groups in brackets.
std::string outline(const Group& group) {
  std::string out;
  for (const Node& child : group.children()) {
    // Every child appends at least its kind, so `out` is empty only before the first child and the
    // result has no leading or trailing space.
    if (!out.empty()) {
      out += ' ';
    }
    switch (child.kind()) {
      case NodeKind::Group:
        // The brackets are written even for a group without children, so an empty group reads
        // "g[]" and can't be mistaken for one that was left out.
        out += "g" + (child.group()->id().empty() ? "" : "#" + child.group()->id()) + "[" +
               outline(*child.group()) + "]";
        break;
      case NodeKind::Path:
        out += "path" + (child.path()->id().empty() ? "" : "#" + child.path()->id());
        break;
      case NodeKind::Image:
        out += "image" + (child.image()->id().empty() ? "" : "#" + child.image()->id());
        break;
      case NodeKind::Text:
        out += "text" + (child.text()->id().empty() ? "" : "#" + child.text()->id());
        break;
    }
  }
  return out;
}

// Wraps the body in a root svg and outlines the root's children; the root itself doesn't appear in
// the result. The temporary tree lives until the end of the full expression, long enough for
// outline to walk it and return a string of its own.
std::string outline_of(const std::string& body) {
  return outline(parse_ok(R"svg(<svg xmlns="http://www.w3.org/2000/svg">)svg" + body + "</svg>",
                          testing::roboto_options())
                     .root());
}

// All opening tags come before all closing ones: "<g>" and "</g>" with a count of 2 give
// "<g><g></g></g>". A count of zero gives an empty string.
std::string nested(const std::string& open, const std::string& close, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += open;
  }
  for (std::size_t i = 0; i < count; ++i) {
    out += close;
  }
  return out;
}

// One document that must fail, with the exact message and the place reported. Lines and columns
// count from 1, which leaves 0 free to mean that the place is not checked.
struct ErrorCase {
  const char* name;
  std::string document;
  std::string message;
  std::size_t line;
  std::size_t column;
};

void PrintTo(const ErrorCase& error_case, std::ostream* out) {
  *out << error_case.name;
}

std::string use_chain(std::size_t length) {
  // <g id="u0"><use href="#u1"/></g> ... each use pulls in the next group: no element is nested
  // deeply in the file, but drawing the first one nests `length` levels.
  std::string defs;
  for (std::size_t i = 0; i < length; ++i) {
    defs +=
        "<g id=\"u" + std::to_string(i) + "\"><use href=\"#u" + std::to_string(i + 1) + "\"/></g>";
  }
  return "<svg><defs>" + defs + "</defs>\n<use href=\"#u0\"/></svg>";
}

// Level 0 is one rectangle and each level above holds ten uses of the one below, so the text stays
// at 80 short use elements plus the one that draws level 8. The reader must stop at its expansion
// limit while expanding, since finishing first would take far too long.
std::string use_bomb() {
  // Ten uses of the level below on each of eight levels: 10^8 rectangles if expanded.
  std::string defs = R"svg(<rect id="l0" width="1" height="1"/>)svg";
  for (int level = 1; level <= 8; ++level) {
    defs += "<g id=\"l" + std::to_string(level) + "\">";
    for (int i = 0; i < 10; ++i) {
      defs += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
    }
    defs += "</g>";
  }
  return "<svg><defs>" + defs + "</defs>\n\n<use href=\"#l8\"/></svg>";
}

// Columns can be checked by counting. "<svg>" takes 5 characters, so the first <g> starts at
// column 6 and the 256th at 6 + 3 * 255 = 771; the root counts as a level, which makes that group
// the 257th. "<svg><style>" takes 12 characters, so the control character after 2000 letters is at
// 2013. A mismatched end tag is reported at its name, not at its "<". In the cases holding two
// errors, the one that comes first in the document must be reported, whichever check finds it.
const std::vector<ErrorCase>& error_cases() {
  // Strings holding a NUL are given an explicit length, since the conversion from a plain literal
  // would stop at the NUL: "<svg><text>a", the NUL and "b</text></svg>" make 27 bytes. The literal
  // after \x01 is split because a following "b" would be read as another hex digit. The two texts
  // of the text limit case are each within the limit but together exceed it by one character, so
  // the count has to run over the whole document.
  static const std::vector<ErrorCase> cases{
      {"empty_document", "", "malformed XML: No document element found", 1, 1},
      {"mismatched_end_tag", "<svg>\n  <g></svg>", "malformed XML: Start-end tags mismatch", 2, 8},
      {"unclosed_attribute", "<svg width=\"4></svg>",
       "malformed XML: Error parsing element attribute", 1, 13},
      {"root_is_not_svg", "<?xml version=\"1.0\"?>\n  <html><svg/></html>",
       "the root element is <html>, not <svg>", 2, 3},
      {"root_in_another_namespace", R"svg(<x:svg xmlns:x="urn:other"/>)svg",
       "the root element is <x:svg>, not <svg>", 1, 1},
      {"nesting_too_deep", "<svg>" + nested("<g>", "</g>", MAX_NESTING) + "</svg>",
       "elements are nested more than 256 levels deep", 1, 6 + 3 * (MAX_NESTING - 1)},
      {"nesting_too_deep_through_use", use_chain(MAX_NESTING + 10),
       "elements are nested more than 256 levels deep through use", 1, 0},
      {"text_beyond_the_limit",
       "<svg><text>" + std::string(MAX_TEXT_CHARACTERS / 2, 'a') + "</text>\n <text>" +
           std::string(MAX_TEXT_CHARACTERS / 2 + 1, 'b') + "</text></svg>",
       "the text of the document holds more than 1000000 characters", 2, 2},
      {"use_expansion_beyond_the_limit", use_bomb(),
       "use elements expand to more than 100000 elements and characters", 0, 0},
      // XML 1.0 §4.1: a character reference must name a Char.
      {"reference_to_nul_in_text", "<svg><text>ab&#0;cd</text></svg>",
       "invalid character reference", 1, 14},
      {"reference_to_nul_in_attribute", R"svg(<svg><g id="a&#0;b"/></svg>)svg",
       "invalid character reference", 1, 14},
      {"reference_to_control", "<svg><text>&#1;</text></svg>", "invalid character reference", 1,
       12},
      {"reference_to_surrogate", "<svg><text>&#xD800;</text></svg>", "invalid character reference",
       1, 12},
      {"reference_beyond_unicode", "<svg><text>&#x110000;</text></svg>",
       "invalid character reference", 1, 12},
      {"reference_overflowing", "<svg><text>&#99999999999;</text></svg>",
       "invalid character reference", 1, 12},
      {"reference_to_noncharacter_on_line_2", "<svg>\n  <g id=\"&#xFFFE;\"/></svg>",
       "invalid character reference", 2, 10},
      {"reference_before_a_mismatch", "<svg><text>&#0;</text></g></svg>",
       "invalid character reference", 1, 12},
      {"mismatch_before_a_reference", "<svg></g><text>&#0;</text></svg>",
       "malformed XML: Start-end tags mismatch", 1, 8},
      {"nul_in_text", std::string("<svg><text>a\0b</text></svg>", 27),
       "malformed XML: NUL character", 1, 13},
      {"nul_after_the_root", std::string("<svg/>\0", 7), "malformed XML: NUL character", 1, 7},
      {"nul_in_attribute", std::string("<svg><g id=\"a\0\"/></svg>", 23),
       "malformed XML: NUL character", 1, 14},
      // XML 1.0 §2.2: no control but tab, line feed and carriage return, nor U+FFFE or U+FFFF,
      // anywhere in a document.
      {"control_in_text",
       "<svg><text>a\x01"
       "b</text></svg>",
       "malformed XML: control character U+0001", 1, 13},
      {"control_in_attribute", "<svg><g id=\"a\x1F\"/></svg>",
       "malformed XML: control character U+001F", 1, 14},
      {"control_in_comment", "<svg><!-- \x0B --></svg>", "malformed XML: control character U+000B",
       1, 11},
      {"control_in_cdata", "<svg><text><![CDATA[\x0C]]></text></svg>",
       "malformed XML: control character U+000C", 1, 21},
      {"control_after_allowed_ones", "<svg>\n<text>\t\r\n\x07</text></svg>",
       "malformed XML: control character U+0007", 3, 1},
      {"control_in_a_large_style_sheet",
       "<svg><style>" + std::string(2000, 'a') + "\x08</style></svg>",
       "malformed XML: control character U+0008", 1, 2013},
      {"control_before_a_mismatch", "<svg><text>\x01</text></g></svg>",
       "malformed XML: control character U+0001", 1, 12},
      {"mismatch_before_a_control", "<svg></g><text>\x01</text></svg>",
       "malformed XML: Start-end tags mismatch", 1, 8},
      {"noncharacter_fffe_in_text", "<svg><text>\xC3\xA9\xEF\xBF\xBE</text></svg>",
       "malformed XML: noncharacter U+FFFE", 1, 13},
      {"noncharacter_ffff_in_attribute", "<svg>\n<g id=\"\xEF\xBF\xBF\"/></svg>",
       "malformed XML: noncharacter U+FFFF", 2, 8},
  };
  return cases;
}

class ParseErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParseErrorTest, SaysWhatAndWhere) {
  const auto result = parse(GetParam().document, testing::roboto_options());
  // Ends the test when the document parsed after all, since std::get would throw on the wrong
  // alternative.
  ASSERT_TRUE(std::holds_alternative<Error>(result));
  const Error& error = std::get<Error>(result);
  EXPECT_EQ(error.message, GetParam().message);
  // The error carries an offset only; line and column are worked out from the same document it
  // came from.
  const text_error::Position position = locate(GetParam().document, error);
  if (GetParam().line != 0) {
    EXPECT_EQ(position.line, GetParam().line);
  }
  if (GetParam().column != 0) {
    EXPECT_EQ(position.column, GetParam().column);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseErrorTest, ::testing::ValuesIn(error_cases()),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The first two lines take offsets 0 to 3 with their line feeds, so the third starts at offset 4
// and the column is 17 - 4 + 1 = 14.
TEST(ParseError, DescribeGivesMessageLineAndColumn) {
  // Offset 17 is the fourteenth character of the third line.
  EXPECT_EQ(describe("1\n2\n0123456789abcdef", Error{"bad thing", 17}),
            "bad thing at line 3 column 14");
}

TEST(ParseError, ColumnsCountCharactersNotBytes) {
  const std::string_view document = "<svg>\n<é>é</x></svg>";
  const auto result = parse(document, Options{});
  ASSERT_TRUE(std::holds_alternative<Error>(result));
  EXPECT_EQ(locate(document, std::get<Error>(result)).line, 2U);
  EXPECT_EQ(locate(document, std::get<Error>(result)).column, 7U);
}

// The first two bodies use characters at the edges of what XML allows: U+D7FF and U+E000 lie on
// either side of the surrogates, U+FFFD just below the noncharacters, and U+10FFFF is the last
// code point. The third puts forbidden references in a comment, a CDATA section and a processing
// instruction, where they are not references at all. The fourth holds forms without digits or
// without the semicolon, which must not be reported as invalid references.
TEST(ParseError, ReferencesToCharactersAndLookalikesOutsideContentAreFine) {
  for (const std::string body : {
           "<text>&#65;&#x10FFFF;&#9;&#xA;&#xD;&#xE000;</text>",
           "<g id=\"&#x20;&#xD7FF;&#xFFFD;&#x10000;\"/>",
           "<!-- &#0; --><text><![CDATA[&#0;]]></text><?pi &#1;?>",
           "<text>&#; &#x; &#12 &#xG;</text>",
       }) {
    const std::string document = "<svg>" + body + "</svg>";
    const auto result = parse(document, testing::roboto_options());
    // The streamed text is evaluated only when the check fails. That matters because
    // std::get<Error> would throw on a successful result.
    EXPECT_TRUE(std::holds_alternative<Tree>(result))
        << body << ": " << describe(document, std::get<Error>(result));
  }
}

// The noncharacters U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8, so a check of only the
// first bytes would wrongly refuse U+FFFD, which is EF BF BD. The last body ends a comment's text
// with a lone EF BF, which must not be completed with the space after it.
TEST(ParseError, RawCharactersThatXmlAllowsAreFine) {
  for (const std::string body : {
           "<text>\t\r\n </text>",
           // U+FFFD, U+FFBF (whose bytes begin as U+FFFE's do), U+FDD0, U+10FFFF
           "<text>\xEF\xBF\xBD\xEF\xBE\xBF\xEF\xB7\x90\xF4\x8F\xBF\xBF</text>",
           "<g id=\"\xEF\xBF\xBD\"/><!-- \xEF\xBF -->",
       }) {
    const std::string document = "<svg>" + body + "</svg>";
    const auto result = parse(document, testing::roboto_options());
    EXPECT_TRUE(std::holds_alternative<Tree>(result))
        << body << ": " << describe(document, std::get<Error>(result));
  }
}

// The root is the first level, so 255 groups inside it reach exactly the 256 allowed. One more
// group is the nesting_too_deep error case.
TEST(ParseError, NestingUpToTheLimitIsFine) {
  const std::string document = "<svg>" + nested("<g>", "</g>", MAX_NESTING - 1) + "</svg>";
  EXPECT_TRUE(std::holds_alternative<Tree>(parse(document, Options{})));
}

// The body goes inside a root svg, and the outline is what the tree must look like, in the
// notation of outline(). An empty outline means that nothing is drawn.
struct OutlineCase {
  const char* name;
  std::string body;
  std::string outline;
};

void PrintTo(const OutlineCase& outline_case, std::ostream* out) {
  *out << outline_case.name;
}

const std::vector<OutlineCase>& outline_cases() {
  // The cycle through two uses reads from the outside in: the drawn use gives "g", its target
  // "g#a", the use in there "g", its target "g#b", and the use of "a" in that is dropped because
  // "a" is already being drawn, which leaves "g#b[]". Among the shapes that draw nothing, the line
  // has no stroke, the path starts without a move, and the image has no size. The single rect with
  // a transform gets a group around it, while the same rect without one stays bare.
  static const std::vector<OutlineCase> cases{
      {"shapes_become_paths",
       R"svg(<rect width="1" height="1"/><circle r="1"/><ellipse rx="1" ry="1"/>)svg"
       R"svg(<line x2="1" stroke="black"/><polyline points="0 0 1 1"/><polygon points="0 0 1 1 1 0"/>)svg"
       R"svg(<path d="M0 0 L1 1"/>)svg",
       "path path path path path path path"},
      {"shapes_that_draw_nothing_are_left_out",
       R"svg(<rect width="0" height="1"/><rect width="-1" height="1"/><circle r="0"/><path d="L1 1"/>)svg"
       R"svg(<line x2="1"/><rect width="1" height="1" fill="none"/><image href="a.png"/>)svg",
       ""},
      {"groups_keep_document_order",
       R"svg(<g id="a"><rect id="r" width="1" height="1"/><g/></g><text>t</text>)svg",
       "g#a[path#r g[]] text"},
      {"a_is_a_group", R"svg(<a href="#x"><text>t</text></a>)svg", "g[text]"},
      {"transform_or_opacity_wraps_a_leaf_in_a_group",
       R"svg(<rect width="1" height="1" transform="scale(2)"/><text opacity="0.5">t</text><rect width="1" height="1"/>)svg",
       "g[path] g[text] path"},
      {"defs_symbol_style_and_unknown_elements_draw_nothing",
       R"svg(<defs><rect width="1" height="1"/></defs><symbol><rect width="1" height="1"/></symbol>)svg"
       R"svg(<style>rect{}</style><foo><rect width="1" height="1"/></foo><title>t</title>)svg",
       ""},
      {"use_draws_its_target_in_a_group",
       R"svg(<defs><rect id="r" width="1" height="1"/></defs><use href="#r"/>)svg", "g[path#r]"},
      {"use_of_a_symbol_draws_its_children",
       R"svg(<symbol id="s"><rect width="1" height="1"/><text>t</text></symbol><use xlink:href="#s"/>)svg",
       "g[path text]"},
      {"use_of_a_missing_or_external_reference_draws_nothing",
       R"svg(<use href="#nothing"/><use href="other.svg#x"/>)svg", ""},
      {"use_cycle_draws_nothing_for_the_cyclic_use",
       R"svg(<g id="a"><rect width="1" height="1"/><use href="#a"/></g>)svg", "g#a[path]"},
      {"use_cycle_through_two_uses_stops_at_the_repeat",
       R"svg(<defs><g id="a"><use href="#b"/></g><g id="b"><use href="#a"/></g></defs><use href="#a"/>)svg",
       "g[g#a[g[g#b[]]]]"},
      {"display_none_removes_the_subtree",
       R"svg(<g display="none"><text>t</text></g><g style="display:none"><rect width="1" height="1"/></g><text>u</text>)svg",
       "text"},
      {"visibility_hidden_hides_a_shape_but_not_a_visible_child",
       R"svg(<g visibility="hidden"><rect width="1" height="1"/><rect width="1" height="1" visibility="visible"/></g>)svg",
       "g[path]"},
      {"nested_svg_is_a_group",
       R"svg(<svg x="1" width="5" height="5"><rect width="1" height="1"/></svg>)svg", "g[path]"},
      {"svg_elements_under_a_prefix_bound_to_the_svg_namespace",
       R"svg(<s:rect xmlns:s="http://www.w3.org/2000/svg" width="1" height="1"/><o:rect xmlns:o="urn:o" width="1" height="1"/>)svg",
       "path"},
  };
  return cases;
}

class OutlineTest : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(OutlineTest, TreeHasTheExpectedShape) {
  EXPECT_EQ(outline_of(GetParam().body), GetParam().outline);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutlineTest, ::testing::ValuesIn(outline_cases()),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// Fitting 50 by 50 into 200 by 100 takes the smaller scale, min(4, 2) = 2. The box becomes 100
// wide, leaving 50 on each side, and its origin is moved away: 50 - 2 * 10 = 30 across and 0 - 2 *
// 20 = -40 down.
TEST(Parse, RootSizeAndViewBoxMapping) {
  const Tree tree = parse_ok(
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="10 20 50 50"/>)svg",
      Options{});
  EXPECT_EQ(tree.width(), 200);
  EXPECT_EQ(tree.height(), 100);
  // xMidYMid meet: scale 2, the 100-unit-wide box centred in 200.
  EXPECT_EQ(tree.root().transform(), (Transform{2, 0, 0, 2, 30, -40}));
}

TEST(Parse, RootSizeFallsBackToTheViewBoxThenTo100) {
  const Tree from_box = parse_ok(R"svg(<svg viewBox="0 0 30 40"/>)svg", Options{});
  EXPECT_EQ(from_box.width(), 30);
  EXPECT_EQ(from_box.height(), 40);
  // A negative width and one that isn't a number count as not given, and without a view box the
  // size ends at 100 by 100.
  const Tree bare = parse_ok(R"svg(<svg width="-5" height="NaN"/>)svg", Options{});
  EXPECT_EQ(bare.width(), 100);
  EXPECT_EQ(bare.height(), 100);
}

// Each axis fills the size by itself: 200 / 50 = 4 across and 100 / 50 = 2 down, with no centring.
TEST(Parse, PreserveAspectRatioNoneScalesEachAxis) {
  const Tree tree = parse_ok(
      R"svg(<svg width="200" height="100" viewBox="0 0 50 50" preserveAspectRatio="none"/>)svg",
      Options{});
  EXPECT_EQ(tree.root().transform(), (Transform{4, 0, 0, 2, 0, 0}));
}

// The move by x and y happens inside the use's own transform, so it is scaled too: 2 * 3 = 6 and 2
// * 4 = 8. Taken in the other order the offsets would stay 3 and 4.
TEST(Parse, UseMovesByXAndYAfterItsTransform) {
  const Tree tree = parse_ok(
      R"svg(<svg><defs><rect id="r" width="1" height="1"/></defs><use href="#r" x="3" y="4" transform="scale(2)"/></svg>)svg",
      Options{});
  const Group* use = tree.root().children().at(0).group();
  ASSERT_NE(use, nullptr);
  EXPECT_EQ(use->transform(), (Transform{2, 0, 0, 2, 6, 8}));
}

// The red fill on defs would win if the rect inherited from its place in the file; the blue on the
// use must reach it instead.
TEST(Parse, UseContentInheritsFromTheUseNotFromWhereItIsDefined) {
  const Tree tree = parse_ok(
      R"svg(<svg><defs fill="red"><rect id="r" width="1" height="1"/></defs><use href="#r" fill="#0000ff"/></svg>)svg",
      Options{});
  // The use is a group around its target, hence the two steps down. These pointers reach into
  // `tree`, which has to stay alive while they are used.
  const Path* rect = tree.root().children().at(0).group()->children().at(0).path();
  ASSERT_NE(rect, nullptr);
  ASSERT_TRUE(rect->fill().has_value());
  EXPECT_EQ(rect->fill()->color, (Rgba{0, 0, 255, 255}));
}

// The points must come through as written, with no fill, since a line encloses no area, and with
// the default stroke width of 1 because only a colour is given.
TEST(Parse, ShapeGeometryComesThroughInItsOwnCoordinates) {
  const Tree tree =
      parse_ok(R"svg(<svg><line x1="1" y1="2" x2="3" y2="4" stroke="black"/></svg>)svg", Options{});
  const Path* line = tree.root().children().at(0).path();
  ASSERT_NE(line, nullptr);
  PathData expected;
  expected.move_to({1, 2});
  expected.line_to({3, 4});
  EXPECT_EQ(line->data(), expected);
  EXPECT_FALSE(line->fill().has_value());
  ASSERT_TRUE(line->stroke().has_value());
  EXPECT_EQ(line->stroke()->width, 1);
}

// The size is given because an image without one is left out of the tree, and the four numbers
// differ so that a mix-up between them shows.
TEST(Parse, ImageKeepsItsPlaceAndReference) {
  const Tree tree =
      parse_ok(R"svg(<svg><image x="1" y="2" width="3" height="4" xlink:href="a.png"/></svg>)svg",
               Options{});
  const Image* image = tree.root().children().at(0).image();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->x(), 1);
  EXPECT_EQ(image->y(), 2);
  EXPECT_EQ(image->width(), 3);
  EXPECT_EQ(image->height(), 4);
  EXPECT_EQ(image->href(), "a.png");
}

// Opacity may be a percentage, 50% giving 0.5, and the arguments of translate may be separated by
// a space alone. The group has no children and still stays in the tree.
TEST(Parse, GroupCarriesTransformOpacityAndId) {
  const Tree tree = parse_ok(
      R"svg(<svg><g id="x" transform="translate(5 6)" opacity="50%"/></svg>)svg", Options{});
  const Group* group = tree.root().children().at(0).group();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->id(), "x");
  EXPECT_EQ(group->transform(), Transform::translate(5, 6));
  EXPECT_EQ(group->opacity(), 0.5);
}

// Every bad value is dropped by itself and its default applies: the unfinished rotate gives the
// identity, the opacity stays 1 and the fill is black. "1e39e" is no number because an "e" is left
// over after the digits.
TEST(Parse, InvalidValuesAreIgnoredNotFatal) {
  const Tree tree = parse_ok(
      R"svg(<svg width="abc"><g transform="rotate(" opacity="x" fill="nonsense"><rect width="1" height="1" x="1e39e" unknown="1"/></g></svg>)svg",
      Options{});
  const Group* group = tree.root().children().at(0).group();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->transform(), Transform{});
  EXPECT_EQ(group->opacity(), 1);
  const Path* rect = group->children().at(0).path();
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->fill()->color, (Rgba{0, 0, 0, 255}));
}

TEST(Parse, TheToolsDocumentShape) {
  // A style sheet whose @font-face carries a large data URL, a background rect and a group that
  // sets family and fill around the text.
  const std::string font_url(200000, 'A');
  const std::string document =
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="40" viewBox="0 0 400 40">)svg"
      R"svg(<style>@font-face { font-family: 'Roboto'; src: url(data:font/ttf;base64,)svg" +
      font_url +
      R"svg(); }</style><rect width="400" height="40" fill="white"/><g font-family="Roboto" fill="black">)svg"
      R"svg(<text x="10" y="20" font-size="16" textLength="40" lengthAdjust="spacing" xml:space="preserve">ab</text></g></svg>)svg";
  const Tree tree = parse_ok(document, testing::roboto_options());
  // The style element adds no node, so the background is child 0 and the group child 1, as the
  // lookups below rely on.
  EXPECT_EQ(outline(tree.root()), "path g[text]");
  const Path* background = tree.root().children().at(0).path();
  EXPECT_EQ(background->fill()->color, (Rgba{255, 255, 255, 255}));
  const Text* text = tree.root().children().at(1).group()->children().at(0).text();
  ASSERT_EQ(text->spans().size(), 1U);
  EXPECT_EQ(text->spans()[0].fill()->color, (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(text->spans()[0].font_size(), 16);
  const auto glyphs = testing::glyphs_of(*text);
  ASSERT_EQ(glyphs.size(), 2U);
  // `e` is the horizontal part of the glyph's transform, so the first glyph starts at the text's x
  // of 10.
  EXPECT_DOUBLE_EQ(glyphs[0]->transform().e, 10);
  // The last glyph ends at the pinned length.
  const double b_advance = testing::reference_run("b", 16, 0).advance;
  // The text starts at 10 and textLength is 40, so it must end at 50. The start of "b" plus its
  // natural advance gives that end, because lengthAdjust="spacing" changes the gaps and not the
  // glyphs. The tolerance absorbs rounding in the sums.
  EXPECT_NEAR(glyphs[1]->transform().e + b_advance, 50, 1e-9);
}

// Pins the values used when a caller sets nothing; the font database starts without faces, so a
// caller has to load fonts itself.
TEST(Options, ReaderDefaults) {
  const Options options;
  EXPECT_EQ(options.font_family, "Times New Roman");
  EXPECT_EQ(options.font_size, 12);
  EXPECT_EQ(options.dpi, 96);
  EXPECT_EQ(options.languages, std::vector<std::string>{"en"});
  EXPECT_EQ(options.font_database().size(), 0U);
}

// Both 1e308 values are finite doubles, but their sum exceeds the largest double, about 1.8e308,
// and becomes infinity. "1e39e1" fails in another way: the number ends at "1e39" and the rest
// makes the whole value invalid.
TEST(Parse, AbsurdNumbersNeverReachTheTree) {
  const Tree tree = parse_ok(
      R"svg(<svg><text x="1e308" dx="1e308" font-size="16">ab</text><text x="NaN" y="1e39e1" font-size="-4">c</text>)svg"
      R"svg(<rect width="1e308" height="1e308" transform="scale(1e308)"/></svg>)svg",
      testing::roboto_options());
  const auto texts = testing::texts_of(tree);
  // A text whose glyphs were all dropped is still a node, so both texts are found and the index of
  // the second holds.
  ASSERT_EQ(texts.size(), 2U);
  // Pushed to infinity, the first text's glyphs draw nothing.
  EXPECT_TRUE(testing::glyphs_of(*texts[0]).empty());
  // Invalid values fall back: x and y 0, the inherited font size.
  const auto glyphs = testing::glyphs_of(*texts[1]);
  ASSERT_EQ(glyphs.size(), 1U);
  EXPECT_EQ(glyphs[0]->transform().e, 0);
  EXPECT_EQ(glyphs[0]->transform().f, 0);
  // The negative font size is ignored, leaving 12, and the glyph scale is the font size over
  // Roboto's 2048 units per em.
  EXPECT_DOUBLE_EQ(glyphs[0]->transform().a, 12.0 / 2048);
}

// Compares as a double, before any narrowing, so a value such as 1e39 is refused instead of
// turning into infinity. NaN and infinity are refused by the first check.
bool fits_float(double value) {
  return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

// All six numbers must pass; one that doesn't fit is enough to fail the transform.
bool fits_float(const Transform& t) {
  return fits_float(t.a) && fits_float(t.b) && fits_float(t.c) && fits_float(t.d) &&
         fits_float(t.e) && fits_float(t.f);
}

/// The numbers of the group's subtree that a float cannot hold, described.
void out_of_float_range(const Group& group, std::vector<std::string>& found) {
  // Adds to `found` and goes on, so one run names every offender in the subtree. The caller passes
  // the vector in, and the recursion shares it.
  if (!fits_float(group.transform()) || !fits_float(group.opacity())) {
    found.push_back("group " + group.id());
  }
  for (const Node& child : group.children()) {
    if (const Group* inner = child.group()) {
      out_of_float_range(*inner, found);
    } else if (const Path* path = child.path()) {
      for (const PathSegment& segment : path->data().segments) {
        // All three points are looked at whatever the kind of segment, so control points must hold
        // numbers in range even where a segment doesn't use them.
        for (const Point& point : {segment.control1, segment.control2, segment.end}) {
          if (!fits_float(point.x) || !fits_float(point.y)) {
            found.push_back("path " + path->id());
          }
        }
      }
    } else if (const Text* text = child.text()) {
      for (const Span& span : text->spans()) {
        if (!fits_float(span.font_size())) {
          found.push_back("span of " + text->id());
        }
        // A glyph's transform holds both its scale and its place, so this catches a font size as
        // well as a position that has run out of range.
        for (const PositionedGlyph& glyph : span.glyphs()) {
          if (!fits_float(glyph.transform())) {
            found.push_back("glyph of " + text->id());
          }
        }
      }
    }
  }
}

// Two expectations for one body: how many glyphs survive in the first text, and optionally a plain
// body that must give exactly the same layout. The second shows that an invalid value was ignored
// as a whole and not replaced by some clamped number.
struct RangeCase {
  const char* name;
  std::string body;
  std::size_t glyphs;          // in the first text
  std::string same_layout_as;  // a body whose first text is laid out the same way; empty: none
};

TEST(Parse, ResultsBeyondTheFloatRangeNeverReachTheTree) {
  // The largest float is about 3.4e38. The font size 1e38 is below it and accepted, but each glyph
  // starts further along, so only the first seven of eleven stay in range. The rectangle's x and
  // width both fit, yet its right edge at 6e38 doesn't, and it holds no text, hence 0 glyphs. The
  // nested svg would need a scale of 1e308 / 1e-308, which overflows even a double, so its content
  // must be laid out as if no mapping were given.
  const RangeCase cases[] = {
      {"x beyond a float", R"svg(<text x="1e39">a</text>)svg", 0, ""},
      {"font size 1e39 is invalid", R"svg(<text font-size="1e39">ab</text>)svg", 2,
       "<text>ab</text>"},
      {"font size 1e308 is invalid", R"svg(<text font-size="1e308">ab</text>)svg", 2,
       "<text>ab</text>"},
      {"font size that throws later glyphs out",
       R"svg(<text font-size="1e38">abcdefghijk</text>)svg", 7, ""},
      {"letter spacing 1e39 is invalid", R"svg(<text letter-spacing="1e39">ab</text>)svg", 2,
       "<text>ab</text>"},
      {"letter spacing 1e308 is invalid", R"svg(<text style="letter-spacing:1e308">ab</text>)svg",
       2, "<text>ab</text>"},
      {"text length 1e39 is invalid", R"svg(<text textLength="1e39">ab</text>)svg", 2,
       "<text>ab</text>"},
      {"text length 1e308 is invalid", R"svg(<text textLength="1e308">ab</text>)svg", 2,
       "<text>ab</text>"},
      {"nested svg mapping a tiny view box onto a huge size",
       R"svg(<svg width="1e308" height="1e308" viewBox="0 0 1e-308 1e-308"><text>a</text></svg>)svg",
       1, "<svg><text>a</text></svg>"},
      {"a huge rotation is reduced, not lost", R"svg(<text rotate="1e308">Hello</text>)svg", 5, ""},
      {"transform beyond a float is invalid",
       R"svg(<g transform="scale(1e39)"><text>a</text></g>)svg", 1, "<g><text>a</text></g>"},
      {"rectangle reaching beyond a float", R"svg(<rect x="3e38" width="3e38" height="1"/>)svg", 0,
       ""},
  };
  const Options options = testing::roboto_options();
  for (const auto& c : cases) {
    const Tree tree = parse_ok("<svg>" + c.body + "</svg>", options);
    std::vector<std::string> found;
    out_of_float_range(tree.root(), found);
    // Comparing with an empty list, not testing for emptiness, makes a failure print the names of
    // the nodes that went out of range.
    EXPECT_EQ(found, std::vector<std::string>{}) << c.name;
    const auto texts = testing::texts_of(tree);
    // The rectangle case has no text, and front() on an empty vector is undefined, so it gets an
    // empty glyph list.
    const auto glyphs =
        texts.empty() ? std::vector<const PositionedGlyph*>{} : testing::glyphs_of(*texts.front());
    EXPECT_EQ(glyphs.size(), c.glyphs) << c.name;
    if (!c.same_layout_as.empty()) {
      const Tree plain = parse_ok("<svg>" + c.same_layout_as + "</svg>", options);
      // The glyph pointers refer into `plain`, which is why that tree is a named variable and not
      // a temporary. The list of texts may go at the end of the statement, as it only points into
      // the tree.
      const auto plain_glyphs = testing::glyphs_of(*testing::texts_of(plain).front());
      // Guards the indexing below. A mismatch returns from the whole test, so the cases after it
      // are not run.
      ASSERT_EQ(glyphs.size(), plain_glyphs.size()) << c.name;
      for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // Exact equality is meant: an ignored value must leave no trace, not even a rounding
        // difference.
        EXPECT_EQ(glyphs[i]->transform(), plain_glyphs[i]->transform()) << c.name << " " << i;
      }
    }
  }
}

TEST(Transform, HugeAnglesAreReducedBeforeTheyTurnIntoRadians) {
  // 1e308 is 1e308 mod 360 degrees, an exact remainder; the turn must be finite and a rotation.
  const Transform turned = Transform::rotate(1e308);
  // fmod gives an exact result, so both calls must arrive at the same angle and the transforms can
  // be compared without a tolerance.
  const Transform reduced = Transform::rotate(std::fmod(1e308, 360.0));
  EXPECT_EQ(turned, reduced);
  // The squares of cosine and sine add up to 1 for any real rotation; an infinite or NaN result
  // would fail here.
  EXPECT_NEAR(turned.a * turned.a + turned.b * turned.b, 1.0, 1e-12);
  // 810 degrees less two full turns is exactly 90. Converted to radians without that reduction,
  // the two angles could differ in their last digits and the equality would fail.
  EXPECT_EQ(Transform::rotate(720 + 90), Transform::rotate(90));
}

}  // namespace
}  // namespace svg_reader
