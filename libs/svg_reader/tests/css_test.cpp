// Style sheets, selectors and the cascade.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "css/scanner.hpp"
#include "css/selector.hpp"
#include "css/stylesheet.hpp"

namespace svg_reader::css {
namespace {

using Declarations = std::vector<Declaration>;
using Cascaded = std::vector<std::pair<std::string, std::string>>;

// Whole vectors are compared, so the order of the declarations and their important flags count as
// well as names and values.
TEST(DeclarationsTest, ReadsStyleAttributes) {
  struct Case {
    std::string_view text;
    Declarations expected;
  };
  const Case cases[] = {
      {"", {}},
      {" ; ;; ", {}},
      {"fill:red", {{"fill", "red"}}},
      {"fill: red; stroke : blue ;", {{"fill", "red"}, {"stroke", "blue"}}},
      {"FILL: Red", {{"fill", "Red"}}},
      {"fill: red !important", {{"fill", "red", true}}},
      {"fill: red!IMPORTANT;stroke:blue", {{"fill", "red", true}, {"stroke", "blue"}}},
      {"fill: red ! important", {{"fill", "red", true}}},
      {"fill: red important", {{"fill", "red important"}}},
      {"fill: !important", {}},
      {"/* c */ fill /* c */ : /* c */ red /* c */ ; stroke: 1/**/2",
       {{"fill", "red"}, {"stroke", "1 2"}}},
      {"font-family: 'a;b', \"c;d\"; fill: red",
       {{"font-family", "'a;b', \"c;d\""}, {"fill", "red"}}},
      {"src: url(data:font/ttf;base64,AA==); fill: red",
       {{"src", "url(data:font/ttf;base64,AA==)"}, {"fill", "red"}}},
      {"src: url( 'x;y' ); fill: red", {{"src", "url( 'x;y' )"}, {"fill", "red"}}},
      {"a: f(1;2) [3;4] {5;6}; fill: red", {{"a", "f(1;2) [3;4] {5;6}"}, {"fill", "red"}}},
      {"fill red; stroke: blue", {{"stroke", "blue"}}},
      {": red; stroke: blue", {{"stroke", "blue"}}},
      {"fill:; stroke: blue", {{"stroke", "blue"}}},
      {"1fill: red; --custom: x; -x: y; -1x: z", {{"--custom", "x"}, {"-x", "y"}}},
      {"@media print { fill: red } stroke: blue", {{"stroke", "blue"}}},
      {"fill: red; stroke: 'unterminated", {{"fill", "red"}, {"stroke", "'unterminated"}}},
      {"fill: red /* unterminated", {{"fill", "red"}}},
      {"fill: (red; stroke: blue", {{"fill", "(red; stroke: blue"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_declarations(c.text), c.expected) << '"' << c.text << '"';
  }
}

// The expected end is the index just past the closer: in "{a{b}c}d" the outer brace closes at 6,
// so the end is 7. When no closer is found, the end is the length of the text and closed is false.
TEST(ScannerTest, StepsOverNestedBlocksStringsAndUrls) {
  struct Case {
    std::string_view text;
    std::size_t expected_end;
    bool closed;
  };
  // Closers count only against their own opener: in "{ ) ] }x" the stray ones are passed over,
  // while in "{ [ }" the brace can't close the block because "[" is still open. Braces in strings,
  // urls, comments and after a backslash don't count. A line break ends an unclosed string, so the
  // brace in "{ 'a\n} " still closes the block.
  const Case cases[] = {
      {"{}", 2, true},           {"{a{b}c}d", 7, true},           {"{ ')' } ", 7, true},
      {"{ url(}) }x", 10, true}, {"{ url( \"}\" ) }x", 14, true}, {"{ /* } */ }x", 11, true},
      {"{ \\} }x", 6, true},     {"{ ) ] }x", 7, true},           {"( } )x", 5, true},
      {"{ [ }", 5, false},       {"{ 'a\n} ", 6, true},
  };
  for (const auto& c : cases) {
    const BlockEnd end = skip_block(c.text, 0);
    EXPECT_EQ(end.end, c.expected_end) << '"' << c.text << '"';
    EXPECT_EQ(end.closed, c.closed) << '"' << c.text << '"';
  }
  // The semicolon inside the brackets is skipped and the index of the one after them is returned:
  // in "a(;);b" that is 4, not 2.
  EXPECT_EQ(find_at_top_level("a(;);b", 0, ";"), 4u);
  EXPECT_EQ(find_at_top_level("a{;}b", 0, ";"), 5u);
  // Names that merely end in "url" must lead to the same result: the semicolon in the parentheses
  // is skipped and the outer one found.
  EXPECT_EQ(find_at_top_level("fooUrl(;);", 0, ";"), 9u);
  EXPECT_EQ(find_at_top_level("xurl(;);", 0, ";"), 7u);
}

TEST(ScannerTest, FindsTheEndOfALongUrlWhereverItsEscapesAndCloserFall) {
  // Long runs are searched many bytes at a time: put the escape and the closer before, on and
  // after the edges of such steps (32 and 128 bytes).
  for (const std::size_t length : {0, 1, 30, 31, 32, 33, 95, 127, 128, 129, 160, 300, 1000}) {
    // The escape goes at the start, a third of the way in and at the end. For length 0 the
    // position is set to 0, since length - 1 would wrap round in an unsigned type.
    for (const std::size_t escape_at : {std::size_t{0}, length / 3, length == 0 ? 0 : length - 1}) {
      std::string payload(length, 'A');
      if (length > 0) {
        // An escaped ")" does not end the url; an escaped "\\" does not escape what follows it.
        payload[escape_at] = '\\';
        // The inserted character makes the payload one longer than length. With the escape in last
        // place, an even position ends the payload in an escaped ")" and an odd one in an escaped
        // backslash; in both cases the ")" appended next is the real closer.
        payload.insert(escape_at + 1, 1, escape_at % 2 == 0 ? ')' : '\\');
      }
      const std::string text = std::string("{ url(").append(payload).append(") }x");
      const BlockEnd end = skip_block(text, 0);
      // Only "x" follows the block, so the end must be the index of that last character.
      EXPECT_EQ(end.end, text.size() - 1) << "length " << length << " escape at " << escape_at;
      EXPECT_TRUE(end.closed) << "length " << length << " escape at " << escape_at;
      // Without its closer the url runs to the end of the text, taking the block with it.
      const std::string unclosed = "{ url(" + payload;
      EXPECT_EQ(skip_block(unclosed, 0).end, unclosed.size()) << "length " << length;
      EXPECT_FALSE(skip_block(unclosed, 0).closed) << "length " << length;
    }
  }
}

// Flattens the sheet to "name:value" texts in rule order. A rule without declarations leaves no
// trace, and the important flag isn't shown.
[[nodiscard]] std::vector<std::string> declaration_texts(const StyleSheet& sheet) {
  std::vector<std::string> texts;
  for (const auto& rule : sheet.rules()) {
    for (const auto& declaration : rule.declarations) {
      texts.push_back(declaration.name + ":" + declaration.value);
    }
  }
  return texts;
}

TEST(StyleSheetTest, KeepsValidRulesAndDropsInvalidOnes) {
  struct Case {
    std::string_view text;
    std::vector<std::string> declarations;  // of all kept rules, in order
  };
  // One bad selector drops its whole rule, so "rect, ..bad" loses rect as well. A stray "}" is
  // read as part of the next selector and spoils that rule alone. At-rules are skipped to their
  // semicolon or past their block, and the braces in 'x}' and url(a}b) don't end that block early.
  // The marks "<!--" and "-->" are ignored. A style rule cut off by the end of the text keeps what
  // it has, even the value "(", but a lone "g" without a block gives nothing.
  const Case cases[] = {
      {"", {}},
      {"rect { fill: red }", {"fill:red"}},
      {"rect{fill:red}g{stroke:blue}", {"fill:red", "stroke:blue"}},
      {"/* a { x: y } */ rect { fill: red }", {"fill:red"}},
      {"<!-- rect { fill: red } -->", {"fill:red"}},
      {"rect! { fill: red } g { stroke: blue }", {"stroke:blue"}},
      {"rect, ..bad { fill: red } g { stroke: blue }", {"stroke:blue"}},
      {"} rect { fill: red } g { stroke: blue }", {"stroke:blue"}},
      {"{ fill: red } g { stroke: blue }", {"stroke:blue"}},
      {"@import url(x.css); g { stroke: blue }", {"stroke:blue"}},
      {"@import 'x.css'; g { stroke: blue }", {"stroke:blue"}},
      {"@media screen { rect { fill: red } g { fill: green } } g { stroke: blue }",
       {"stroke:blue"}},
      {"@font-face { font-family: 'x}'; src: url(a}b) } g { stroke: blue }", {"stroke:blue"}},
      {"@charset \"utf-8\"; @namespace svg url(http://www.w3.org/2000/svg); g { stroke: blue }",
       {"stroke:blue"}},
      {"g { stroke: blue", {"stroke:blue"}},
      {"g { stroke: blue; a: (", {"stroke:blue", "a:("}},
      {"g", {}},
      {"@media screen {", {}},
      {"g { stroke: blue } @font-face", {"stroke:blue"}},
  };
  for (const auto& c : cases) {
    StyleSheet sheet;
    sheet.add(c.text);
    EXPECT_EQ(declaration_texts(sheet), c.declarations) << '"' << c.text << '"';
  }
}

TEST(StyleSheetTest, SkipsAFontFaceWithALargeDataUrlAndAppliesTheNextRule) {
  // The size of the style element that carries the embedded font of the tool's documents.
  const std::string base64(651'448, 'A');
  // The url holds a semicolon of its own, in "ttf;base64", which must not end the declaration.
  // Only the ")" after the payload ends the url, and the "}" after that ends the block.
  const std::string text = "@font-face { font-family: 'Roboto'; src: url(data:font/ttf;base64," +
                           base64 + "); } text { fill: red }";
  StyleSheet sheet;
  sheet.add(text);
  // A fatal assertion, because the next line indexes the first rule.
  ASSERT_EQ(sheet.rules().size(), 1u);
  EXPECT_EQ(sheet.rules()[0].declarations, (Declarations{{"fill", "red"}}));

  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<svg><text/></svg>"));
  // The sheet is also run through the cascade, which shows that the selector after the long block
  // was read whole and matches.
  EXPECT_EQ(cascade(sheet, document.child("svg").child("text")), (Cascaded{{"fill", "red"}}));
}

// With 200,000 levels, a scanner that recursed once for each level would risk running out of
// stack. The texts go into one sheet, so the test also shows that rules add up over calls and that
// an unclosed construct in one text doesn't swallow the next.
TEST(StyleSheetTest, SurvivesDeepNestingAndUnterminatedConstructs) {
  StyleSheet sheet;
  // The single "}" closes just the innermost block, so the g rule lies inside blocks that never
  // close and is lost.
  sheet.add(std::string(200'000, '{') + "} g { fill: red }");
  // One ")" leaves 199,999 parentheses open, so "{ }" is not at the top level and the at-rule runs
  // to the end. Neither of these two texts adds a rule.
  sheet.add("@media " + std::string(200'000, '(') + ") { }");
  sheet.add("g { fill: red } /*");
  sheet.add("g { fill: 'red");
  sheet.add("g { fill: url(red");
  // The three rules come from the last three texts, in the order they were added.
  ASSERT_EQ(sheet.rules().size(), 3u);
  EXPECT_EQ(sheet.rules()[0].declarations, (Declarations{{"fill", "red"}}));
  EXPECT_EQ(sheet.rules()[1].declarations, (Declarations{{"fill", "'red"}}));
  EXPECT_EQ(sheet.rules()[2].declarations, (Declarations{{"fill", "url(red"}}));
}

TEST(SelectorTest, ComputesSpecificity) {
  struct Case {
    std::string_view text;
    Specificity expected;
  };
  // The three numbers count ids, then classes with attributes and pseudo-classes, then element
  // names with pseudo-elements. "g#x .a rect" has one id, one class and two names: {1, 1, 2}. "*"
  // adds nothing, combinators add nothing, and "rect:before" counts as a pseudo-element despite
  // its single colon.
  const Case cases[] = {
      {"*", {0, 0, 0}},           {"rect", {0, 0, 1}},
      {"g rect", {0, 0, 2}},      {"g > rect + rect ~ rect", {0, 0, 4}},
      {".a", {0, 1, 0}},          {"rect.a.b", {0, 2, 1}},
      {"#x", {1, 0, 0}},          {"#x#y", {2, 0, 0}},
      {"[fill]", {0, 1, 0}},      {"rect[fill=red]:first-child", {0, 2, 1}},
      {"*.a", {0, 1, 0}},         {"g#x .a rect", {1, 1, 2}},
      {"rect:hover", {0, 1, 1}},  {"rect::before", {0, 0, 2}},
      {"rect:before", {0, 0, 2}}, {"rect:nth-child(2n+1)", {0, 1, 1}},
  };
  for (const auto& c : cases) {
    const auto selectors = parse_selector_list(c.text);
    ASSERT_TRUE(selectors.has_value()) << c.text;
    ASSERT_EQ(selectors->size(), 1u) << c.text;
    EXPECT_EQ((*selectors)[0].specificity, c.expected) << c.text;
  }
}

TEST(SelectorTest, ParsesStructure) {
  // The uneven spacing is deliberate input: blanks around the comma and at both ends must not
  // become combinators, while the double space in "svg  text" must become exactly one.
  const auto selectors = parse_selector_list(" g>rect.a[x|='y z'] ,  svg  text ");
  ASSERT_TRUE(selectors.has_value());
  ASSERT_EQ(selectors->size(), 2u);
  const Selector& first = (*selectors)[0];
  ASSERT_EQ(first.compounds.size(), 2u);
  EXPECT_EQ(first.compounds[0].element, "g");
  EXPECT_EQ(first.compounds[1].element, "rect");
  EXPECT_EQ(first.compounds[1].classes, std::vector<std::string>{"a"});
  // The quotes are taken off the value and the space inside it is kept.
  EXPECT_EQ(first.compounds[1].attributes,
            (std::vector<AttributeCondition>{{"x", AttributeOperator::DashMatch, "y z"}}));
  // There is one combinator fewer than compounds: entry i joins compounds i and i + 1.
  EXPECT_EQ(first.combinators, std::vector<Combinator>{Combinator::Child});
  const Selector& second = (*selectors)[1];
  ASSERT_EQ(second.compounds.size(), 2u);
  EXPECT_EQ(second.combinators, std::vector<Combinator>{Combinator::Descendant});
}

TEST(SelectorTest, RejectsInvalidSelectors) {
  // One faulty member makes the whole list nullopt, as in "rect,". Names can't start with a digit,
  // nor with a hyphen and a digit. The unquoted "[a=b c]", the flag in "[a=b i]" and the namespace
  // form "svg|rect" are refused too.
  const std::string_view cases[] = {
      "",        " ",       ",",      "rect,", ",rect",   "rect,,g",  "g >",   "> g",
      "g > > h", "g + ~ h", ".",      "#",     ".1a",     "[",        "[a",    "[a=]",
      "[a=b c]", "[a==b]",  "[a='b]", "[1a]",  "[a=b i]", "svg|rect", "rect!", "rect{",
      ":",       "::",      ":not(a", "a..b",  "-1a",     "g/x",
  };
  for (const auto text : cases) {
    EXPECT_EQ(parse_selector_list(text), std::nullopt) << '"' << text << '"';
  }
}

// Gives each test a freshly parsed tree, whose ids serve to pick the element under test. The
// sibling order matters: r1, r2, inner and t2 are children of outer, and t3 follows outer.
class MatchTest : public ::testing::Test {
 protected:
  // If the markup fails to load, the fatal assertion here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(document_.load_string(
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:svg='http://www.w3.org/2000/svg'>"
        "  <g id='outer' class='layer top'>"
        "    <rect id='r1' class='a b' lang='en-US' data='one two'/>"
        "    <!-- a comment is no sibling -->"
        "    <rect id='r2' class='b'/>"
        "    <g id='inner'>"
        "      <text id='t1' class='label'/>"
        "      <svg:circle id='c1'/>"
        "    </g>"
        "    <text id='t2'/>"
        "  </g>"
        "  <text id='t3'/>"
        "</svg>"));
  }

  // Returns the first node with the id, or a null node when there is none, so callers check the
  // result before using it.
  [[nodiscard]] pugi::xml_node element(std::string_view id) const {
    return document_.find_node([id](const pugi::xml_node& node) {
      return std::string_view(node.attribute("id").value()) == id;
    });
  }

  // Owns the tree. The nodes handed out are plain handles into it and are valid only while it
  // lives.
  pugi::xml_document document_;
};

TEST_F(MatchTest, MatchesSelectorsAgainstElements) {
  struct Case {
    std::string_view selector;
    std::string_view id;
    bool expected;
  };
  // Element names are case-sensitive and ignore the prefix, so "circle" finds svg:circle;
  // pseudo-class names ignore case. "[lang|=en]" takes "en" itself or a value starting with "en-",
  // so it matches en-US, but "[lang|=en-]" doesn't. An empty text after "^=" or "*=" matches
  // nothing, and "~=" can't match a value with a space. "#r1 + g" fails because r2 stands between.
  // Selectors with :hover, ::before or :not(.x) parse but don't match, even though r1 has no class
  // x.
  const Case cases[] = {
      {"*", "r1", true},
      {"rect", "r1", true},
      {"Rect", "r1", false},
      {"text", "r1", false},
      {"circle", "c1", true},
      {"#r1", "r1", true},
      {"#r2", "r1", false},
      {"rect#r1#r1", "r1", true},
      {".a", "r1", true},
      {".b.a", "r1", true},
      {".a", "r2", false},
      {".lay", "outer", false},
      {".top", "outer", true},
      {"[lang]", "r1", true},
      {"[lang]", "r2", false},
      {"[lang=en-US]", "r1", true},
      {"[lang='en-US']", "r1", true},
      {"[lang=en]", "r1", false},
      {"[lang|=en]", "r1", true},
      {"[lang|=en-]", "r1", false},
      {"[lang|=\"en-US\"]", "r1", true},
      {"[data~=two]", "r1", true},
      {"[data~=tw]", "r1", false},
      {"[data~='one two']", "r1", false},
      {"[data^=on]", "r1", true},
      {"[data$=wo]", "r1", true},
      {"[data*='e t']", "r1", true},
      {"[data^='']", "r1", false},
      {"[data*='']", "r1", false},
      {"[class~=b]", "r2", true},
      {"g rect", "r1", true},
      {"svg rect", "r1", true},
      {"svg > rect", "r1", false},
      {"svg > g > rect", "r1", true},
      {"g text", "t1", true},
      {"g > text", "t1", true},
      {"svg > g > text", "t1", false},
      {"svg > g text", "t1", true},
      {"#outer > text", "t2", true},
      {"#outer > text", "t1", false},
      {"#outer text", "t1", true},
      {".layer > g > .label", "t1", true},
      {"g > g > text", "t1", true},
      {"g > g > g > text", "t1", false},
      {"rect + rect", "r2", true},
      {"rect + rect", "r1", false},
      {"#r1 + g", "inner", false},
      {"#r1 ~ g", "inner", true},
      {"#r1 ~ text", "t2", true},
      {"#r2 + g > text", "t1", true},
      {"#r1 ~ g text", "t1", true},
      {"#r1 ~ g circle", "c1", true},
      {"text + circle", "c1", true},
      {"g ~ text", "t3", true},
      {"rect ~ text", "t3", false},
      {"#r1 ~ #inner > #t1", "t1", true},
      {"rect:first-child", "r1", true},
      {"rect:first-child", "r2", false},
      {"rect:FIRST-CHILD", "r1", true},
      {"rect::first-child", "r1", false},
      {"svg:first-child", "outer", false},
      {"g:first-child", "outer", true},
      {"rect:hover", "r1", false},
      {"rect::before", "r1", false},
      {"rect:not(.x)", "r1", false},
      {"rect, #t3", "t3", true},
  };
  for (const auto& c : cases) {
    const auto selectors = parse_selector_list(c.selector);
    ASSERT_TRUE(selectors.has_value()) << c.selector;
    const pugi::xml_node node = element(c.id);
    ASSERT_TRUE(node) << c.id;
    bool matched = false;
    // A list matches when at least one of its selectors does, so "rect, #t3" matches t3 through
    // the second.
    for (const auto& selector : *selectors) {
      matched = matched || matches(selector, node);
    }
    EXPECT_EQ(matched, c.expected) << c.selector << " on " << c.id;
  }
}

// The time taken is the real check here: a matcher that tried every choice of 1,000 ancestors out
// of 2,000 would not finish.
TEST_F(MatchTest, LongSelectorsOverDeepTreesFinish) {
  std::string markup;
  for (int i = 0; i < 2'000; ++i) {
    markup += "<g>";
  }
  markup += "<text/>";
  for (int i = 0; i < 2'000; ++i) {
    markup += "</g>";
  }
  pugi::xml_document deep;
  ASSERT_TRUE(deep.load_string(markup.c_str()));
  const pugi::xml_node text = deep.find_node(
      [](const pugi::xml_node& node) { return std::string_view(node.name()) == "text"; });
  std::string selector;
  // Each "g " ends in a space, which serves as the descendant combinator before whatever is
  // appended next.
  for (int i = 0; i < 1'000; ++i) {
    selector += "g ";
  }
  // Every ancestor matches "g" but none has a parent "svg": the pruning must stop the search
  // instead of trying each combination of ancestors.
  const auto failing = parse_selector_list("svg > " + selector + "text");
  ASSERT_TRUE(failing.has_value());
  EXPECT_FALSE(matches((*failing)[0], text));
  const auto succeeding = parse_selector_list(selector + "> text");
  ASSERT_TRUE(succeeding.has_value());
  // The text's parent takes the last "g" and the other 999 find room among the 1,999 elements
  // above it.
  EXPECT_TRUE(matches((*succeeding)[0], text));
}

// An independent matcher for the differential test below: plain recursion over the definition.
bool naive_matches(const Selector& selector, std::size_t index, const pugi::xml_node& element) {
  // False for a null node and for the document node above the root, so walks up the tree stop at
  // the root element.
  const auto is_element = [](const pugi::xml_node& node) {
    return node.type() == pugi::node_element;
  };
  // Steps back over text and other non-element nodes. The result is a null node when no element
  // comes before.
  const auto previous = [&](pugi::xml_node node) {
    do {
      node = node.previous_sibling();
    } while (node && !is_element(node));
    return node;
  };
  // The element is tested against the compound at index, and the recursion moves left from there.
  // Callers start with the last compound, the one that describes the element itself.
  const CompoundSelector& compound = selector.compounds[index];
  const std::string_view id = element.attribute("id").value();
  std::vector<std::string_view> classes;
  std::string_view rest = element.attribute("class").value();
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    classes.push_back(rest.substr(0, space));
    // Without a further space the whole rest is removed. Using space + 1 there would wrap npos to
    // 0, remove nothing and loop forever.
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
  }
  // An empty element name stands for "*" or for a compound that names no element, and accepts any.
  if ((!compound.element.empty() && compound.element != element.name()) ||
      (compound.first_child && previous(element))) {
    return false;
  }
  for (const auto& wanted : compound.ids) {
    if (wanted != id) {
      return false;
    }
  }
  for (const auto& wanted : compound.classes) {
    if (std::find(classes.begin(), classes.end(), wanted) == classes.end()) {
      return false;
    }
  }
  // The leftmost compound has nothing further to satisfy, so the whole selector has matched.
  if (index == 0) {
    return true;
  }
  switch (selector.combinators[index - 1]) {
    case Combinator::Child:
      return is_element(element.parent()) && naive_matches(selector, index - 1, element.parent());
    case Combinator::Descendant:
      // A near ancestor may fit this compound and still fail further left, so the walk goes on to
      // the next one up. For "a > b c" the closest b need not be the one whose parent is a.
      for (pugi::xml_node up = element.parent(); is_element(up); up = up.parent()) {
        if (naive_matches(selector, index - 1, up)) {
          return true;
        }
      }
      return false;
    case Combinator::NextSibling:
      return previous(element) && naive_matches(selector, index - 1, previous(element));
    case Combinator::SubsequentSibling:
      // Like the ancestor loop, it tries each earlier sibling in turn, nearest first, until the
      // rest of the selector fits.
      for (pugi::xml_node before = previous(element); before; before = previous(before)) {
        if (naive_matches(selector, index - 1, before)) {
          return true;
        }
      }
      return false;
  }
  return false;
}

// Compares the cascade with the plain matcher on 60 random trees of 12 rules each. The fixed seed
// makes a failing round come back on the next run, and the style sheet is printed with each
// failure.
TEST(CascadeTest, AgreesWithPlainMatchingOnRandomDocumentsInAnyOrder) {
  std::uint64_t seed = 12345;
  const auto next = [&](std::uint64_t bound) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of a generator of this kind repeat after short cycles, so the result is drawn
    // from the high ones.
    return (seed >> 33U) % bound;
  };
  const std::array<std::string_view, 3> names{"a", "b", "c"};
  const std::array<std::string_view, 3> class_lists{"", "x", "x y"};
  // Limited to names, ids, classes and :first-child, the parts that naive_matches checks. An
  // attribute condition added here would be ignored by it and give false differences.
  const std::array<std::string_view, 9> compounds{
      "a", "b", "c", "*", ".x", ".y", "a.x", "#e3", "b:first-child"};
  const std::array<std::string_view, 4> combinators{" ", " > ", " + ", " ~ "};
  for (int round = 0; round < 60; ++round) {
    // A random tree of 40 elements: each new one goes under a random earlier one.
    pugi::xml_document document;
    // Starting with the root keeps the bound passed to next above zero and lets the root be
    // checked as well.
    std::vector<pugi::xml_node> elements{document.append_child("svg")};
    for (int i = 0; i < 40; ++i) {
      pugi::xml_node parent = elements[next(elements.size())];
      pugi::xml_node element = parent.append_child(std::string(names[next(3)]).c_str());
      // Ids repeat on purpose: e3 goes to elements 3, 11, 19, 27 and 35, so "#e3" has several
      // places to match.
      element.append_attribute("id") = std::string("e").append(std::to_string(i % 8)).c_str();
      element.append_attribute("class") = std::string(class_lists[next(3)]).c_str();
      elements.push_back(element);
    }
    std::string css;
    for (int rule = 0; rule < 12; ++rule) {
      const std::uint64_t length = 1 + next(4);
      for (std::uint64_t i = 0; i < length; ++i) {
        css += std::string(i == 0 ? "" : combinators[next(4)]) + std::string(compounds[next(9)]);
      }
      // The value carries the rule's number, so the result tells which rule won: "r7" comes from
      // rule 7.
      css += "{fill:r" + std::to_string(rule) + "}";
    }
    StyleSheet sheet;
    sheet.add(css);
    // If a rule were dropped, positions in the sheet would no longer agree with the numbers in the
    // values.
    ASSERT_EQ(sheet.rules().size(), 12U) << css;
    const auto expected = [&](const pugi::xml_node& element) {
      std::optional<std::pair<Specificity, std::size_t>> best;
      for (std::size_t rule = 0; rule < sheet.rules().size(); ++rule) {
        // The generated selectors contain no comma, so the first is the only one.
        const Selector& selector = sheet.rules()[rule].selectors.front();
        const std::pair candidate{selector.specificity, rule};
        if (naive_matches(selector, selector.compounds.size() - 1, element) &&
            (!best || *best < candidate)) {
          best = candidate;
        }
      }
      return best ? Cascaded{{"fill", std::string("r").append(std::to_string(best->second))}}
                  : Cascaded{};
    };
    // One Cascade per order, as the tree builder keeps one for a whole document.
    Cascade forward(sheet, 1'000'000);
    // The list is in order of creation, so a parent is always asked about before its children.
    for (const auto& element : elements) {
      EXPECT_EQ(forward.of(element), expected(element)) << css;
    }
    // A new object, so nothing kept from the forward pass can help or spoil this one.
    Cascade backward(sheet, 1'000'000);
    // Now children come before their parents, and the answers must be the same although nothing
    // has been asked about the ancestors yet.
    for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
      EXPECT_EQ(backward.of(*element), expected(*element)) << css;
    }
  }
}

TEST(PresentationAttributeTest, KnowsThePropertiesThatAttributesMayCarry) {
  for (const auto name :
       {"fill",         "stroke",      "stroke-width", "font-family",       "font-size",
        "font-weight",  "font-style",  "font-stretch", "font-variant",      "letter-spacing",
        "word-spacing", "text-anchor", "display",      "visibility",        "opacity",
        "fill-opacity", "white-space", "direction",    "dominant-baseline", "alignment-baseline",
        "writing-mode"}) {
    EXPECT_TRUE(is_presentation_attribute(name)) << name;
  }
  // The lookup is case-sensitive, so "Fill" fails, and the shorthand "font" is not accepted
  // although "font-size" and its like are. Geometry, "style" and the empty name are refused as
  // well.
  for (const auto name : {"x", "y", "d", "transform", "style", "class", "id", "Fill", "font",
                          "textLength", "xml:space", ""}) {
    EXPECT_FALSE(is_presentation_attribute(name)) << name;
  }
}

TEST(CascadeTest, AppliesPrecedenceSpecificityAndSourceOrder) {
  struct Case {
    std::string_view name;
    std::string_view sheet;
    std::string_view element;  // markup of the element under test, inside <svg><g class='p'>
    Cascaded expected;
  };
  // From weakest to strongest the sources are attribute, sheet, style attribute, important sheet
  // and important style. Specificity decides within the sheet, and order breaks ties. In "#r,
  // rect" the id counts, as the most specific selector that matches, so the rule beats ".c". The
  // expected lists run by property name, not by source: fill, opacity, stroke come from attribute,
  // style and sheet. A sheet may set "font", which would not count as an attribute.
  const Case cases[] = {
      {"attribute only", "", "<rect fill='red' x='1'/>", {{"fill", "red"}}},
      {"attribute value trimmed", "", "<rect fill=' red '/>", {{"fill", "red"}}},
      {"sheet beats attribute", "rect { fill: blue }", "<rect fill='red'/>", {{"fill", "blue"}}},
      {"style beats sheet",
       "#r { fill: blue }",
       "<rect id='r' style='fill: green'/>",
       {{"fill", "green"}}},
      {"important sheet beats style",
       "rect { fill: blue !important }",
       "<rect style='fill: green'/>",
       {{"fill", "blue"}}},
      {"important style beats important sheet",
       "#r { fill: blue !important }",
       "<rect id='r' style='fill: green !important'/>",
       {{"fill", "green"}}},
      {"important sheet beats attribute",
       "rect { fill: blue !important }",
       "<rect fill='red'/>",
       {{"fill", "blue"}}},
      {"specificity beats order",
       "#r { fill: blue } rect { fill: red }",
       "<rect id='r'/>",
       {{"fill", "blue"}}},
      {"class beats type",
       ".c { fill: blue } g rect { fill: red }",
       "<rect class='c'/>",
       {{"fill", "blue"}}},
      {"two types beat one",
       "g rect { fill: blue } rect { fill: red }",
       "<rect/>",
       {{"fill", "blue"}}},
      {"later rule wins a tie",
       "rect { fill: blue } rect { fill: red }",
       "<rect/>",
       {{"fill", "red"}}},
      {"later declaration wins within a rule",
       "rect { fill: blue; fill: red }",
       "<rect/>",
       {{"fill", "red"}}},
      {"important outranks specificity",
       "rect { fill: blue !important } #r { fill: red }",
       "<rect id='r'/>",
       {{"fill", "blue"}}},
      {"important by specificity",
       "#r { fill: blue !important } rect { fill: red !important }",
       "<rect id='r'/>",
       {{"fill", "blue"}}},
      {"later style declaration wins",
       "",
       "<rect style='fill: blue; fill: red'/>",
       {{"fill", "red"}}},
      {"normal style after important one",
       "",
       "<rect style='fill: blue !important; fill: red'/>",
       {{"fill", "blue"}}},
      {"list counts its most specific match",
       "#r, rect { fill: blue } .c { fill: red }",
       "<rect id='r' class='c'/>",
       {{"fill", "blue"}}},
      {"properties from every level",
       "rect { stroke: blue }",
       "<rect fill='red' style='opacity: 0.5'/>",
       {{"fill", "red"}, {"opacity", "0.5"}, {"stroke", "blue"}}},
      {"non-matching rule ignored",
       "circle { fill: blue }",
       "<rect fill='red'/>",
       {{"fill", "red"}}},
      {"never-matching pseudo-class ignored",
       "rect:hover { fill: blue }",
       "<rect fill='red'/>",
       {{"fill", "red"}}},
      {"invalid rule ignored", "rect! { fill: blue }", "<rect fill='red'/>", {{"fill", "red"}}},
      {"no inheritance", "g { fill: blue }", "<rect/>", {}},
      {"parent class selects", ".p > rect { fill: blue }", "<rect/>", {{"fill", "blue"}}},
      {"other attributes are no properties",
       "",
       "<rect x='1' transform='scale(2)' class='c'/>",
       {}},
      {"sheet sets non-presentation properties too",
       "rect { font: 12px serif }",
       "<rect/>",
       {{"font", "12px serif"}}},
  };
  for (const auto& c : cases) {
    // A new sheet for each case, since add would otherwise pile up the rules of earlier cases.
    StyleSheet sheet;
    sheet.add(c.sheet);
    pugi::xml_document document;
    // The parent g with class p is what "g rect" and ".p > rect" rely on, and what shows that its
    // own fill isn't passed down.
    const std::string markup = "<svg><g class='p'>" + std::string(c.element) + "</g></svg>";
    ASSERT_TRUE(document.load_string(markup.c_str())) << c.name;
    // Takes the first node inside g, so the markup of a case must start with the element under
    // test.
    const pugi::xml_node element = document.child("svg").child("g").first_child();
    EXPECT_EQ(cascade(sheet, element), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace svg_reader::css
