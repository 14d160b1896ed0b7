/*
 * Checks when the engine hands out a stored block again, by comparing the shared pointers that
 * layout returns instead of their contents. The fixture's single engine is driven through
 * begin_pass calls, which mark off passes, and the tests then look at pointer identity or at
 * cached_block_count. A block lives on while each pass uses it, and goes when a pass ends without
 * it or when hinting or placement changes. The last test compares contents, between two engines.
 */
#include <gtest/gtest.h>

#include <string>

#include "roboto_engine.hpp"

namespace text_layout {
namespace {

using testing::roboto_engine;
using testing::single_section;

class BlockCache : public ::testing::Test {
 protected:
  std::shared_ptr<const LaidOutBlock> lay(const std::string& text) {
    return engine_.layout(single_section(text, 14.0F), 8.0F, true);
  }

  EngineOptions options_;
  // Built from options_, so options_ has to stay declared above it.
  Engine engine_ = roboto_engine(options_);
};

TEST_F(BlockCache, AnEqualRequestInTheSamePassReturnsTheSameBlock) {
  engine_.begin_pass(options_);
  const auto first = lay("cached");
  EXPECT_EQ(lay("cached"), first);
  EXPECT_NE(lay("other"), first);
  EXPECT_NE(engine_.layout(single_section("cached", 14.0F), 4.0F, true), first);
  // The three are "cached" and "other" at 8 pixels per point, and "cached" at 4; the repeated
  // request added none.
  EXPECT_EQ(engine_.cached_block_count(), 3U);
}

TEST_F(BlockCache, ABlockUsedInThePreviousPassSurvives) {
  engine_.begin_pass(options_);
  const auto first = lay("kept");
  engine_.begin_pass(options_);
  EXPECT_EQ(lay("kept"), first);
  engine_.begin_pass(options_);
  EXPECT_EQ(lay("kept"), first);
}

TEST_F(BlockCache, BeginPassDropsBlocksThePreviousPassDidNotUse) {
  engine_.begin_pass(options_);
  // Holding this pointer keeps the old block's address taken, so a rebuilt block cannot compare
  // equal to it by chance.
  const auto dropped = lay("dropped");
  const auto kept = lay("kept");
  engine_.begin_pass(options_);
  EXPECT_EQ(lay("kept"), kept);
  engine_.begin_pass(options_);  // "dropped" was not used in the pass that just ended
  EXPECT_EQ(engine_.cached_block_count(), 1U);
  EXPECT_NE(lay("dropped"), dropped);
  EXPECT_EQ(lay("kept"), kept);
}

TEST_F(BlockCache, MemoryStaysBoundedOverManyPasses) {
  for (int pass = 0; pass < 200; ++pass) {
    engine_.begin_pass(options_);
    (void)lay("pass " + std::to_string(pass));
    // Two at the most: the block the previous pass used and the one just laid out.
    EXPECT_LE(engine_.cached_block_count(), 2U);
  }
}

TEST_F(BlockCache, ChangingHintingOrPlacementDropsEveryBlock) {
  for (const EngineOptions changed :
       {EngineOptions{.font_hinting = false}, EngineOptions{.subpixel_placement = false}}) {
    // Goes back to the starting options, since the previous round left the engine with its changed
    // ones.
    engine_.begin_pass(options_);
    const auto before = lay("The Wave");
    engine_.begin_pass(changed);
    EXPECT_EQ(engine_.cached_block_count(), 0U);
    EXPECT_EQ(engine_.options(), changed);
    EXPECT_NE(lay("The Wave"), before);
  }
}

TEST_F(BlockCache, ImageOptionsKeepTheCache) {
  engine_.begin_pass(options_);
  const auto before = lay("kept");
  engine_.begin_pass(EngineOptions{.alpha_from_coverage = AlphaFromCoverage::Linear});
  EXPECT_EQ(lay("kept"), before);
}

TEST_F(BlockCache, ParagraphSplittingDoesNotChangeTheResult) {
  const std::string text = "first paragraph\nsecond one, wrapped\n\nlast";
  LayoutRequest request = single_section(text, 14.0F);
  request.wrap.max_width = 60.0F;
  // A separate engine, so the unsplit layout cannot come out of the cache that the split one
  // filled.
  Engine fresh = roboto_engine(options_);
  const auto split = engine_.layout(request, 8.0F, true);
  const auto whole = fresh.layout(request, 8.0F, false);
  ASSERT_EQ(split->rows.size(), whole->rows.size());
  for (std::size_t r = 0; r < split->rows.size(); ++r) {
    ASSERT_EQ(split->rows[r].glyphs.size(), whole->rows[r].glyphs.size());
    EXPECT_EQ(split->rows[r].offset.y, whole->rows[r].offset.y);
    EXPECT_EQ(split->rows[r].size.x, whole->rows[r].size.x);
    for (std::size_t g = 0; g < split->rows[r].glyphs.size(); ++g) {
      EXPECT_EQ(split->rows[r].glyphs[g].x, whole->rows[r].glyphs[g].x);
    }
  }
}

}  // namespace
}  // namespace text_layout
