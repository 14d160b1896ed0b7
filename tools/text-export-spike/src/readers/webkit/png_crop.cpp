/*
 * Cuts a rectangle out of a PNG held in memory. libpng's simplified API decodes the whole picture
 * to RGB, the rows of the region, clipped to the picture, are copied to a second buffer, and that
 * buffer is encoded as a new PNG. A step that fails ends the call with a message instead of bytes.
 */
#include "png_crop.hpp"

#include <png.h>

#include <algorithm>
#include <cstddef>

namespace text_export_spike::webkit {

std::variant<std::vector<std::uint8_t>, std::string> crop_png(std::span<const std::uint8_t> png,
                                                              const PixelRegion& region) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    const std::string reason = image.message;
    png_image_free(&image);
    return "the browser's picture is not a PNG: " + reason;
  }
  // Must be set before PNG_IMAGE_SIZE, which derives the buffer's size from it: three bytes a
  // pixel, rows without padding.
  image.format = PNG_FORMAT_RGB;
  const auto width = static_cast<std::size_t>(image.width);
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    const std::string reason = image.message;
    png_image_free(&image);
    return "the browser's picture cannot be read: " + reason;
  }
  // On a 4 x 3 picture, {-2, 2, 3, 5} becomes columns 0 to 1 and rows 2 to 3, ends excluded: one
  // pixel.
  const int left = std::max(0, region.left);
  const int top = std::max(0, region.top);
  const int right = std::min(static_cast<int>(image.width), region.left + region.width);
  const int bottom = std::min(static_cast<int>(image.height), region.top + region.height);
  // Also keeps negative differences out of the unsigned casts below.
  if (right <= left || bottom <= top) {
    return std::string("the region to capture lies outside the browser's window");
  }
  const auto cut_width = static_cast<std::size_t>(right - left);
  std::vector<std::uint8_t> cut;
  cut.reserve(cut_width * 3 * static_cast<std::size_t>(bottom - top));
  for (int row = top; row < bottom; ++row) {
    // With width 4, row 2 and left 1 start at byte (2 * 4 + 1) * 3 = 27.
    const auto start =
        pixels.begin() +
        static_cast<std::ptrdiff_t>(
            (static_cast<std::size_t>(row) * width + static_cast<std::size_t>(left)) * 3);
    cut.insert(cut.end(), start, start + static_cast<std::ptrdiff_t>(cut_width * 3));
  }
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = static_cast<png_uint_32>(cut_width);
  out.height = static_cast<png_uint_32>(bottom - top);
  out.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // Without a buffer, this call only reports the size needed.
  if (png_image_write_to_memory(&out, nullptr, &size, 0, cut.data(), 0, nullptr) == 0) {
    return "the captured region cannot be written as a PNG: " + std::string(out.message);
  }
  std::vector<std::uint8_t> written(size);
  if (png_image_write_to_memory(&out, written.data(), &size, 0, cut.data(), 0, nullptr) == 0) {
    return "the captured region cannot be written as a PNG: " + std::string(out.message);
  }
  written.resize(size);
  return written;
}

}  // namespace text_export_spike::webkit
