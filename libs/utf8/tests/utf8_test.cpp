/*
 * Checks the UTF-8 functions at the edges of each sequence length, on each kind of ill-formed
 * input and over every scalar value. The parameterized table walks its bytes with next through a
 * local helper and compares the outcome with is_valid. The library's own decode_all has a separate
 * table at the end. The expectations share one rule: a byte that belongs to no well-formed
 * sequence yields one U+FFFD, and decoding resumes at the byte after it.
 */
#include <utf8/utf8.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace {

// Every step of a decoder over the whole text, as the layout engines and the SVG reader take it.
std::u32string decode_all(std::string_view text) {
  std::u32string out;
  std::size_t position = 0;
  while (position < text.size()) {
    out.push_back(utf8::next(text, position));
  }
  // The position must land exactly on the end. A larger value would mean that a step had taken
  // more bytes than the text holds.
  EXPECT_EQ(position, text.size());
  return out;
}

// One row of the table below. The views carry their own lengths, so a row with a NUL inside has to
// pass its length, as a bare literal would stop at the NUL.
struct SequenceCase {
  const char* name;
  std::string_view bytes;
  std::u32string_view decoded;
  bool valid;
};

class Sequences : public testing::TestWithParam<SequenceCase> {};

TEST_P(Sequences, DecodeAndValidate) {
  const SequenceCase& c = GetParam();
  EXPECT_EQ(decode_all(c.bytes), c.decoded);
  EXPECT_EQ(utf8::is_valid(c.bytes), c.valid);
}

// The ill-formed rows follow from retrying at the next byte. For E2 82 followed by z, the lead
// needs two continuation bytes and meets z, so E2 gives one U+FFFD; 82 cannot start a sequence and
// gives a second; z then decodes as itself.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Sequences,
    testing::Values(
        SequenceCase{"empty", "", U"", true}, SequenceCase{"ascii", "az\x7F", U"az\x7F", true},
        SequenceCase{"nul", std::string_view("a\0b", 3), std::u32string_view(U"a\0b", 3), true},
        SequenceCase{"two bytes, first", "\xC2\x80", U"\u0080", true},
        SequenceCase{"two bytes, last", "\xDF\xBF", U"\u07FF", true},
        SequenceCase{"three bytes, first", "\xE0\xA0\x80", U"\u0800", true},
        SequenceCase{"below the surrogates", "\xED\x9F\xBF", U"\uD7FF", true},
        SequenceCase{"above the surrogates", "\xEE\x80\x80", U"\uE000", true},
        SequenceCase{"replacement", "\xEF\xBF\xBD", U"\uFFFD", true},
        SequenceCase{"three bytes, last", "\xEF\xBF\xBF", U"\uFFFF", true},
        SequenceCase{"four bytes, first", "\xF0\x90\x80\x80", U"\U00010000", true},
        SequenceCase{"largest scalar", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", true},
        SequenceCase{"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", U"a\u00E9\u20AC\U0001F600z",
                     true},
        // Each ill-formed byte is one U+FFFD; decoding goes on at the next byte.
        SequenceCase{"overlong two bytes (C0)", "\xC0\x80", U"\uFFFD\uFFFD", false},
        SequenceCase{"overlong two bytes (C1)", "\xC1\xBF", U"\uFFFD\uFFFD", false},
        SequenceCase{"overlong three bytes", "\xE0\x9F\xBF", U"\uFFFD\uFFFD\uFFFD", false},
        SequenceCase{"overlong four bytes", "\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        SequenceCase{"first surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},
        SequenceCase{"last surrogate", "\xED\xBF\xBF", U"\uFFFD\uFFFD\uFFFD", false},
        SequenceCase{"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        SequenceCase{"lead F5", "\xF5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        SequenceCase{"lead FF", "\xFF", U"\uFFFD", false},
        SequenceCase{"lone continuation", "a\x80z", U"a\uFFFDz", false},
        SequenceCase{"truncated two bytes", "\xC3", U"\uFFFD", false},
        SequenceCase{"truncated three bytes", "\xE2\x82", U"\uFFFD\uFFFD", false},
        SequenceCase{"truncated four bytes", "\xF0\x9F\x98", U"\uFFFD\uFFFD\uFFFD", false},
        SequenceCase{"truncated before ascii", "\xE2\x82z", U"\uFFFD\uFFFDz", false},
        SequenceCase{"bad third byte", "\xE2\x82\x41", U"\uFFFD\uFFFDA", false},
        SequenceCase{"bad fourth byte", "\xF0\x9F\x98\xC3\xA9", U"\uFFFD\uFFFD\uFFFD\u00E9",
                     false}),
    [](const testing::TestParamInfo<SequenceCase>& case_info) {
      // GoogleTest accepts only letters, digits and underscores here and needs each name to be
      // unique, so two rows must not differ in punctuation alone. "two bytes, first" becomes
      // "two_bytes__first".
      std::string name;
      for (const char c : std::string_view(case_info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
      }
      return name;
    });

TEST(Utf8, ValidPrefixLengthIsTheOffsetOfTheFirstFault) {
  // The longer rows exercise the eight-byte steps. Sixteen ASCII bytes pass as two words before
  // the cut-off sequence is found at 16. In the last row the first word passes, the second has
  // high bits set, and F0 followed by 80 is refused at 8. Its literal is split because \x80 would
  // otherwise swallow the hexadecimal letters after it.
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"", 0},
      {"plain", 5},
      {"\xC3\xA9t\xC3\xA9", 5},
      {"ab\xFF", 2},
      {"\xC3\x28", 0},
      {"\xC3\xA9\xED\xA0\x80", 2},       // an encoded surrogate after a well-formed sequence
      {"abcdefghijklmnop\xE2\x82", 16},  // cut off by the end, after whole ASCII words
      {"abcdefgh\xF0\x80\x80\x80"
       "abcdefgh",
       8},
  };
  for (const auto& [bytes, length] : cases) {
    EXPECT_EQ(utf8::valid_prefix_length(bytes), length) << bytes;
    EXPECT_EQ(utf8::is_valid(bytes), length == bytes.size()) << bytes;
  }
}

