// The reader against a table of (what is read, document, expected result or exact refusal).
#include <json_reader/decode.hpp>
#include <json_reader/messages.hpp>
#include <json_reader/reader.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

// How far into a string the special bytes below are placed: past the edges of two of the widest
// chunks (32 bytes) that the string scan reads at a time.
constexpr std::size_t string_placements = 72;

std::string show(float value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}
std::string show(std::uint8_t value) {
  return std::to_string(value);
}
std::string show(const std::string& value) {
  return "<" + value + ">";
}
template <class Sequence>
std::string show_all(const Sequence& values) {
  std::string out = "[";
  for (const auto& value : values) {
    out += (out.size() > 1 ? ", " : "") + show(value);
  }
  return out + "]";
}
std::string show(const std::vector<float>& values) {
  return show_all(values);
}
std::string show(const std::vector<std::uint8_t>& values) {
  return show_all(values);
}
std::string show(const std::array<float, 2>& values) {
  return show_all(values);
}

// Reads a whole document as T: its dump, or the refusal with line and column.
template <class T>
std::string read_as(std::string_view document) {
  json_reader::Reader reader(document);
  T value{};
  if (!json_reader::read_document(reader, value)) {
    return reader.error_message();
  }
  return show(value);
}

std::string skip(std::string_view document) {
  json_reader::Reader reader(document);
  if (!reader.skip_value() || !reader.expect_end()) {
    return reader.error_message();
  }
  return "ok";
}

const std::map<std::string, std::function<std::string(std::string_view)>>& readers() {
  static const std::map<std::string, std::function<std::string(std::string_view)>> table{
      {"f32", read_as<float>},
      {"u8", read_as<std::uint8_t>},
      {"string", read_as<std::string>},
      {"f32 list", read_as<std::vector<float>>},
      {"f32 pair", read_as<std::array<float, 2>>},
      {"skip", skip},
  };
  return table;
}

struct Case {
  std::string_view reads;
  std::string_view document;
  std::string_view expected;
};

