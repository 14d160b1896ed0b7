// What a parsed tree keeps per element, counted through the C++ allocation functions, which this
// test program replaces (so it runs alone). The XML tree and the fonts come from malloc and are
// not counted: they are gone once the parse returns.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include <svg_reader/svg_reader.hpp>

#include "roboto_fixture.hpp"

namespace {

// Each block carries its size in front, so that every form of delete can take it off the count.
constexpr std::size_t HEADER = alignof(std::max_align_t);
std::size_t live_bytes = 0;

}  // namespace

void* operator new(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + HEADER));
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  *reinterpret_cast<std::size_t*>(block) = size;
  live_bytes += size;
  return block + HEADER;
}

void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) {
    return;
  }
  unsigned char* block = static_cast<unsigned char*>(pointer) - HEADER;
  live_bytes -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

void operator delete(void* pointer, std::size_t /*size*/) noexcept {
  operator delete(pointer);
}

namespace svg_reader {
namespace {

TEST(TreeMemory, ManySmallTextsKeepNoMoreThanANodeASpanAndAGlyphEach) {
  constexpr std::size_t TEXTS = 10000;
  const Options options = testing::roboto_options();
  std::string document = "<svg>";
  for (std::size_t i = 0; i < TEXTS; ++i) {
    document += "<text>a</text>";
  }
  document += "</svg>";
  const std::size_t before = live_bytes;
  const auto result = parse(document, options);
  const std::size_t kept = live_bytes - before;
  ASSERT_TRUE(std::holds_alternative<Tree>(result));
  ASSERT_EQ(std::get<Tree>(result).root().children().size(), TEXTS);
  // One node in the root's children, one span and one glyph each, as svg_reader.hpp states.
  EXPECT_LE(kept, TEXTS * (sizeof(Node) + sizeof(Span) + sizeof(PositionedGlyph)));
  EXPECT_LE(kept, TEXTS * (48 + 64 + 88));
}

}  // namespace
}  // namespace svg_reader
