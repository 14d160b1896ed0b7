// The cut of a whole page's pixels down to the ink it holds, as the readers that draw a whole
// document give their pictures.

#include <gtest/gtest.h>

#include <limits>

#include <text_export_spike/drawing_reader.hpp>

namespace text_export_spike {
namespace {

ink_measure::Raster page(int width, int height) {
  return ink_measure::Raster{width, height,
                             std::vector<float>(static_cast<std::size_t>(width * height), 0.0F)};
}

TEST(InkedPart, KeepsTheInkWithItsRoomAndSaysWhereItLies) {
  ink_measure::Raster drawn = page(40, 20);
  drawn.coverage[static_cast<std::size_t>(8 * 40 + 12)] = 1.0F;
  drawn.coverage[static_cast<std::size_t>(10 * 40 + 20)] = 0.5F;
  struct Case {
    double room;
    int left, top, right, bottom;  // pixels of the page kept
  };
  // The ink spans columns 12 to 20 and rows 8 to 10: three pixels high. Room for twice that
  // fits in the page; for four times that it is clipped at the page's edges.
  for (const Case& c : {Case{2.0, 6, 2, 27, 17}, Case{4.0, 0, 0, 33, 20}}) {
    const DocumentPicture cut = inked_part(drawn, 4.0, c.room);
    EXPECT_TRUE(cut.problems.empty());
    ASSERT_EQ(cut.raster.width, c.right - c.left) << c.room;
    ASSERT_EQ(cut.raster.height, c.bottom - c.top) << c.room;
    ASSERT_EQ(cut.raster.coverage.size(),
              static_cast<std::size_t>(cut.raster.width * cut.raster.height));
    EXPECT_DOUBLE_EQ(cut.placement.scale, 4.0);
    EXPECT_DOUBLE_EQ(cut.placement.left, c.left / 4.0) << c.room;
    EXPECT_DOUBLE_EQ(cut.placement.top, c.top / 4.0) << c.room;
    // The same pixels, at their place in the cut, and nothing else.
    EXPECT_EQ(cut.raster.at(12 - c.left, 8 - c.top), 1.0F);
    EXPECT_EQ(cut.raster.at(20 - c.left, 10 - c.top), 0.5F);
    float total = 0.0F;
    for (const float value : cut.raster.coverage) {
      total += value;
    }
    EXPECT_EQ(total, 1.5F);
  }
}

TEST(InkedPart, NoInkGivesAnEmptyPicture) {
  const DocumentPicture cut = inked_part(page(10, 10), 2.0, 1.0);
  EXPECT_EQ(cut.raster.width, 0);
  EXPECT_EQ(cut.raster.height, 0);
  EXPECT_TRUE(cut.raster.coverage.empty());
  EXPECT_TRUE(cut.problems.empty());
}

TEST(DrawingScale, TellsWhichScalesAReaderDrawsAt) {
  for (const double scale : {0.5, 8.0, LARGEST_DRAWING_SCALE}) {
    EXPECT_FALSE(drawing_scale_problem(scale)) << scale;
  }
  for (const double scale :
       {0.0, -1.0, LARGEST_DRAWING_SCALE * 2, std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity()}) {
    const auto problem = drawing_scale_problem(scale);
    ASSERT_TRUE(problem) << scale;
    EXPECT_NE(problem->find("is not a positive number up to 64"), std::string::npos) << *problem;
  }
}

}  // namespace
}  // namespace text_export_spike
