#include "shared_style.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <utf8/utf8.hpp>

namespace text_export_spike::browser {
namespace {

struct SplitCase {
  const char* name;
  std::string document;
  std::string style;
  std::string body;
};

TEST(SplitStyle, TakesOutOnlyTheTextOfStyleElements) {
  const std::string face = "@font-face { font-family: 'F'; src: url(data:font/ttf;base64,AAAA); }";
  // The search for the text starts at the style element itself, so an equal text in an earlier
  // comment stays. Only the first ">" after that point ends the start tag, so a later one belongs
  // to the style. Texts of several elements are joined with a newline.
  const SplitCase cases[] = {
      {"one style", "<svg><style>" + face + "</style><text>a</text></svg>", face,
       "<svg><style></style><text>a</text></svg>"},
      {"style with attributes", "<svg><style type=\"text/css\">" + face + "</style></svg>", face,
       "<svg><style type=\"text/css\"></style></svg>"},
      {"two styles, joined", "<svg><style>a{}</style><g><style>b{}</style></g></svg>", "a{}\nb{}",
       "<svg><style></style><g><style></style></g></svg>"},
      {"prefixed element", "<s:svg xmlns:s=\"x\"><s:style>a{}</s:style></s:svg>", "a{}",
       "<s:svg xmlns:s=\"x\"><s:style></s:style></s:svg>"},
      {"a bare \">\" in the text", "<svg><style>a > b {}</style></svg>", "a > b {}",
       "<svg><style></style></svg>"},
      {"the same text earlier in a comment", "<svg><!--a{}--><style>a{}</style></svg>", "a{}",
       "<svg><!--a{}--><style></style></svg>"},
  };
  for (const SplitCase& c : cases) {
    const SplitDocument split = split_style(c.document);
    EXPECT_EQ(split.style, c.style) << c.name;
    EXPECT_EQ(split.body, c.body) << c.name;
  }
}

TEST(SplitStyle, LeavesWholeWhatItCannotTakeOutVerbatim) {
  // An entity makes the raw text differ from the parsed one: "a &gt; b {}" parses to "a > b {}",
  // which is not found in the source. The unclosed and the empty document already fail to parse.
  const char* const documents[] = {
      "<svg><text>no style</text></svg>",
      "<svg><style>a &gt; b {}</style></svg>",
      "<svg><style><![CDATA[a{}]]></style></svg>",
      "<svg><style>a{}</style>",  // not well-formed: the browser refuses it in its own words
      "",
  };
  for (const char* document : documents) {
    const SplitDocument split = split_style(document);
    EXPECT_EQ(split.style, "") << document;
    EXPECT_EQ(split.body, document) << document;
  }
}

// The groups as splitting every document in full makes them: what grouping must give, however
// it gets there.
std::vector<StyleGroup> grouped_in_full(const std::vector<std::string>& documents,
                                        std::vector<std::size_t>& not_utf8) {
  std::vector<StyleGroup> groups;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    if (!utf8::is_valid(documents[i])) {
      not_utf8.push_back(i);
      continue;
    }
    SplitDocument split = split_style(documents[i]);
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&split](const StyleGroup& g) { return g.style == split.style; });
    if (group == groups.end()) {
      group = groups.insert(groups.end(), StyleGroup{split.style, {}});
    }
    group->members.push_back(StyledMember{i, std::move(split.body)});
  }
  return groups;
}

// The groups as group_by_style gave them against those of splitting each document in full.
void expect_same_groups(const std::vector<StyleGroup>& groups,
                        const std::vector<StyleGroup>& expected, const std::string& context) {
  ASSERT_EQ(groups.size(), expected.size()) << context;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    EXPECT_EQ(groups[g].style, expected[g].style) << context;
    ASSERT_EQ(groups[g].members.size(), expected[g].members.size()) << context;
    for (std::size_t m = 0; m < groups[g].members.size(); ++m) {
      EXPECT_EQ(groups[g].members[m].index, expected[g].members[m].index) << context;
      EXPECT_EQ(groups[g].members[m].body, expected[g].members[m].body) << context;
    }
  }
}

