#include <ink_measure/ink_measure.hpp>

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace ink_measure {
namespace {

// Far more than any row's picture; a larger one would only exhaust memory.
constexpr std::uint64_t MOST_PIXELS = std::uint64_t{1} << 28U;

// The coverage of an opaque pixel whose channels add up to each sum: the screenshots' pixels,
// worked out once.
constexpr std::array<float, 3 * 255 + 1> OPAQUE_COVERAGE = [] {
  std::array<float, 3 * 255 + 1> values{};
  for (std::size_t sum = 0; sum < values.size(); ++sum) {
    values[sum] = 1.0F - static_cast<float>(sum) / (3.0F * 255.0F);
  }
  return values;
}();

// One RGBA pixel shown over white paper: alpha * colour + (1 - alpha) * white, as coverage.
float coverage_of(const std::uint8_t* pixel) {
  const int sum = pixel[0] + pixel[1] + pixel[2];
  if (pixel[3] == 255) {
    return OPAQUE_COVERAGE[static_cast<std::size_t>(sum)];
  }
  const float mean = static_cast<float>(sum) / (3.0F * 255.0F);
  const float alpha = static_cast<float>(pixel[3]) / 255.0F;
  return alpha * (1.0F - mean);
}

// What libpng's callbacks reach: the bytes still to read and, after a failure, its reason.
struct PngSource {
  std::span<const std::uint8_t> bytes;
  std::size_t read = 0;
  char message[128] = {};
  std::jmp_buf failed{};
};

PngSource& source_of(png_structp png) {
  return *static_cast<PngSource*>(png_get_io_ptr(png));
}

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
  PngSource& source = source_of(png);
  if (count > source.bytes.size() - source.read) {
    png_error(png, "the picture ends early");
  }
  std::memcpy(out, source.bytes.data() + source.read, count);
  source.read += count;
}

void on_error(png_structp png, png_const_charp message) {
  PngSource& source = *static_cast<PngSource*>(png_get_error_ptr(png));
  std::strncpy(source.message, message, sizeof source.message - 1);
  std::longjmp(source.failed, 1);
}

void on_warning(png_structp /*png*/, png_const_charp /*message*/) {}

// The cuts of a picture being filled as its rows arrive, each clipped to the picture.
struct Cuts {
  std::span<const PictureCut> asked;
  std::vector<PictureCut> clipped;
  std::vector<Raster> rasters;

  void size_to(int width, int height) {
    for (const PictureCut& cut : asked) {
      PictureCut kept{std::max(0, cut.left), std::max(0, cut.top), std::min(width, cut.right),
                      std::min(height, cut.bottom)};
      Raster raster;
      if (kept.right > kept.left && kept.bottom > kept.top) {
        raster.width = kept.right - kept.left;
        raster.height = kept.bottom - kept.top;
        raster.coverage.resize(static_cast<std::size_t>(raster.width) *
                               static_cast<std::size_t>(raster.height));
      }
      clipped.push_back(kept);
      rasters.push_back(std::move(raster));
    }
  }

  // Row y of the picture, of pixels of `channels` bytes: RGB, opaque, or RGBA.
  void take_row(int y, const std::uint8_t* pixels, std::size_t channels) {
    for (std::size_t i = 0; i < clipped.size(); ++i) {
      const PictureCut& cut = clipped[i];
      Raster& raster = rasters[i];
      if (raster.width == 0 || y < cut.top || y >= cut.bottom) {
        continue;
      }
      float* out = raster.coverage.data() +
                   static_cast<std::size_t>(y - cut.top) * static_cast<std::size_t>(raster.width);
      const std::uint8_t* pixel = pixels + static_cast<std::size_t>(cut.left) * channels;
      for (int x = 0; x < raster.width; ++x, pixel += channels) {
        out[x] = channels == 3
                     ? OPAQUE_COVERAGE[static_cast<std::size_t>(pixel[0]) + pixel[1] + pixel[2]]
                     : coverage_of(pixel);
      }
    }
  }
};

// Decodes `source` as 8-bit RGB or RGBA a row at a time into `cuts`, with the conversions libpng's
// simplified reader makes for the same request (palettes and grey expanded, 16-bit data, linear
// unless the file says otherwise, brought to sRGB), so that every kind of PNG reads alike. An
// interlaced picture is held whole until its last pass; any other holds one row. Empty when
// read, otherwise libpng's reason.
//
// libpng reports failures by longjmp: nothing with a destructor is made in this frame after the
// setjmp, so the jump skips none.
std::string decode(PngSource& source, Cuts& cuts, std::vector<std::uint8_t>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
  if (png == nullptr) {
    return "libpng could not start";
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return "libpng could not start";
  }
  if (setjmp(source.failed) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return source.message;
  }
  png_set_read_fn(png, &source, read_bytes);
  // Each chunk's CRC still guards the bytes; the second checksum over the inflated pixels cost a
  // twentieth of the audit's time reading browsers' pictures.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (static_cast<std::uint64_t>(width) * height > MOST_PIXELS) {
    std::snprintf(source.message, sizeof source.message, "the PNG picture is %u x %u pixels",
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    png_destroy_read_struct(&png, &info, nullptr);
    return std::string(source.message) + ", more than " + std::to_string(MOST_PIXELS);
  }
  const int colour = png_get_color_type(png, info);
  const bool had_alpha =
      (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (png_get_bit_depth(png, info) == 16 &&
      png_get_valid(png, info, PNG_INFO_gAMA | PNG_INFO_sRGB | PNG_INFO_iCCP) == 0) {
    png_set_gamma_fixed(png, PNG_DEFAULT_sRGB, PNG_GAMMA_LINEAR);
  }
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  png_set_expand(png);
  png_set_scale_16(png);
  if ((colour & PNG_COLOR_MASK_COLOR) == 0) {
    png_set_gray_to_rgb(png);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Without alpha the pixels stay RGB, read as opaque: adding a filler byte to each would cost
  // libpng another pass over every row.
  const std::size_t channels = had_alpha ? 4U : 3U;
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  if (png_get_rowbytes(png, info) != stride) {
    png_error(png, "its pixels do not read as 8-bit RGB or RGBA");
  }
  const std::size_t held = passes > 1 ? static_cast<std::size_t>(height) : 1U;
  rows.assign(stride * held, 0);
  cuts.size_to(static_cast<int>(width), static_cast<int>(height));
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_bytep row = rows.data() + (held == 1 ? 0 : static_cast<std::size_t>(y) * stride);
      png_read_row(png, row, nullptr);
      if (pass == passes - 1) {
        cuts.take_row(static_cast<int>(y), row, channels);
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return {};
}

}  // namespace

std::variant<Raster, std::string> coverage_from_rgba(std::span<const std::uint8_t> pixels,
                                                     int width, int height) {
  if (width < 0 || height < 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U) {
    return "the picture holds " + std::to_string(pixels.size()) + " bytes, not " +
           std::to_string(width) + " x " + std::to_string(height) + " RGBA pixels";
  }
  Raster raster;
  raster.width = width;
  raster.height = height;
  raster.coverage.resize(pixels.size() / 4U);
  for (std::size_t i = 0; i < raster.coverage.size(); ++i) {
    raster.coverage[i] = coverage_of(pixels.data() + i * 4U);
  }
  return raster;
}

std::variant<std::vector<Raster>, std::string> coverage_cuts_from_png(
    std::span<const std::uint8_t> png, std::span<const PictureCut> cuts) {
  if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) {
    return std::string("the picture is not a PNG that can be read: it does not start as one");
  }
  PngSource source{png};
  Cuts filled{cuts, {}, {}};
  std::vector<std::uint8_t> rows;
  if (std::string failure = decode(source, filled, rows); !failure.empty()) {
    if (failure.rfind("the PNG picture is ", 0) == 0) {
      return failure;
    }
    return (filled.rasters.empty() ? "the picture is not a PNG that can be read: "
                                   : "the PNG picture could not be read: ") +
           failure;
  }
  return std::move(filled.rasters);
}

std::variant<Raster, std::string> coverage_from_png(std::span<const std::uint8_t> png) {
  constexpr int ALL = std::numeric_limits<int>::max();
  const PictureCut whole{0, 0, ALL, ALL};
  auto cut = coverage_cuts_from_png(png, {&whole, 1});
  if (auto* failure = std::get_if<std::string>(&cut)) {
    return std::move(*failure);
  }
  return std::move(std::get<std::vector<Raster>>(cut).front());
}

}  // namespace ink_measure