const Case cases[] = {
    // Numbers as 32-bit floats.
    {"f32", "14", "14"},
    {"f32", " 14.0 ", "14"},
    {"f32", "-0.0", "-0"},
    {"f32", "-0", "-0"},
    {"f32", "0", "0"},
    {"f32", "16777217", "16777216"},
    {"f32", "0.1", "0.1"},
    {"f32", "1E2", "100"},
    {"f32", "1e+2", "100"},
    {"f32", "2.5e-1", "0.25"},
    {"f32", "1e39", "inf"},
    {"f32", "-1e39", "-inf"},
    {"f32", "1e-400", "0"},
    {"f32", "-1e-400", "-0"},
    {"f32", "0.000000000000000000000000000000000000000000000000001e-300", "0"},
    {"f32", "18446744073709551615", "1.8446744e+19"},
    {"f32", "-9223372036854775808", "-9.223372e+18"},
    {"f32", "123456789012345678901234567890", "1.2345679e+29"},
    {"f32", "1e400", "number out of range at line 1 column 5"},
    {"f32", "-1e400", "number out of range at line 1 column 6"},
    {"f32", "", "EOF while parsing a value at line 1 column 0"},
    {"f32", "  ", "EOF while parsing a value at line 1 column 2"},
    {"f32", "-", "EOF while parsing a value at line 1 column 1"},
    {"f32", "-x", "invalid number at line 1 column 2"},
    {"f32", "01", "invalid number at line 1 column 2"},
    {"f32", "1.", "EOF while parsing a value at line 1 column 2"},
    {"f32", "1.x", "invalid number at line 1 column 3"},
    {"f32", "1.e5", "invalid number at line 1 column 3"},
    {"f32", "1e", "EOF while parsing a value at line 1 column 2"},
    {"f32", "1e+", "EOF while parsing a value at line 1 column 3"},
    {"f32", "1ex", "invalid number at line 1 column 3"},
    {"f32", "+1", "expected value at line 1 column 1"},
    {"f32", ".5", "expected value at line 1 column 1"},
    {"f32", "1 x", "trailing characters at line 1 column 3"},
    {"f32", "1\n\n  x", "trailing characters at line 3 column 3"},
    {"f32", "true", "invalid type: boolean `true`, expected f32 at line 1 column 4"},
    {"f32", "false", "invalid type: boolean `false`, expected f32 at line 1 column 5"},
    {"f32", "null", "invalid type: null, expected f32 at line 1 column 4"},
    {"f32", "\"7\"", "invalid type: string \"7\", expected f32 at line 1 column 3"},
    {"f32", "[7]", "invalid type: sequence, expected f32 at line 1 column 1"},
    {"f32", "{}", "invalid type: map, expected f32 at line 1 column 1"},
    {"f32", "nul", "EOF while parsing a value at line 1 column 3"},
    {"f32", "nulL", "expected ident at line 1 column 4"},
    {"f32", "tru", "EOF while parsing a value at line 1 column 3"},
    {"f32", "fals!", "expected ident at line 1 column 5"},
    {"f32", "}", "expected value at line 1 column 1"},

    // Colour channels: integers from 0 to 255.
    {"u8", "0", "0"},
    {"u8", "255", "255"},
    // Followed by white space, small integers take a shorter path, which must decline the same
    // numbers.
    {"u8", "7    ", "7"},
    {"u8", " 42\n ", "42"},
    {"u8", "255 ", "255"},
    {"u8", "256 ", "invalid value: integer `256`, expected u8 at line 1 column 3"},
    {"u8", "1000 ", "invalid value: integer `1000`, expected u8 at line 1 column 4"},
    {"u8", "2.5 ", "invalid type: floating point `2.5`, expected u8 at line 1 column 3"},
    {"u8", "12e1 ", "invalid type: floating point `120.0`, expected u8 at line 1 column 4"},
    {"u8", "12E1 ", "invalid type: floating point `120.0`, expected u8 at line 1 column 4"},
    {"u8", "07  ", "invalid number at line 1 column 2"},
    {"u8", "0  x", "trailing characters at line 1 column 4"},
    {"u8", "256", "invalid value: integer `256`, expected u8 at line 1 column 3"},
    {"u8", "-1", "invalid value: integer `-1`, expected u8 at line 1 column 2"},
    {"u8", "-9223372036854775808",
     "invalid value: integer `-9223372036854775808`, expected u8 at line 1 column 20"},
    {"u8", "255.0", "invalid type: floating point `255.0`, expected u8 at line 1 column 5"},
    {"u8", "-0", "invalid type: floating point `-0.0`, expected u8 at line 1 column 2"},
    {"u8", "1e2", "invalid type: floating point `100.0`, expected u8 at line 1 column 3"},
    {"u8", "0.5", "invalid type: floating point `0.5`, expected u8 at line 1 column 3"},
    {"u8", "18446744073709551616",
     "invalid type: floating point `1.8446744073709552e19`, expected u8 at line 1 column 20"},
    {"u8", "-9223372036854775809",
     "invalid type: floating point `-9.223372036854776e18`, expected u8 at line 1 column 20"},
    {"u8", "1e39", "invalid type: floating point `1e39`, expected u8 at line 1 column 4"},
    {"u8", "1.5e-7", "invalid type: floating point `1.5e-7`, expected u8 at line 1 column 6"},
    {"u8", "\"a\\n\\\"b\\\\\"",
     "invalid type: string \"a\\n\\\"b\\\\\", expected u8 at line 1 column 10"},
    {"u8", "\"\\u0001\\u007f\\u0000\"",
     "invalid type: string \"\\u{1}\\u{7f}\\0\", expected u8 at line 1 column 20"},
    {"u8", "\"\xc2\x85\xc3\xa9\"",
     "invalid type: string \"\\u{85}\xc3\xa9\", expected u8 at line 1 column 6"},
    // Quoted as the tool's debug lines quote it: a soft hyphen (a format character) escaped too.
    {"f32", R"("1\"4\\\u00ad\n\u0007'")",
     R"(invalid type: string "1\"4\\\u{ad}\n\u{7}'", expected f32 at line 1 column 23)"},

    // Strings and their escapes.
    {"string", "\"office affinity\"", "<office affinity>"},
    {"string", "\"\"", "<>"},
    {"string", R"("a\"b\\c\/d\be\ff\ng\rh\ti")", "<a\"b\\c/d\be\ff\ng\rh\ti>"},
    {"string", R"("\u00e9\u20AC\ud83d\ude00")", "<\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80>"},
    {"string", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", "<caf\xc3\xa9 \xf0\x9f\x98\x80>"},
    {"string", "\"abc", "EOF while parsing a string at line 1 column 4"},
    {"string", "\"abc\\", "EOF while parsing a string at line 1 column 5"},
    {"string", R"("a\x")", "invalid escape at line 1 column 4"},
    {"string", R"("\u12G4")", "invalid escape at line 1 column 6"},
    {"string", "\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
    {"string", "\"a\tb\"",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
    {"string", "\"a\nb\"",
     "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
    {"string", R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
    {"string", R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
    {"string", R"("\ud800")", "lone surrogate in hex escape at line 1 column 8"},
    {"string", R"("\ud800x")", "lone surrogate in hex escape at line 1 column 8"},
    {"string", R"("\ud800\n")", "lone surrogate in hex escape at line 1 column 9"},
    {"string", "\"\\ud800", "EOF while parsing a string at line 1 column 7"},
    {"string", "\"\xff\"", "invalid unicode code point at line 1 column 3"},
    {"string", "\"\xc3\"", "invalid unicode code point at line 1 column 3"},
    {"string", "\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},
    {"string", "\"\xc0\xaf\"", "invalid unicode code point at line 1 column 4"},
    {"string", "\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 6"},
    {"string", "\"\xff\\q\"", "invalid escape at line 1 column 4"},
    {"string", "7", "invalid type: integer `7`, expected a string at line 1 column 1"},

    // Arrays of any length, and of a fixed length.
    {"f32 list", "[]", "[]"},
    {"f32 list", " [ 1 , 2.5 ] ", "[1, 2.5]"},
    {"f32 list", "[1", "EOF while parsing a list at line 1 column 2"},
    {"f32 list", "[1,", "EOF while parsing a value at line 1 column 3"},
    {"f32 list", "[", "EOF while parsing a list at line 1 column 1"},
    {"f32 list", "[1 2]", "expected `,` or `]` at line 1 column 4"},
    {"f32 list", "[1,]", "trailing comma at line 1 column 4"},
    {"f32 list", "[,1]", "expected value at line 1 column 2"},
    {"f32 list", "[1]]", "trailing characters at line 1 column 4"},
    {"f32 list", "{\"a\": 1}", "invalid type: map, expected a sequence at line 1 column 1"},
    {"f32 list", "\"ab\"", "invalid type: string \"ab\", expected a sequence at line 1 column 4"},
    {"f32 pair", "[1, 2]", "[1, 2]"},
    {"f32 pair", "[1]", "invalid length 1, expected an array of length 2 at line 1 column 3"},
    {"f32 pair", "[ ]", "invalid length 0, expected an array of length 2 at line 1 column 3"},
    {"f32 pair", "[1, 2, 3]", "trailing characters at line 1 column 8"},
    {"f32 pair", "[1, 2,]", "trailing comma at line 1 column 7"},
    {"f32 pair", "[1, 2", "EOF while parsing a list at line 1 column 5"},
    {"f32 pair", "7",
     "invalid type: integer `7`, expected an array of length 2 at line 1 column 1"},

    // Skipping checks the syntax of values of every kind.
    {"skip", R"({"a": [1, -2.5e3, "x\u0041\ud800", true, false, null, {}, []], "b": {"c": {}}})",
     "ok"},
    {"skip", "1e400", "ok"},
    {"skip", "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
    {"skip", "{", "EOF while parsing an object at line 1 column 1"},
    {"skip", "[", "EOF while parsing a list at line 1 column 1"},
    {"skip", "[1,", "EOF while parsing a value at line 1 column 3"},
    {"skip", "{\"a\" 1}", "expected `:` at line 1 column 6"},
    {"skip", "{\"a\"", "EOF while parsing an object at line 1 column 4"},
    {"skip", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
    {"skip", "[1 2]", "expected `,` or `]` at line 1 column 4"},
    {"skip", "{1:2}", "key must be a string at line 1 column 2"},
    {"skip", "{\"a\":1,}", "key must be a string at line 1 column 8"},
    {"skip", "[1,]", "expected value at line 1 column 4"},
    {"skip", "[}", "expected value at line 1 column 2"},
    {"skip", "{\"a\":1]", "expected `,` or `}` at line 1 column 7"},
    {"skip", "\"\\q\"", "invalid escape at line 1 column 3"},
    {"skip", "\"\\u00", "EOF while parsing a string at line 1 column 5"},
    {"skip", "\"\x01\"",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
    {"skip", "[tru]", "expected ident at line 1 column 5"},
    {"skip", "[01]", "invalid number at line 1 column 3"},
    {"skip", "[1] [2]", "trailing characters at line 1 column 5"},
    {"skip", "\r\n\t [1]\r\n ", "ok"},
    {"skip", "\f[1]", "expected value at line 1 column 1"},
};

TEST(Reader, ReadsAndRefusesAsTheTableSays) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reads) + " of: " + std::string(c.document));
    EXPECT_EQ(readers().at(std::string(c.reads))(c.document), c.expected);
  }
}

TEST(Reader, SkipsDeepNestingWithoutRecursion) {
  constexpr std::size_t depth = 100'000;
  const std::string balanced = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ(skip(balanced), "ok");
  const std::string objects = [] {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
      text += "{\"a\":";
    }
    return text + "1" + std::string(depth, '}');
  }();
  EXPECT_EQ(skip(objects), "ok");
  const std::string unclosed = std::string(depth, '[');
  EXPECT_EQ(skip(unclosed), "EOF while parsing a list at line 1 column 100000");
}

TEST(Reader, IntegersBeyondADoubleAreOutOfRange) {
  const std::string huge = "1" + std::string(400, '0');
  EXPECT_EQ(read_as<float>(huge), "number out of range at line 1 column 401");
  EXPECT_EQ(read_as<float>("-" + huge + ".5"), "number out of range at line 1 column 404");
  EXPECT_EQ(read_as<float>("0." + std::string(400, '0') + "1e100"), "0");
}

// Every count of digits, in the integer part and after the point, on either side of the 19 that
// the one-pass reader takes, and wherever the number lies, gives the correctly rounded value.
TEST(Reader, NumbersOfEveryLengthReadExactly) {
  const auto digits = [](std::size_t count, char first) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      text += static_cast<char>('0' + (first - '0' + 7 * i) % 10);
    }
    return text;
  };
  for (std::size_t integer = 1; integer <= 24; ++integer) {
    for (std::size_t fraction = 0; fraction <= 24; ++fraction) {
      for (const std::string_view exponent : {"", "e-7"}) {
        std::string text = digits(integer, '9');
        if (fraction > 0) {
          // Appended in two steps: GCC 12 at -O3 sees an impossible overlap (-Wrestrict) in
          // `"." + std::string`.
          text += '.';
          text += digits(fraction, '3');
        }
        text += exponent;
        // An integer that fits 64 bits goes straight to a 32-bit float; anything else through
        // the correctly rounded double.
        const bool whole = fraction == 0 && exponent.empty();
        errno = 0;
        const unsigned long long as_integer = std::strtoull(text.c_str(), nullptr, 10);
        const float expected = whole && errno == 0
                                   ? static_cast<float>(as_integer)
                                   : static_cast<float>(std::strtod(text.c_str(), nullptr));
        SCOPED_TRACE(text);
        EXPECT_EQ(read_as<float>(text), show(expected));
        EXPECT_EQ(read_as<std::vector<float>>("[" + text + "," + text + "]"),
                  show(std::vector<float>{expected, expected}));
      }
    }
  }
}

TEST(Reader, AFailedReaderKeepsItsFirstError) {
  json_reader::Reader reader("[1 2]");
  std::vector<float> values;
  EXPECT_FALSE(json_reader::read(reader, values));
  EXPECT_FALSE(reader.fail("later"));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.error().message, "expected `,` or `]`");
  EXPECT_EQ(reader.error().offset, 4u);
}

TEST(Reader, StringsWithoutEscapesAreViewsIntoTheDocument) {
  const std::string document = R"(["plain", "esc\naped"])";
  json_reader::Reader reader(document);
  ASSERT_EQ(reader.peek(), json_reader::Token::Array);
  reader.begin_array();
  bool present = false;
  ASSERT_TRUE(reader.next_element(true, present));
  std::string_view text;
  ASSERT_TRUE(reader.read_string(text));
  EXPECT_EQ(text, "plain");
  EXPECT_EQ(text.data(), document.data() + 2);
  ASSERT_TRUE(reader.next_element(false, present));
  ASSERT_TRUE(reader.read_string(text));
  EXPECT_EQ(text, "esc\naped");
}

// Long strings are scanned a chunk at a time: every kind of byte that ends a plain run must be
// found, and decoded, wherever it falls across a chunk's edge, and after many escapes.
TEST(Reader, LongStringsDecodeWhereverTheirSpecialBytesFall) {
  struct Piece {
    std::string_view written;
    std::string_view decoded;
  };
  const Piece pieces[] = {
      {"\\n", "\n"},
      {"\\\"", "\""},
      {"\\u00e9", "\xc3\xa9"},
      {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"\xe2\x82\xac\\t", "\xe2\x82\xac\t"},
  };
  for (const Piece& piece : pieces) {
    for (std::size_t before = 0; before < string_placements; ++before) {
      const std::string head(before, 'a');
      const std::string tail(string_placements - before, 'b');
      SCOPED_TRACE(std::string(piece.written) + " after " + std::to_string(before) + " bytes");
      EXPECT_EQ(read_as<std::string>("\"" + head + std::string(piece.written) + tail + "\""),
                show(head + std::string(piece.decoded) + tail));
      // The same piece after an escape that has already switched to copying.
      EXPECT_EQ(read_as<std::string>("\"\\/" + head + std::string(piece.written) + tail + "\""),
                show("/" + head + std::string(piece.decoded) + tail));
    }
  }
  // Many escapes make the copy outgrow its first buffer more than once.
  std::string written = "\"";
  std::string decoded;
  for (int i = 0; i < 2000; ++i) {
    written +=
        "ab\\u00e9\xc2\xb5"
        "cdefghijklmnopq\\n";
    decoded +=
        "ab\xc3\xa9\xc2\xb5"
        "cdefghijklmnopq\n";
  }
  EXPECT_EQ(read_as<std::string>(written + "\""), show(decoded));
}

TEST(Reader, LongStringsAreRefusedWhereTheirFaultsLie) {
  const std::string plain(30, 'a');
  const std::string escaped = "\\n" + plain;
  for (const std::string& head : {plain, escaped}) {
    SCOPED_TRACE(head);
    const auto column = [&](std::size_t extra) { return std::to_string(head.size() + extra); };
    EXPECT_EQ(read_as<std::string>("\"" + head + "\tz\""),
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
              "column " +
                  column(2));
    EXPECT_EQ(read_as<std::string>("\"" + head + "\xffz\""),
              "invalid unicode code point at line 1 column " + column(4));
    EXPECT_EQ(read_as<std::string>("\"" + head + "\\x\""),
              "invalid escape at line 1 column " + column(3));
    EXPECT_EQ(read_as<std::string>("\"" + head + plain),
              "EOF while parsing a string at line 1 column " + column(1 + plain.size()));
  }
}

// The pieces in one string. (Chains that start with a literal, `"x" + std::string`, make GCC 12
// at -O3 warn of an overlap that cannot happen.)
std::string cat(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) {
    out.append(piece);
  }
  return out;
}

