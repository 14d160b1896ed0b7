// Screenshot pixels as ink coverage.
#include <ink_measure/ink_measure.hpp>

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <vector>

namespace ink_measure {
namespace {

TEST(Coverage, IsInkOverWhitePaper) {
  struct Case {
    std::uint8_t pixel[4];
    float coverage;
  };
  const Case cases[] = {
      {{255, 255, 255, 255}, 0.0F},     // paper
      {{0, 0, 0, 255}, 1.0F},           // full ink
      {{0, 0, 0, 0}, 0.0F},             // transparent: the white backdrop shows
      {{0, 0, 0, 51}, 0.2F},            // a fifth of black over white
      {{255, 0, 0, 255}, 2.0F / 3.0F},  // colour: the mean of its channels
      {{102, 102, 102, 255}, 0.6F},
  };
  for (const Case& test : cases) {
    auto result = coverage_from_rgba(test.pixel, 1, 1);
    ASSERT_TRUE(std::holds_alternative<Raster>(result));
    const Raster& raster = std::get<Raster>(result);
    ASSERT_EQ(raster.coverage.size(), 1U);
    EXPECT_NEAR(raster.at(0, 0), test.coverage, 1e-6F)
        << int{test.pixel[0]} << "," << int{test.pixel[1]} << "," << int{test.pixel[2]} << ","
        << int{test.pixel[3]};
  }
}

TEST(Coverage, RefusesPixelsOfAnotherSize) {
  const std::vector<std::uint8_t> pixels(2 * 3 * 4 - 1);
  auto result = coverage_from_rgba(pixels, 2, 3);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), "the picture holds 23 bytes, not 2 x 3 RGBA pixels");
}

TEST(Coverage, ReadsAPng) {
  // A 3 x 2 picture: white, black and grey above, transparent, half-black and red below.
  const std::uint8_t pixels[] = {255, 255, 255, 255, 0, 0, 0, 255, 153, 153, 153, 255,
                                 0,   0,   0,   0,   0, 0, 0, 128, 255, 0,   0,   255};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 3;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr), 0);
  std::vector<std::uint8_t> png(size);
  ASSERT_NE(png_image_write_to_memory(&image, png.data(), &size, 0, pixels, 0, nullptr), 0);
  png.resize(size);

  auto result = coverage_from_png(png);
  ASSERT_TRUE(std::holds_alternative<Raster>(result)) << std::get<std::string>(result);
  const Raster& raster = std::get<Raster>(result);
  ASSERT_EQ(raster.width, 3);
  ASSERT_EQ(raster.height, 2);
  const float expected[] = {0.0F, 1.0F, 0.4F, 0.0F, 128.0F / 255.0F, 2.0F / 3.0F};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(raster.coverage[static_cast<std::size_t>(i)], expected[i], 1e-6F) << i;
  }
}

TEST(Coverage, RefusesAPictureTooLargeToHold) {
  // The header of a 65536 x 65536 picture: refused before its pixels are asked for.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 65536;
  image.height = 1;
  image.format = PNG_FORMAT_GRAY;
  const std::vector<std::uint8_t> row(65536, 255);
  png_alloc_size_t size = 0;
  ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, row.data(), 0, nullptr), 0);
  std::vector<std::uint8_t> png(size);
  ASSERT_NE(png_image_write_to_memory(&image, png.data(), &size, 0, row.data(), 0, nullptr), 0);
  // The height in the IHDR chunk (bytes 20 to 23), and the chunk's CRC (29 to 32) made anew.
  png[20] = 0x00;
  png[21] = 0x01;
  png[22] = 0x00;
  png[23] = 0x00;
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
  for (int i = 0; i < 4; ++i) {
    png[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  }
  auto result = coverage_from_png(png);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result),
            "the PNG picture is 65536 x 65536 pixels, more than 268435456");
}

TEST(Coverage, RefusesBytesThatAreNoPng) {
  const std::uint8_t garbage[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  auto result = coverage_from_png(garbage);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result).rfind("the picture is not a PNG that can be read: ", 0),
            0U)
      << std::get<std::string>(result);
}

}  // namespace
}  // namespace ink_measure