// Each document follows one that declares a style (mostly "a{}"), so that it is first matched
// against that style's bytes: near misses must split as they would alone.
TEST(GroupByStyle, GroupsAsSplittingEachDocumentInFullDoes) {
  const std::string first = "<svg><style>a{}</style><text>1</text></svg>";
  const std::string followers[] = {
      "<svg><style>a{}</style><text>same</text></svg>",
      "<svg><style>a{}b{}</style></svg>",                        // the style goes on
      "<svg><style>a{}</style><g><style>b{}</style></g></svg>",  // a second style element
      "<svg><style/>a{}<text>x</text></svg>",                    // the text is not the style's
      "<svg><styles>a{}</styles></svg>",                         // another element
      "<svg><!--<style>a{}</style>--><style>c{}</style></svg>",  // in a comment
      "<svg><style a=\">\">a{}</style></svg>",                   // '>' in an attribute
      "<svg><style>a{}<![CDATA[b]]></style></svg>",              // more than text
      "<svg><style>a{}</style><text>unclosed</svg>",             // not well-formed
      "<svg><style>a{}</style><text>\xC3</text></svg>",          // not UTF-8
      "<svg><style>a{}</style><text>&lt;</text></svg>",          // an entity after the style
      "<svg><style type=\"text/css\">a{}</style></svg>",         // quoted attribute: in full
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& follower : followers) {
    pairs.emplace_back(first, follower);
  }
  // A style that starts as a quoted attribute value ends: the tag's first '>' is not its end.
  pairs.emplace_back("<svg><style>\">a{}</style></svg>",
                     "<svg><style a=\">\">a{}\"></style></svg>");
  for (const auto& [leader, follower] : pairs) {
    const std::vector<Document> documents{leader, follower};
    std::vector<std::size_t> not_utf8;
    const std::vector<StyleGroup> groups = group_by_style(documents, false, not_utf8);
    std::vector<std::size_t> expected_not_utf8;
    const std::vector<StyleGroup> expected =
        grouped_in_full(whole_texts(documents), expected_not_utf8);
    EXPECT_EQ(not_utf8, expected_not_utf8) << follower;
    expect_same_groups(groups, expected, follower);
    // The follower alone, in a batch of its own after the leader's, matched against the style
    // the leader declared.
    const std::vector<Document> alone{follower};
    std::vector<std::size_t> alone_not_utf8;
    const std::vector<StyleGroup> after =
        group_by_style(alone, false, alone_not_utf8, split_style(leader).style);
    std::vector<std::size_t> expected_alone_not_utf8;
    const std::vector<StyleGroup> expected_after =
        grouped_in_full(whole_texts(alone), expected_alone_not_utf8);
    EXPECT_EQ(alone_not_utf8, expected_alone_not_utf8) << follower;
    expect_same_groups(after, expected_after, follower);
  }
}

// Documents that share a head are matched by it once its style was found there, and must still
// group as their whole texts do: whatever follows the head, and a head that holds only part of
// its style.
TEST(GroupByStyle, DocumentsSharingAHeadGroupAsTheirWholeTextsDo) {
  const auto head = std::make_shared<const std::string>("<svg><style>a{}</style>");
  const auto cut = std::make_shared<const std::string>("<svg><style>a{");
  const auto other = std::make_shared<const std::string>("<svg><style>c{}</style>");
  const std::vector<Document> documents{
      {head, "<text>1</text></svg>"},
      {head, "<text>2</text></svg>"},
      {head, "<g><style>b{}</style></g></svg>"},  // a second style element after the head
      {head, "<text>3</text></svg>"},
      {head, "<text>unclosed</svg>"},          // not well-formed
      {head, "<text>\xC3</text></svg>"},       // not UTF-8
      {cut, "}</style><text>4</text></svg>"},  // the style goes on after the head
      {cut, "}</style><text>5</text></svg>"},
      {head, "<text>6</text></svg>"},
      {other, "<text>7</text></svg>"},  // another head, another style
      {head, "<text>8</text></svg>"},
  };
  std::vector<std::size_t> not_utf8;
  const std::vector<StyleGroup> groups = group_by_style(documents, false, not_utf8);
  std::vector<std::size_t> expected_not_utf8;
  const std::vector<StyleGroup> expected =
      grouped_in_full(whole_texts(documents), expected_not_utf8);
  EXPECT_EQ(not_utf8, expected_not_utf8);
  expect_same_groups(groups, expected, "shared heads");
}

// What the page batch refuses before anything reaches the browser.
TEST(PageText, AcceptsUtf8AndRejectsEverythingElse) {
  EXPECT_TRUE(utf8::is_valid(""));
  EXPECT_TRUE(utf8::is_valid("plain ASCII"));
  EXPECT_TRUE(utf8::is_valid("\xC2\xB1 \xE2\x8C\x80 \xF0\x9F\x98\x80"));  // ± ⌀ 😀
  // Worked out, both overlong forms would decode to 0x2F, a plain "/", the surrogate to U+D800,
  // and the one past the end to U+110000.
  const char* const bad[] = {
      "\x80",              // a continuation byte first
      "\xC0\xAF",          // overlong
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xE2\x8C",          // cut short
      "\xC2 ",             // a lead byte without its continuation
  };
  for (const char* text : bad) {
    EXPECT_FALSE(utf8::is_valid(text)) << text;
  }
}

}  // namespace
}  // namespace text_export_spike::browser