// Numbers, small integers and strings are read a word or a chunk at a time only where that many
// bytes follow them; the short documents of the table above are read byte by byte. The same
// documents with room after them must read alike, refusals included, wherever the refusal does not
// depend on the document ending there.
TEST(Reader, ReadsAlikeWithRoomAfterTheValue) {
  const std::string room(40, ' ');
  for (const Case& c : cases) {
    if (c.expected.find("EOF") != std::string_view::npos) {
      continue;
    }
    SCOPED_TRACE(cat({c.reads, " of: ", c.document}));
    EXPECT_EQ(readers().at(std::string(c.reads))(cat({c.document, room})), c.expected);
  }
}

// A number as `read_number` gives it, exactly: its kind and value, the float in hexadecimal.
std::string read_number_exactly(std::string_view document) {
  json_reader::Reader reader(document);
  json_reader::Number number;
  if (reader.peek() != json_reader::Token::Number) {
    return "not a number";
  }
  if (!reader.read_number(number) || !reader.expect_end()) {
    return reader.error_message();
  }
  switch (number.kind) {
    case json_reader::Number::Kind::Unsigned:
      return cat({"unsigned ", std::to_string(number.unsigned_value)});
    case json_reader::Number::Kind::Signed:
      return cat({"signed ", std::to_string(number.signed_value)});
    case json_reader::Number::Kind::Float:
      break;
  }
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, number.float_value, std::chars_format::hex).ptr;
  return cat({"float ", std::string_view(buffer, static_cast<std::size_t>(end - buffer))});
}

