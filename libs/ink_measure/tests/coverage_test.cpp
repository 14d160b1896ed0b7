// Screenshot pixels as ink coverage.
#include <ink_measure/ink_measure.hpp>

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

namespace ink_measure {
namespace {

// The expected values follow alpha / 255 * (1 - mean / 255). Alpha 51 over black gives 0.2 * 1;
// red has a mean of 85, so 1 - 85 / 255 = 2/3; grey 102 gives 1 - 0.4.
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
    // Checked first because std::get throws on the other alternative; the tests below do the same.
    ASSERT_TRUE(std::holds_alternative<Raster>(result));
    const Raster& raster = std::get<Raster>(result);
    ASSERT_EQ(raster.coverage.size(), 1U);
    // The channels are turned into int since a std::uint8_t would be printed as a character.
    EXPECT_NEAR(raster.at(0, 0), test.coverage, 1e-6F)
        << int{test.pixel[0]} << "," << int{test.pixel[1]} << "," << int{test.pixel[2]} << ","
        << int{test.pixel[3]};
  }
}

TEST(Coverage, OpaquePixelsAreOneMinusTheMeanOfTheirChannels) {
  // Every sum of the channels, opaque and at the least alpha below opaque, against the formula.
  for (int sum = 0; sum <= 3 * 255; ++sum) {
    // Alpha 254 forces the blend with the paper even where the pixel is almost opaque, so both
    // alphas must agree with one formula.
    for (const int alpha : {255, 254}) {
      // Fills the channels one after another: a sum of 300 becomes 255, 45, 0 and a sum of 700
      // becomes 255, 255, 190.
      const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(std::min(sum, 255)),
                                     static_cast<std::uint8_t>(std::clamp(sum - 255, 0, 255)),
                                     static_cast<std::uint8_t>(std::max(sum - 510, 0)),
                                     static_cast<std::uint8_t>(alpha)};
      // Compared with EXPECT_EQ, so the float must match to the last bit. Reordering the
      // operations here or in coverage_from_rgba can break the test though the values stay equal
      // on paper.
      const float expected =
          static_cast<float>(alpha) / 255.0F * (1.0F - static_cast<float>(sum) / (3.0F * 255.0F));
      EXPECT_EQ(std::get<Raster>(coverage_from_rgba(pixel, 1, 1)).at(0, 0), expected)
          << "channels adding up to " << sum << ", alpha " << alpha;
    }
  }
}

TEST(Coverage, RefusesPixelsOfAnotherSize) {
  // One byte short of the 24 that 2 x 3 RGBA pixels take.
  const std::vector<std::uint8_t> pixels(2 * 3 * 4 - 1);
  auto result = coverage_from_rgba(pixels, 2, 3);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), "the picture holds 23 bytes, not 2 x 3 RGBA pixels");
}

TEST(Coverage, ReadsAPng) {
  // A 3 x 2 picture: white, black and grey above, transparent, half-black and red below.
  const std::uint8_t pixels[] = {255, 255, 255, 255, 0, 0, 0, 255, 153, 153, 153, 255,
                                 0,   0,   0,   0,   0, 0, 0, 128, 255, 0,   0,   255};
  // Zeroed first, as libpng's simplified API asks, then given its version.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 3;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // Without a buffer the call only works out the size. The second call writes, and the vector is
  // then cut to the size it reports.
  ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr), 0);
  std::vector<std::uint8_t> png(size);
  ASSERT_NE(png_image_write_to_memory(&image, png.data(), &size, 0, pixels, 0, nullptr), 0);
  png.resize(size);

  auto result = coverage_from_png(png);
  // The message after << is evaluated only when the assertion fails, which is when the variant
  // does hold a string.
  ASSERT_TRUE(std::holds_alternative<Raster>(result)) << std::get<std::string>(result);
  const Raster& raster = std::get<Raster>(result);
  ASSERT_EQ(raster.width, 3);
  ASSERT_EQ(raster.height, 2);
  // Row by row from the top: grey 153 gives 1 - 0.6 = 0.4, and black at alpha 128 gives 128 / 255.
  const float expected[] = {0.0F, 1.0F, 0.4F, 0.0F, 128.0F / 255.0F, 2.0F / 3.0F};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(raster.coverage[static_cast<std::size_t>(i)], expected[i], 1e-6F) << i;
  }
}

// `pixels` (in `format`, width x height) written as a PNG by libpng's simplified writer.
std::vector<std::uint8_t> png_of(const std::vector<std::uint8_t>& pixels, png_uint_32 format,
                                 png_uint_32 width, png_uint_32 height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  png_alloc_size_t size = 0;
  // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
  // functions. The row stride of 0 means rows packed without gaps.
  EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr), 0);
  std::vector<std::uint8_t> png(size);
  EXPECT_NE(png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr), 0);
  png.resize(size);
  return png;
}

