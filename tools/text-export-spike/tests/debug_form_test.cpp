/*
 * Pins down the quoted form of strings and float lists character by character. The string tests
 * run tables of input and expected text, first for valid UTF-8 and then for broken bytes. The
 * later tests cover the float list, the appending variants and the nesting of one quoted form
 * inside another.
 */
#include <text_export_spike/debug_form.hpp>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <text_export_spike/row.hpp>
#include <text_export_spike/svg_export.hpp>

namespace text_export_spike {
namespace {

using namespace std::string_view_literals;

// Views rather than C strings, so that a text can hold a NUL; such a literal needs the sv suffix,
// or its length would end at the NUL.
struct StringCase {
  std::string_view name;
  std::string_view text;
  std::string_view expected;
};

TEST(DebugString, Escapes) {
  const StringCase cases[] = {
      {"empty", "", R"("")"},
      {"plain ASCII", "acceler 1,234.56", R"("acceler 1,234.56")"},
      {"short escapes", "\0\t\n\r"sv, R"("\0\t\n\r")"},
      {"quote and backslash escaped, apostrophe not", R"(say "hi" \ it's)",
       R"("say \"hi\" \\ it's")"},
      {"other controls", "\x01\x1b\x7f\u0085", R"("\u{1}\u{1b}\u{7f}\u{85}")"},
      {"space separators other than the space", "a b\u00A0c\u3000", R"("a b\u{a0}c\u{3000}")"},
      {"format characters", "\u00AD\u200B\uFEFF", R"("\u{ad}\u{200b}\u{feff}")"},
      {"line and paragraph separators", "\u2028\u2029", R"("\u{2028}\u{2029}")"},
      {"private use", "\uE000\U000F0000", R"("\u{e000}\u{f0000}")"},
      {"unassigned", "\u0378\U0010FFFF", R"("\u{378}\u{10ffff}")"},
      {"combining mark after a letter", "e\u0301", R"("e\u{301}")"},
      // U+09BE is a spacing mark with Grapheme_Extend; U+0903 is a spacing mark without it.
      {"Grapheme_Extend decides, not the mark category", "\u0995\u09BE\u0915\u0903",
       "\"\u0995\\u{9be}\u0915\u0903\""},
      {"variation selector", "\u2764\uFE0F", "\"\u2764\\u{fe0f}\""},
      {"printable non-ASCII unchanged", "\u00E9 \u00B5F 47 k\u03A9 \u2192 \U0001F600 \uFFFD",
       "\"\u00E9 \u00B5F 47 k\u03A9 \u2192 \U0001F600 \uFFFD\""},
  };
  for (const auto& [name, text, expected] : cases) {
    EXPECT_EQ(debug_string(text), expected) << name;
  }
}

// Row texts are always valid UTF-8, but nothing stops a caller from passing other bytes: each
// ill-formed sequence (maximal subpart) becomes one escaped U+FFFD and the rest is kept.
TEST(DebugString, IllFormedUtf8BecomesEscapedReplacementCharacters) {
  // How many replacements appear depends on how far a sequence could still have been valid. E2 82
  // is a proper beginning and becomes one; C0 can begin nothing, so C0 AF becomes two; A0 may not
  // follow ED, nor 90 follow F4, so there each byte stands alone.
  const StringCase cases[] = {
      {"stray continuation byte", "a\x80z", R"("a\u{fffd}z")"},
      {"byte that never occurs", "\xFF", R"("\u{fffd}")"},
      {"truncated sequence at the end", "caf\xC3", R"("caf\u{fffd}")"},
      {"truncated three-byte sequence", "a\xE2\x82z", R"("a\u{fffd}z")"},
      {"overlong encoding", "\xC0\xAF", R"("\u{fffd}\u{fffd}")"},
      {"encoded surrogate", "\xED\xA0\x80", R"("\u{fffd}\u{fffd}\u{fffd}")"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", R"("\u{fffd}\u{fffd}\u{fffd}\u{fffd}")"},
  };
  for (const auto& [name, text, expected] : cases) {
    EXPECT_EQ(debug_string(text), expected) << name;
  }
}

TEST(DebugFloatList, Forms) {
  constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
  constexpr float INFINITE = std::numeric_limits<float>::infinity();
  EXPECT_EQ(debug_float_list({}), "[]");
  EXPECT_EQ(debug_float_list(std::vector<float>{2.0F}), "[2.0]");
  // Whole numbers keep a ".0", and negative zero keeps its sign.
  EXPECT_EQ(debug_float_list(std::vector<float>{0.0F, 8.25F, 15.5F, -0.0F}),
            "[0.0, 8.25, 15.5, -0.0]");
  // Very small and very large values switch to an exponent, and then a whole mantissa has no ".0".
  EXPECT_EQ(debug_float_list(std::vector<float>{5e-5F, 2e16F, NOT_A_NUMBER, -INFINITE}),
            "[5e-5, 2e16, NaN, -inf]");
}

// The append functions add to the end of the string, so a caller can build one line from several
// parts.
TEST(DebugForms, AppendKeepsWhatIsThere) {
  std::string out = "(";
  append_debug_string(out, "a\"b");
  out += ", ";
  append_debug_float_list(out, std::vector<float>{1.0F});
  EXPECT_EQ(out, R"(("a\"b", [1.0])");
}

// The forms put together the way the worst-row line is: the description holds a quoted row
// text and an element, and the whole description is quoted again.
TEST(DebugForms, DescriptionIsEscapedTwice) {
  // One x for each of the seven letters. The element below shows only the width, as textLength,
  // because text_element is called with false; the positions appear through the float list.
  const Row row{
      .text = "acceler", .xs = {0.0F, 8.25F, 15.5F, 22.75F, 30.5F, 37.75F, 42.5F}, .width = 49.0F};
  const std::string description = debug_string(row.text) + " xs " + debug_float_list(row.xs) +
                                  " :: " + text_element(row, false, 10.0F, 20.0F, 16.0F);
  EXPECT_EQ(
      debug_string(description),
      R"("\"acceler\" xs [0.0, 8.25, 15.5, 22.75, 30.5, 37.75, 42.5] :: <text x=\"10\" y=\"20\" font-size=\"16\" textLength=\"49\" lengthAdjust=\"spacing\" xml:space=\"preserve\">acceler</text>")");
  // The first pass turns the quote into \" and the backslash into \\. The second escapes each of
  // those characters again, giving \\\" and \\\\, and also the outer quotes of the first pass.
  EXPECT_EQ(debug_string(debug_string(R"(a"b\c)")), R"("\"a\\\"b\\\\c\"")");
}

}  // namespace
}  // namespace text_export_spike