// What the C library makes of the same text, in the same form; for a text that it reads whole.
std::string convert_as_the_c_library_does(const std::string& text) {
  const bool integer = text.find_first_of(".eE") == std::string::npos;
  errno = 0;
  if (integer && text[0] != '-') {
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == 0) {
      return cat({"unsigned ", std::to_string(value)});
    }
  } else if (integer && text != "-0") {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == 0) {
      return cat({"signed ", std::to_string(value)});
    }
  }
  const double value = std::strtod(text.c_str(), nullptr);
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex).ptr;
  return cat({"float ", std::string_view(buffer, static_cast<std::size_t>(end - buffer))});
}

// Short numbers, with room after them, are read a word of digits at a time and converted at once;
// without room, by the general reader. Both must give the same kind and the same bits, the
// correctly rounded value that the C library gives, and the same 32-bit float; and refuse a
// malformed number with the same message at the same place.
TEST(Reader, ShortNumbersReadAlikeOnEitherPath) {
  const std::string_view well_formed[] = {"0",
                                          "-0",
                                          "7",
                                          "-7",
                                          "12",
                                          "1234567",
                                          "12345678",
                                          "123456789",
                                          "-1234567",
                                          "0.5",
                                          "-0.5",
                                          "0.0",
                                          "-0.0",
                                          "0e0",
                                          "-0e5",
                                          "0.1234567",
                                          "0.12345678",
                                          "1234567.1234567",
                                          "9999999.9999999",
                                          "-9999999.9999999",
                                          "0.0000001",
                                          "0.00000001",
                                          "1e22",
                                          "1e23",
                                          "1e-22",
                                          "1e-23",
                                          "9999999e22",
                                          "9999999e-22",
                                          "1234567.1234567e22",
                                          "1234567.1234567e-22",
                                          "1234567.1234567e-9",
                                          "0.1234567e-15",
                                          "0.1234567e-16",
                                          "1.5e+21",
                                          "-12E-3",
                                          "1E+2",
                                          "1e-0",
                                          "1.5e0009",
                                          "1.5e00009",
                                          "12e-2",
                                          "123.456e-5",
                                          "0.1e1",
                                          "4.9e-324",
                                          "1e-320",
                                          "2.2250738585072014e-308",
                                          "1.7976931348623157e308",
                                          "3.4028235e38",
                                          "3.4028236e38",
                                          "1.17549435e-38",
                                          "1e-45",
                                          "7.0e-46",
                                          "9007199254740992",
                                          "9007199254740993",
                                          "9007199254740993.0",
                                          "-9223372036854775808",
                                          "-9223372036854775809",
                                          "18446744073709551615",
                                          "18446744073709551616",
                                          "1234567890123456789012345",
                                          "0.3333333333333333333333"};
  // From "12-3" on: a short number followed at once by a byte that may belong to a number.
  const std::string_view malformed[] = {"00",    "01",    "-01", "1.",  "1.e5",    "1e",     "1e+",
                                        "-",     "-x",    "1.x", "--1", "1e400",   "-1e400", "12-3",
                                        "1.5.2", "1e2e3", "3+",  "0-",  "1.5e-2-", "7e"};
  const std::string room(40, ' ');
  const auto expect_alike = [&](std::string_view text) {
    SCOPED_TRACE(text);
    // One byte after the number keeps every refusal away from the end of the document.
    const std::string general = read_number_exactly(std::string(text) + " ");
    EXPECT_EQ(read_number_exactly(std::string(text) + room), general);
    EXPECT_EQ(read_as<float>(std::string(text) + room), read_as<float>(std::string(text) + " "));
    return general;
  };
  for (const std::string_view text : well_formed) {
    EXPECT_EQ(expect_alike(text), convert_as_the_c_library_does(std::string(text))) << text;
  }
  for (const std::string_view text : malformed) {
    EXPECT_NE(expect_alike(text).find(" at line 1 column "), std::string::npos) << text;
  }
}

