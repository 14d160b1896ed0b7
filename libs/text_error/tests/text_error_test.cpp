#include <text_error/text_error.hpp>

#include <gtest/gtest.h>

#include <string_view>

namespace {

using text_error::Column;

struct LocateCase {
  std::string_view text;
  std::size_t offset;
  Column column;
  std::size_t line;
  std::size_t column_number;
};

TEST(TextError, LocateCountsLinesAndColumnsInTheirUnit) {
  const LocateCase cases[] = {
      {"", 0, Column::BytesBefore, 1, 0},
      {"", 0, Column::CharacterAt, 1, 1},
      {"abc", 2, Column::BytesBefore, 1, 2},
      {"abc", 2, Column::CharacterAt, 1, 3},
      {"ab\n", 3, Column::BytesBefore, 2, 0},
      {"ab\n", 3, Column::CharacterAt, 2, 1},
      // The line feed itself still belongs to its line.
      {"ab\ncd", 2, Column::BytesBefore, 1, 2},
      {"ab\ncd", 2, Column::CharacterAt, 1, 3},
      // A carriage return is a byte of its line like any other.
      {"ab\ncd\r\nef", 9, Column::BytesBefore, 3, 2},
      {"ab\ncd\r\nef", 6, Column::CharacterAt, 2, 4},
      // Bytes against characters: "é" is two bytes, "😀" four.
      {"\xC3\xA9\xF0\x9F\x98\x80x", 6, Column::BytesBefore, 1, 6},
      {"\xC3\xA9\xF0\x9F\x98\x80x", 6, Column::CharacterAt, 1, 3},
      {"a\n\xC3\xA9\nb\xC3\xA9z", 8, Column::CharacterAt, 3, 3},
      // An offset past the end counts as the end.
      {"a\nbc", 99, Column::BytesBefore, 2, 2},
      {"a\nbc", 99, Column::CharacterAt, 2, 3},
  };
  for (const LocateCase& c : cases) {
    const text_error::Position position = text_error::locate(c.text, c.offset, c.column);
    EXPECT_EQ(position.line, c.line) << c.text << " @" << c.offset;
    EXPECT_EQ(position.column, c.column_number) << c.text << " @" << c.offset;
  }
}

TEST(TextError, DescribeAddsThePlaceWhenThereIsOne) {
  EXPECT_EQ(text_error::describe("ab\ncd", {"bad", 4}, Column::BytesBefore),
            "bad at line 2 column 1");
  EXPECT_EQ(text_error::describe("ab\ncd", {"bad", 4}, Column::CharacterAt),
            "bad at line 2 column 2");
  EXPECT_EQ(text_error::describe("ab\ncd", {"no place", std::nullopt}, Column::BytesBefore),
            "no place");
}

}  // namespace
