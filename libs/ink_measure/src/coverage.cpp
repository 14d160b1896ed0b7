#include <ink_measure/ink_measure.hpp>

#include <png.h>

#include <cstdint>
#include <string>

namespace ink_measure {
namespace {

// Far more than any row's picture; a larger one would only exhaust memory.
constexpr std::uint64_t MOST_PIXELS = std::uint64_t{1} << 28U;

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
    const std::uint8_t* pixel = pixels.data() + i * 4U;
    const float mean = static_cast<float>(pixel[0] + pixel[1] + pixel[2]) / (3.0F * 255.0F);
    const float alpha = static_cast<float>(pixel[3]) / 255.0F;
    // Shown over white: alpha * colour + (1 - alpha) * white.
    raster.coverage[i] = alpha * (1.0F - mean);
  }
  return raster;
}

std::variant<Raster, std::string> coverage_from_png(std::span<const std::uint8_t> png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    return "the picture is not a PNG that can be read: " + std::string(image.message);
  }
  image.format = PNG_FORMAT_RGBA;
  if (static_cast<std::uint64_t>(image.width) * image.height > MOST_PIXELS) {
    const std::string size = std::to_string(image.width) + " x " + std::to_string(image.height);
    png_image_free(&image);
    return "the PNG picture is " + size + " pixels, more than " + std::to_string(MOST_PIXELS);
  }
  const std::size_t size = PNG_IMAGE_SIZE(image);
  std::vector<std::uint8_t> pixels(size);
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    const std::string reason = image.message;
    png_image_free(&image);
    return "the PNG picture could not be read: " + reason;
  }
  return coverage_from_rgba(pixels, static_cast<int>(image.width), static_cast<int>(image.height));
}

}  // namespace ink_measure