// Every byte value, at every place among the sixteen, ends a number's bytes alike in the form this
// build uses (SSE2 on x86-64) and in the byte-at-a-time form that targets without SSE2 compile.
TEST(Reader, NumberEndsAreFoundAlikeSixteenBytesAtATimeAndOneByOne) {
  constexpr std::string_view number_bytes = "0123456789.eE+-";
  for (std::size_t place = 0; place < 16; ++place) {
    for (int value = 0; value < 256; ++value) {
      std::array<char, 16> bytes{};
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = number_bytes[i % number_bytes.size()];
      }
      bytes[place] = static_cast<char>(value);
      SCOPED_TRACE(testing::Message() << "byte " << value << " at " << place);
      EXPECT_EQ(json_reader::detail::number_bytes_end(bytes.data()) - bytes.data(),
                json_reader::detail::number_bytes_end_one_by_one(bytes.data()) - bytes.data());
    }
  }
}

// Small integers, such as colour channels, with room after them are read a word at a time.
TEST(Reader, SmallIntegersReadAlikeOnEitherPath) {
  const std::string_view texts[] = {
      "0",  "7",   "42",  "99",  "100", "255",  "256", "999", "1000",  "01",       "00",
      "-1", "1.0", "1e2", "1E2", "2.5", "12e1", "0.5", "-0",  "255.0", "12345678", "123456789"};
  const std::string room(40, ' ');
  for (const std::string_view text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_as<std::uint8_t>(std::string(text) + room),
              read_as<std::uint8_t>(std::string(text) + " "));
    EXPECT_EQ(read_as<std::vector<std::uint8_t>>(cat({"[", text, "]", room})),
              read_as<std::vector<std::uint8_t>>(cat({"[", text, "]"})));
  }
}

