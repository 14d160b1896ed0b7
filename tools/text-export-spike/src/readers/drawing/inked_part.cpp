/*
 * Crops a drawn page to the box around its ink plus a margin, keeping the crop's place on the
 * page, and words the refusal of device scales outside the accepted range.
 */
#include <text_export_spike/drawing_reader.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>

namespace text_export_spike {

std::optional<std::string> drawing_scale_problem(double scale) {
  // NaN and infinity fail the finite test; zero is refused, the upper limit itself is accepted.
  if (std::isfinite(scale) && scale > 0.0 && scale <= LARGEST_DRAWING_SCALE) {
    return std::nullopt;
  }
  std::ostringstream text;
  text << "the device scale " << scale << " is not a positive number up to "
       << LARGEST_DRAWING_SCALE;
  return text.str();
}

DocumentPicture inked_part(const ink_measure::Raster& picture, double scale, double room) {
  DocumentPicture out;
  out.placement.scale = scale;
  // The box starts inside out, so a page without ink is caught by the test after the loop. right
  // and bottom lie one past the last inked pixel.
  int left = picture.width;
  int top = picture.height;
  int right = 0;
  int bottom = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.at(x, y) > 0.0F) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
    }
  }
  if (right <= left || bottom <= top) {
    return out;
  }
  // Three inked rows with room 2 give a margin of 6 on every side, cut off at the page's edges.
  const int margin = static_cast<int>(std::ceil(room * (bottom - top)));
  left = std::max(0, left - margin);
  top = std::max(0, top - margin);
  right = std::min(picture.width, right + margin);
  bottom = std::min(picture.height, bottom + margin);
  out.raster.width = right - left;
  out.raster.height = bottom - top;
  out.raster.coverage.reserve(static_cast<std::size_t>(out.raster.width) *
                              static_cast<std::size_t>(out.raster.height));
  for (int y = top; y < bottom; ++y) {
    const auto start =
        picture.coverage.begin() + static_cast<std::ptrdiff_t>(y) * picture.width + left;
    out.raster.coverage.insert(out.raster.coverage.end(), start, start + out.raster.width);
  }
  // Pixels become document units here: column 6 at scale 4 is 1.5.
  out.placement.left = left / scale;
  out.placement.top = top / scale;
  return out;
}

}  // namespace text_export_spike
