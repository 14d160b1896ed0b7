/*
 * Writes the report section that sets the embedded font's drawing of a row against the reader's.
 * append_ink_strips opens one figure per strip and calls append_image for each of its two coverage
 * buffers. grey_png encodes a buffer in memory, with libpng handing its output to append_bytes,
 * and the result goes into the page as a data URI. An empty result stands for a failed encoding
 * and becomes a line of text in place of the picture.
 */
#include "ink_strips.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <text_export_spike/base64.hpp>

namespace text_export_report {
namespace {

// libpng calls this several times for one picture, so it appends; the io pointer is the vector
// given to png_set_write_fn.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Ink coverage as a grey PNG of dark ink on white paper; nothing when libpng fails or the
// picture does not hold width x height pixels.
std::vector<std::uint8_t> grey_png(std::span<const std::uint8_t> coverage, int width, int height) {
  std::vector<std::uint8_t> out;
  // The signs are tested before the casts, which would turn a negative size into a huge one. The
  // exact match keeps every row pointer below inside the buffer.
  if (width <= 0 || height <= 0 ||
      coverage.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return out;
  }
  std::vector<std::uint8_t> grey(coverage.size());
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    grey[i] = static_cast<std::uint8_t>(255 - coverage[i]);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // A null info covers both failures, since info is also null when png is.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return out;
  }
  // libpng reports its errors by longjmp; nothing here needs unwinding.
  if (setjmp(png_jmpbuf(png)) != 0) {
    // out may already hold the first chunks, so an empty vector is returned, not a cut-off PNG.
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append_bytes, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, grey.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void append_image(Markup& page, const InkStrip& strip, std::span<const std::uint8_t> coverage,
                  const char* alt) {
  const std::vector<std::uint8_t> png = grey_png(coverage, strip.width, strip.height);
  if (png.empty()) {
    page.raw("<p class=\"problem\">").text(alt).raw(": no picture</p>");
    return;
  }
  page.raw("<img alt=\"").text(alt).raw("\" title=\"").text(alt);
  // Base64 has no character that markup needs escaped, so raw is enough.
  page.raw("\" src=\"data:image/png;base64,").raw(text_export_spike::base64_encode(png));
  page.raw("\">");
}

}  // namespace

void append_ink_strips(Markup& page, const ReportInput& input) {
  if (input.ink_strips.empty()) {
    return;
  }
  page.raw("<section id=\"ink-strips\"><h2>What the readers drew, worst rows</h2>");
  page.raw(
      "<p class=\"note\">Each row as the embedded font draws it, and under it the reader's own "
      "pixels at the same scale.</p>");
  for (const InkStrip& strip : input.ink_strips) {
    page.raw("<figure class=\"ink-strip\" style=\"margin:0 0 1em\"><figcaption>");
    page.text(strip.source).raw(": <span class=\"text\">").text(strip.text).raw("</span> at ");
    page.plain_number(static_cast<float>(strip.scale)).raw(" px/pt</figcaption>");
    page.raw("<div style=\"overflow-x:auto\">");
    // Both buffers are checked against the strip's one width and height, so they must have the
    // same size.
    append_image(page, strip, strip.font, "the embedded font");
    page.raw("<br>");
    append_image(page, strip, strip.reader, "the reader's pixels");
    page.raw("</div></figure>");
  }
  page.raw("</section>\n");
}

}  // namespace text_export_report
