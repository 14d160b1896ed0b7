// The scan for characters outside XML skips whole blocks of bytes at a time: wherever in a text
// of any length the character is, and whatever allowed characters share its block, the scan
// finds the first one, as a byte-by-byte reading of the text does.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/raw_characters.hpp"

namespace svg_reader {
namespace {

struct Planted {
  const char* what;
  std::string bytes;
  char32_t value;
};

// Allowed bytes that a block scan must look at and pass: controls XML keeps, and the lead byte
// of U+FFFE and U+FFFF before other continuations (U+FF01, U+FFBD).
std::string with_allowed_candidates(std::size_t length) {
  const std::string allowed[] = {"\t", "\n", "\r", "\xEF\xBC\x81", "\xEF\xBE\xBD"};
  std::string text;
  for (std::size_t i = 0; text.size() < length; ++i) {
    text += i % 7 == 3 ? allowed[(i / 7) % 5] : std::string("A");
  }
  text.resize(length, 'A');
  return text;
}

TEST(FirstCharacterOutsideXml, FoundWhereverItStandsInTextsOfEveryLength) {
  const std::vector<Planted> planted{
      {"NUL", std::string(1, '\0'), 0},   {"a control", "\x01", 0x01},
      {"the last control", "\x1F", 0x1F}, {"U+FFFE", "\xEF\xBF\xBE", 0xFFFE},
      {"U+FFFF", "\xEF\xBF\xBF", 0xFFFF},
  };
  // Lengths about the blocks of 16, 32 and 128 bytes and the bytes left over after them.
  for (const std::size_t length : {0, 1, 15, 16, 31, 32, 33, 127, 128, 129, 160, 300}) {
    const std::string plain(length, 'A');
    EXPECT_FALSE(first_character_outside_xml(plain).has_value()) << length;
    const std::string allowed = with_allowed_candidates(length);
    EXPECT_FALSE(first_character_outside_xml(allowed).has_value()) << length;
    for (const Planted& p : planted) {
      for (std::size_t at = 0; at + p.bytes.size() <= length; ++at) {
        for (const std::string& background : {plain, allowed}) {
          std::string text = background;
          text.replace(at, p.bytes.size(), p.bytes);
          // A second one later is never the one found.
          if (at + 2 * p.bytes.size() + 1 <= length) {
            text.replace(length - p.bytes.size(), p.bytes.size(), "\x02");
          }
          const auto found = first_character_outside_xml(text);
          ASSERT_TRUE(found.has_value()) << p.what << " at " << at << " of " << length;
          EXPECT_EQ(found->offset, at) << p.what << " of " << length;
          EXPECT_EQ(found->value, p.value) << p.what << " at " << at << " of " << length;
        }
      }
    }
  }
}

TEST(FirstCharacterOutsideXml, ANoncharacterCutOffByTheEndIsNone) {
  for (const std::size_t length : {2, 33, 130}) {
    std::string text(length - 2, 'A');
    text += "\xEF\xBF";
    EXPECT_FALSE(first_character_outside_xml(text).has_value()) << length;
  }
}

}  // namespace
}  // namespace svg_reader
