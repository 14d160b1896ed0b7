/*
 * Checks what happens to a document's text before it reaches the browser. split_style must either
 * move the style text out and leave the rest byte for byte, or hand the whole document back with
 * an empty style. The last test fixes which byte sequences count as UTF-8.
 */
#include "shared_style.hpp"

#include <gtest/gtest.h>

#include <string>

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
