/*
 * Pins the exact output of `quoted` with a table of inputs, then checks that `append_quoted` adds
 * to a string without disturbing its contents.
 */
#include <debug_string/debug_string.hpp>

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using namespace std::string_view_literals;

struct Case {
  std::string_view name;
  std::string_view text;
  std::string_view expected;
};

TEST(Quoted, EscapesWhatCannotBeReadAsItStands) {
  const Case cases[] = {
      {"empty", "", R"("")"},
      {"plain text", "acceler 1,234.56 it's", R"("acceler 1,234.56 it's")"},
      // A quote, a backslash, a soft hyphen (Cf), a line feed and a bell: each escaped its own way.
      {"quote, backslash, format character, short escape, control", "1\"4\\\u00AD\n\u0007'",
       R"("1\"4\\\u{ad}\n\u{7}'")"},
      {"NUL, tab, carriage return", "\0\t\r"sv, R"("\0\t\r")"},
      {"C0 and C1 controls and DEL", "\x01\x1b\x7f\u0085", R"("\u{1}\u{1b}\u{7f}\u{85}")"},
      {"separators", "a\u00A0b\u2028", R"("a\u{a0}b\u{2028}")"},
      {"combining mark", "e\u0301", R"("e\u{301}")"},
      {"printable non-ASCII unchanged", "\u00E9 k\u03A9 \U0001F600",
       "\"\u00E9 k\u03A9 \U0001F600\""},
      {"ill-formed UTF-8", "a\x80z\xC3", R"("a\u{fffd}z\u{fffd}")"},
  };
  for (const auto& [name, text, expected] : cases) {
    EXPECT_EQ(debug_string::quoted(text), expected) << name;
  }
}

TEST(Quoted, AppendKeepsWhatIsThere) {
  std::string out = "found ";
  debug_string::append_quoted(out, "a\"b");
  EXPECT_EQ(out, R"(found "a\"b")");
}

}  // namespace
