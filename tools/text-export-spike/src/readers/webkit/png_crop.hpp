#pragma once

// The part of a PNG picture that a region covers, as a PNG of its own: WebKit's driver captures
// a page's whole window only (an element's capture holds the element's own painting alone).

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace text_export_spike::webkit {

/// A region in pixels from the picture's top-left corner.
struct PixelRegion {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

/// The pixels of `png` inside `region` (what of it lies inside the picture), as an RGB PNG. The
/// message says why not: the bytes are no PNG libpng reads, or the region holds none of the
/// picture's pixels.
[[nodiscard]] std::variant<std::vector<std::uint8_t>, std::string> crop_png(
    std::span<const std::uint8_t> png, const PixelRegion& region);

}  // namespace text_export_spike::webkit