TEST(Utf8, DecodeNeverReadsPastTheEnd) {
  // A lead byte that promises more than is there: the bytes after `end` must not be read.
  const std::string_view text = "\xF0\x9F\x98\x80";
  // Starts at 1 because decode needs at least one byte before its end. Sizes 1 to 3 all fall short
  // of the four bytes that F0 announces.
  for (std::size_t size = 1; size < text.size(); ++size) {
    const utf8::Decoded one = utf8::decode(text.data(), text.data() + size);
    EXPECT_EQ(one.length, 0U) << size;
    EXPECT_EQ(one.value, 0U) << size;
  }
  EXPECT_EQ(utf8::decode(text.data(), text.data() + text.size()).length, 4U);
}

TEST(Utf8, EveryScalarValueRoundTrips) {
  for (char32_t c = 0; c <= utf8::MAX_SCALAR; ++c) {
    // Surrogates are skipped because encode would write them as U+FFFD, which could not decode
    // back to the same value.
    if (!utf8::is_scalar_value(c)) {
      continue;
    }
    char bytes[utf8::MAX_SEQUENCE_LENGTH] = {};
    const std::size_t length = utf8::encode(c, bytes);
    const std::size_t expected = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // ASSERT ends the test at the first mismatch; EXPECT could print a message for each of more
    // than a million values.
    ASSERT_EQ(length, expected) << std::hex << unsigned{c};
    const utf8::Decoded back = utf8::decode(bytes, bytes + length);
    ASSERT_EQ(back.length, length) << std::hex << unsigned{c};
    ASSERT_EQ(back.value, c) << std::hex << unsigned{c};
  }
}

TEST(Utf8, ScalarValuesAndTheirBounds) {
  struct Case {
    char32_t c;
    bool scalar;
  };
  // Takes both sides of every bound: 0xD7FF and 0xE000 enclose the surrogates, and MAX_SCALAR + 1
  // is the first value too large.
  for (const Case& c :
       {Case{0, true}, Case{0xD7FF, true}, Case{utf8::FIRST_SURROGATE, false},
        Case{utf8::LAST_SURROGATE, false}, Case{0xE000, true}, Case{utf8::MAX_SCALAR, true},
        Case{utf8::MAX_SCALAR + 1, false}, Case{0xFFFFFFFF, false}}) {
    EXPECT_EQ(utf8::is_scalar_value(c.c), c.scalar) << std::hex << unsigned{c.c};
  }
}

TEST(Utf8, WhatIsNoScalarValueIsWrittenAsTheReplacement) {
  for (const char32_t c : {utf8::FIRST_SURROGATE, utf8::LAST_SURROGATE,
                           char32_t{utf8::MAX_SCALAR + 1}, char32_t{0xFFFFFFFF}}) {
    // The string starts non-empty to show that append adds to what is there and does not overwrite
    // it.
    std::string out = "x";
    utf8::append(out, c);
    EXPECT_EQ(out, "x\xEF\xBF\xBD") << std::hex << unsigned{c};
  }
}

TEST(Utf8, AppendWritesWhatEncodeWrites) {
  std::string out;
  // One character of each encoded length, 1 to 4 bytes, so the result is ten bytes long.
  for (const char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) {
    utf8::append(out, c);
  }
  EXPECT_EQ(out, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Utf8, CountCharactersCountsTheBytesThatStartThem) {
  struct Case {
    std::string_view text;
    std::size_t count;
  };
  // The ill-formed rows pin down that only 10xxxxxx bytes are left out: two lone continuation
  // bytes count 0, a lead without its continuation counts 1, and FF FE counts 2.
  for (const Case& c :
       {Case{"", 0}, Case{"abc", 3}, Case{"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 4},
        Case{"\x80\x80", 0}, Case{"\xC3", 1}, Case{"\xFF\xFE", 2}}) {
    EXPECT_EQ(utf8::count_characters(c.text), c.count) << c.text;
  }
}

TEST(Utf8, DecodesScalarValuesAndReplacesEveryIllFormedByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string chars;
  };
  const std::vector<Case> cases{
      {"empty", "", U""},
      {"ascii", "az", U"az"},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"overlong", "\xC0\x80", U"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"truncated", "\xE2\x82", U"\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"stray continuation", "a\x80z", U"a\uFFFDz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = utf8::decode_all(c.bytes);
    // The library returns a vector, so its values are copied into a string type that compares with
    // the expected text.
    EXPECT_EQ(std::u32string(decoded.begin(), decoded.end()), c.chars);
  }
}

}  // namespace