// Bytes from 0x80 up are scanned as plain content; two-byte UTF-8 sequences are proven well-formed
// a chunk at a time and everything else is checked once the string has closed. Wherever a
// sequence falls across a chunk's edge, before or after an escape, at the end of the document or
// not, a string must be refused exactly when its UTF-8 is ill-formed, once it has closed.
TEST(Reader, StringsAreRefusedExactlyWhenTheirUtf8IsIllFormed) {
  struct Piece {
    std::string_view written;
    std::string_view decoded;
    bool well_formed;
  };
  const Piece pieces[] = {
      {"\xc2\xb5", "\xc2\xb5", true},
      {"k\xce\xa9\xc3\xa9", "k\xce\xa9\xc3\xa9", true},
      {"\xe2\x82\xac", "\xe2\x82\xac", true},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", true},
      {"\xc2\xb5\\n\xc2\xb5", "\xc2\xb5\n\xc2\xb5", true},
      {"\\u00e9\xc2\xb5", "\xc3\xa9\xc2\xb5", true},
      {"\x80", "\x80", false},
      {"\xbf", "\xbf", false},
      {"\xc2", "\xc2", false},
      {"\xc2z", "\xc2z", false},
      {"\xc2\xb5\xb5", "\xc2\xb5\xb5", false},
      {"\xc2\xc2\xb5", "\xc2\xc2\xb5", false},
      {"\xc0\xaf", "\xc0\xaf", false},
      {"\xc1\xbf", "\xc1\xbf", false},
      {"\xe0\x80\x80", "\xe0\x80\x80", false},
      {"\xed\xa0\x80", "\xed\xa0\x80", false},
      {"\xe2\x82", "\xe2\x82", false},
      {"\xf5\x80\x80\x80", "\xf5\x80\x80\x80", false},
      {"\xff", "\xff", false},
      {"\xc3\\n", "\xc3\n", false},
      {"\\n\xa9", "\n\xa9", false},
      {"\\u00e9\xa9", "\xc3\xa9\xa9", false},
      {"\xc3\\u00a9", "\xc3\xc2\xa9", false},
  };
  for (const Piece& piece : pieces) {
    for (std::size_t before = 0; before < string_placements; ++before) {
      for (const std::string_view opening : {"", "\\/"}) {
        for (const std::string_view after : {"", "                                        "}) {
          const std::string head = std::string(opening) + std::string(before, 'a');
          std::string decoded_head(opening.empty() ? 0 : 1, '/');
          decoded_head.append(before, 'a');
          for (const std::size_t tail : {std::size_t{0}, string_placements - before}) {
            const std::string document =
                cat({"\"", head, piece.written, std::string(tail, 'b'), "\"", after});
            SCOPED_TRACE(document);
            EXPECT_EQ(read_as<std::string>(document),
                      piece.well_formed
                          ? show(decoded_head + std::string(piece.decoded) + std::string(tail, 'b'))
                          : cat({"invalid unicode code point at line 1 column ",
                                 std::to_string(document.size() - after.size())}));
          }
        }
      }
    }
  }
}