// The same bytes read by libpng's simplified reader as 8-bit RGBA, through coverage_from_rgba.
Raster simply_read(const std::vector<std::uint8_t>& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0);
  // Has to stand between the two calls: beginning the read fills in the file's own format,
  // finishing it converts to the one set here. PNG_IMAGE_SIZE depends on it too, so the buffer is
  // sized afterwards.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  // No background is needed, since RGBA keeps the alpha.
  EXPECT_NE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr), 0);
  return std::get<Raster>(
      coverage_from_rgba(rgba, static_cast<int>(image.width), static_cast<int>(image.height)));
}

// The simplified reader serves as the reference: each picture is read once by it and once by
// coverage_from_png, and the two must agree exactly, conversion of 16-bit linear values to 8 bits
// included.
TEST(Coverage, ReadsEveryKindOfPngAsTheSimplifiedReaderDoes) {
  // A 5 x 3 ramp through every value a channel takes, in each layout the writer makes.
  constexpr png_uint_32 WIDTH = 5;
  constexpr png_uint_32 HEIGHT = 3;
  struct Case {
    const char* name;
    png_uint_32 format;
    std::size_t bytes_per_pixel;
  };
  // The linear formats take two bytes a channel, hence 2 for grey and 8 for RGBA.
  const Case cases[] = {
      {"grey", PNG_FORMAT_GRAY, 1},
      {"grey and alpha", PNG_FORMAT_GA, 2},
      {"RGB", PNG_FORMAT_RGB, 3},
      {"RGBA", PNG_FORMAT_RGBA, 4},
      {"16-bit linear grey", PNG_FORMAT_LINEAR_Y, 2},
      {"16-bit linear RGBA", PNG_FORMAT_LINEAR_RGB_ALPHA, 8},
  };
  for (const Case& test : cases) {
    std::vector<std::uint8_t> pixels(WIDTH * HEIGHT * test.bytes_per_pixel);
    // An odd step modulo 256 repeats no value within 256 bytes, and the largest picture here has
    // 120. The values wrap: byte 6 is 233 and byte 7 is 14.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint8_t>(i * 37U + 11U);
    }
    const std::vector<std::uint8_t> png = png_of(pixels, test.format, WIDTH, HEIGHT);
    const Raster expected = simply_read(png);
    auto result = coverage_from_png(png);
    ASSERT_TRUE(std::holds_alternative<Raster>(result)) << test.name;
    const Raster& raster = std::get<Raster>(result);
    ASSERT_EQ(raster.width, expected.width) << test.name;
    ASSERT_EQ(raster.height, expected.height) << test.name;
    for (std::size_t i = 0; i < expected.coverage.size(); ++i) {
      EXPECT_EQ(raster.coverage[i], expected.coverage[i]) << test.name << ", pixel " << i;
    }
  }
}

TEST(Coverage, CutsRectanglesOutOfAPng) {
  // A 6 x 4 picture whose grey level at (x, y) is 10 * (y * 6 + x).
  std::vector<std::uint8_t> pixels(6 * 4);
  // The last level is 10 * 23 = 230, still within a byte, so all 24 pixels differ and a cut
  // shifted by one pixel cannot pass.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>(10U * i);
  }
  const std::vector<std::uint8_t> png = png_of(pixels, PNG_FORMAT_GRAY, 6, 4);
  const Raster whole = std::get<Raster>(coverage_from_png(png));
  struct Case {
    // Right and bottom are excluded, and the cut may reach outside the picture.
    PictureCut cut;
    PictureCut within;  // the part of the picture it holds
  };
  // A cut is clipped to the picture, never filled up with paper: (-2, -1, 2, 1) gives a 2 x 1
  // raster. One that holds nothing must come back as 0 x 0, even the cut without width, whose own
  // height is 1.
  const Case cases[] = {
      {{1, 1, 4, 3}, {1, 1, 4, 3}},    // inside
      {{-2, -1, 2, 1}, {0, 0, 2, 1}},  // over the top-left corner
      {{4, 2, 9, 9}, {4, 2, 6, 4}},    // over the bottom-right corner
      {{0, 0, 6, 4}, {0, 0, 6, 4}},    // the whole picture
      {{7, 0, 9, 4}, {0, 0, 0, 0}},    // beside it: nothing
      {{2, 2, 2, 3}, {0, 0, 0, 0}},    // no width
  };
  std::vector<PictureCut> cuts;
  for (const Case& test : cases) {
    cuts.push_back(test.cut);
  }
  auto result = coverage_cuts_from_png(png, cuts);
  ASSERT_TRUE(std::holds_alternative<std::vector<Raster>>(result));
  const std::vector<Raster>& rasters = std::get<std::vector<Raster>>(result);
  // An empty cut still has its raster, so results match the cuts by index.
  ASSERT_EQ(rasters.size(), cuts.size());
  for (std::size_t c = 0; c < cuts.size(); ++c) {
    const PictureCut& within = cases[c].within;
    const Raster& raster = rasters[c];
    ASSERT_EQ(raster.width, within.right - within.left) << "cut " << c;
    ASSERT_EQ(raster.height, within.bottom - within.top) << "cut " << c;
    ASSERT_EQ(raster.coverage.size(), static_cast<std::size_t>(raster.width * raster.height));
    for (int y = 0; y < raster.height; ++y) {
      for (int x = 0; x < raster.width; ++x) {
        // The raster's (0, 0) is the corner of the clipped part, not of the cut asked for.
        EXPECT_EQ(raster.at(x, y), whole.at(within.left + x, within.top + y))
            << "cut " << c << " at " << x << "," << y;
      }
    }
  }
}

