// Long runs of combining marks: laid out with one glyph per character, in order, and without the
// marks changing where the text after them goes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "roboto_engine.hpp"

namespace text_layout {
namespace {

using testing::roboto_engine;
using testing::single_section;

std::string with_acute_accents(std::size_t marks) {
  std::string text = "a";
  for (std::size_t i = 0; i < marks; ++i) {
    text += "\xCC\x81";  // U+0301 COMBINING ACUTE ACCENT
  }
  return text + "b";
}

TEST(CombiningMarks, ManyAfterOneBaseAreLaidOutCharacterByCharacter) {
  Engine engine = roboto_engine(EngineOptions{});
  // Around the stream-safe limit of 30 and far beyond it: every character keeps its glyph, in
  // text order, and "b" lands where it does after the base alone, since marks take no room.
  engine.begin_pass(EngineOptions{});
  const auto alone = engine.layout(single_section("ab", 12.0F), 8.0F, true);
  ASSERT_EQ(alone->rows.size(), 1U);
  const float b_alone = alone->rows[0].glyphs.back().x;
  for (const std::size_t marks : {std::size_t{30}, std::size_t{31}, std::size_t{40000}}) {
    engine.begin_pass(EngineOptions{});
    const auto block = engine.layout(single_section(with_acute_accents(marks), 12.0F), 8.0F, true);
    ASSERT_EQ(block->rows.size(), 1U) << marks;
    const auto& glyphs = block->rows[0].glyphs;
    ASSERT_EQ(glyphs.size(), marks + 2) << marks;
    EXPECT_EQ(glyphs.front().chr, U'a') << marks;
    for (std::size_t i = 1; i <= marks; ++i) {
      ASSERT_EQ(glyphs[i].chr, U'\u0301') << marks << " " << i;
      ASSERT_TRUE(std::isfinite(glyphs[i].x)) << marks << " " << i;
    }
    EXPECT_EQ(glyphs.back().chr, U'b') << marks;
    EXPECT_EQ(glyphs.back().x, b_alone) << marks;
  }
}

}  // namespace
}  // namespace text_layout