// A "\u" escape is decoded inline when it is well-formed and whole; every other one, wherever it
// falls, is refused by the careful path at its exact place.
TEST(Reader, MalformedUnicodeEscapesAreRefusedWhereverTheyFall) {
  struct Piece {
    std::string_view written;
    std::string_view message;
    std::size_t failing_byte;  // how many bytes of the piece, up to the failure
  };
  const Piece pieces[] = {
      {"\\u12G4", "invalid escape", 5},
      {"\\uG234", "invalid escape", 3},
      {"\\udc00", "lone leading surrogate in hex escape", 6},
      {"\\ud800\\u0041", "lone leading surrogate in hex escape", 12},
      {"\\ud800\\udbff", "lone leading surrogate in hex escape", 12},
      {"\\ud800x", "lone surrogate in hex escape", 7},
      {"\\ud800\\n", "lone surrogate in hex escape", 8},
      {"\\ud800\\ud", "invalid escape", 10},
  };
  for (const Piece& piece : pieces) {
    for (std::size_t before = 0; before < string_placements; ++before) {
      for (const std::string_view opening : {"", "\\/"}) {
        const std::string head = std::string(opening) + std::string(before, 'a');
        const std::string document = cat({"\"", head, piece.written, "zz\"", std::string(40, ' ')});
        SCOPED_TRACE(document);
        EXPECT_EQ(read_as<std::string>(document),
                  std::string(piece.message) + " at line 1 column " +
                      std::to_string(1 + head.size() + piece.failing_byte));
      }
    }
  }
}

TEST(FormatFloat, GivesTheShortestRoundTripForm) {
  const std::pair<double, std::string_view> cases_[] = {
      {255.0, "255.0"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {12.34, "12.34"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e39, "1e39"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"},
      {123456.789, "123456.789"},
  };
  for (const auto& [value, text] : cases_) {
    EXPECT_EQ(json_reader::format_float(value), text) << value;
  }
}

TEST(Locate, CountsLinesAndTheBytesOfTheLastOne) {
  EXPECT_EQ(json_reader::format_error("ab\ncd\r\nef", {"m", 9}), "m at line 3 column 2");
  EXPECT_EQ(json_reader::format_error("ab\n", {"m", 3}), "m at line 2 column 0");
  EXPECT_EQ(json_reader::format_error("", {"m", 0}), "m at line 1 column 0");
}

}  // namespace
