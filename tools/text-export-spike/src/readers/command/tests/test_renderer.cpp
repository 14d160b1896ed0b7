// A renderer of the command reader's tests: draws the text of an SVG document (as the built-in
// reader lays it out, in the embedded font) into a PNG at 8 pixels a user unit, as the ink
// measurement models a reader's pixels.
//
//   test_renderer IN OUT [SHIFT]   every glyph SHIFT user units to the right of its place
//   test_renderer --pdf IN OUT     writes a PDF header instead of a picture
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include <ink_measure/ink_measure.hpp>
#include <korvane_paint/font.hpp>
#include <svg_reader/svg_reader.hpp>
#include <text_export_spike/svg_measure.hpp>

#include "document_glyphs.hpp"

namespace {

constexpr double SCALE = 8.0;

int fail(const std::string& message) {
  std::cerr << "test_renderer: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 3 && arguments[0] == "--pdf") {
    std::ofstream(arguments[2]) << "%PDF-1.7\n";
    return 0;
  }
  if (arguments.size() != 2 && arguments.size() != 3) {
    return fail("usage: test_renderer IN OUT [SHIFT]");
  }
  const double shift = arguments.size() == 3 ? std::strtod(arguments[2].c_str(), nullptr) : 0.0;
  std::ifstream in(arguments[0], std::ios::binary);
  const std::string document((std::istreambuf_iterator<char>(in)), {});
  const auto parsed = svg_reader::parse(document, text_export_spike::svg_options());
  if (const auto* error = std::get_if<svg_reader::Error>(&parsed)) {
    return fail(svg_reader::describe(document, *error));
  }
  const auto& tree = std::get<svg_reader::Tree>(parsed);
  auto texts = text_export_spike::document_glyphs(tree);
  if (const auto* problem = std::get_if<std::string>(&texts)) {
    return fail(*problem);
  }
  auto measurer = ink_measure::InkMeasurer::make(korvane_paint::ROBOTO);
  if (const auto* problem = std::get_if<std::string>(&measurer)) {
    return fail(*problem);
  }
  const int width = static_cast<int>(tree.width() * SCALE);
  const int height = static_cast<int>(tree.height() * SCALE);
  std::vector<float> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (text_export_spike::ExpectedText& text :
       std::get<std::vector<text_export_spike::ExpectedText>>(texts)) {
    for (ink_measure::PlacedGlyph& glyph : text.glyphs.glyphs) {
      glyph.x += shift;
    }
    const ink_measure::Raster drawn =
        std::get<ink_measure::InkMeasurer>(measurer).draw(text.glyphs, width, height, {SCALE});
    for (std::size_t i = 0; i < coverage.size(); ++i) {
      coverage[i] = 1.0F - (1.0F - coverage[i]) * (1.0F - drawn.coverage[i]);
    }
  }
  std::vector<std::uint8_t> grey(coverage.size());
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    grey[i] = static_cast<std::uint8_t>(std::lround(255.0F * (1.0F - coverage[i])));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  if (png_image_write_to_file(&image, arguments[1].c_str(), 0, grey.data(), 0, nullptr) == 0) {
    return fail(std::string("cannot write the picture: ") + image.message);
  }
  return 0;
}