// `grey` (width x height) as an interlaced 8-bit grey PNG, which the simplified writer cannot make.
std::vector<std::uint8_t> interlaced_png_of(const std::vector<std::uint8_t>& grey, int width,
                                            int height) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng hands the encoded bytes over piece by piece; the callback finds `out` again through the
  // io pointer and appends to it. Nothing is buffered, so no flush function is given.
  png_set_write_fn(
      png, &out,
      [](png_structp written, png_bytep data, png_size_t size) {
        auto& bytes = *static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(written));
        bytes.insert(bytes.end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // libpng keeps only these pointers into `grey`, so both vectors must live until png_write_png
  // returns. The const_cast is there because png_set_rows takes pointers to non-const bytes.
  std::vector<png_bytep> rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(const_cast<png_bytep>(grey.data()) + static_cast<std::ptrdiff_t>(y) * width);
  }
  png_set_rows(png, info, rows.data());
  // Writes header, pixels and end in one call and makes the seven Adam7 passes from the full rows
  // itself.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(Coverage, ReadsAnInterlacedPngAsAPlainOne) {
  // Neither side is a multiple of 8, so the passes also meet incomplete 8 x 8 blocks at the right
  // and bottom edges.
  constexpr int WIDTH = 13;
  constexpr int HEIGHT = 11;
  std::vector<std::uint8_t> grey(WIDTH * HEIGHT);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    // 53 is odd, so the 143 pixels all differ and one put back in the wrong place shows.
    grey[i] = static_cast<std::uint8_t>(i * 53U + 7U);
  }
  const Raster plain =
      std::get<Raster>(coverage_from_png(png_of(grey, PNG_FORMAT_GRAY, WIDTH, HEIGHT)));
  auto result = coverage_from_png(interlaced_png_of(grey, WIDTH, HEIGHT));
  ASSERT_TRUE(std::holds_alternative<Raster>(result)) << std::get<std::string>(result);
  const Raster& interlaced = std::get<Raster>(result);
  ASSERT_EQ(interlaced.width, WIDTH);
  ASSERT_EQ(interlaced.height, HEIGHT);
  for (std::size_t i = 0; i < plain.coverage.size(); ++i) {
    EXPECT_EQ(interlaced.coverage[i], plain.coverage[i]) << "pixel " << i;
  }
}

TEST(Coverage, RefusesAPngCutShort) {
  std::vector<std::uint8_t> pixels(64 * 64, 128);
  std::vector<std::uint8_t> png = png_of(pixels, PNG_FORMAT_GRAY, 64, 64);
  png.resize(png.size() / 2);
  auto result = coverage_from_png(png);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  // rfind from position 0 matches only at the start; the reason that follows the prefix is left
  // open.
  EXPECT_EQ(std::get<std::string>(result).rfind("the PNG picture could not be read: ", 0), 0U)
      << std::get<std::string>(result);
}

TEST(Coverage, RefusesAPictureTooLargeToHold) {
  // The header of a 65536 x 65536 picture: refused before its pixels are asked for.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Written as a real picture of a single row, so the test itself never needs the memory for the
  // size it will claim.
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
  // The height is stored with its highest byte first: 00 01 00 00 is 65536.
  png[21] = 0x01;
  png[22] = 0x00;
  png[23] = 0x00;
  // A chunk's CRC covers its type and data but not its length: 4 + 13 bytes, starting after the
  // 8-byte signature and the 4-byte length. With the old CRC the header would be damaged and the
  // refusal could come for that reason instead.
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
  for (int i = 0; i < 4; ++i) {
    png[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  }
  auto result = coverage_from_png(png);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  // 65536 * 65536 is 2^32, sixteen times the limit of 2^28, and would wrap to 0 in 32-bit
  // arithmetic.
  EXPECT_EQ(std::get<std::string>(result),
            "the PNG picture is 65536 x 65536 pixels, more than 268435456");
}

TEST(Coverage, RefusesBytesThatAreNoPng) {
  // Nine bytes, longer than the 8-byte PNG signature, so the contents are wrong and not just the
  // length.
  const std::uint8_t garbage[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  auto result = coverage_from_png(garbage);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  // A different prefix from that of the picture cut short, which keeps the two kinds of failure
  // apart.
  EXPECT_EQ(std::get<std::string>(result).rfind("the picture is not a PNG that can be read: ", 0),
            0U)
      << std::get<std::string>(result);
}

}  // namespace
}  // namespace ink_measure
