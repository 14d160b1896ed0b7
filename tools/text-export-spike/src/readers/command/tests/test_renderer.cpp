// A renderer of the command reader's tests: draws the text of an SVG document (as the built-in
// reader lays it out, in the embedded font) into a PNG at 8 pixels a user unit, as the ink
// measurement models a reader's pixels, or into a PDF at 3/4 of a point a user unit, as a
// renderer at 96 dots an inch writes one.
//
//   test_renderer IN OUT [SHIFT]          every glyph SHIFT user units right of its place
//   test_renderer --pdf IN OUT [SHIFT]    a PDF instead of a picture
//   test_renderer --pdf-other-face IN OUT a PDF of the text in an installed font
//   test_renderer --pdf-two-pages IN OUT  a PDF of the text and a blank page after it
//   test_renderer --pdf-a4 IN OUT         a PDF of the text on an A4 page
//   test_renderer --pdf-header IN OUT     a PDF header and nothing else
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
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
constexpr double POINTS_PER_UNIT = 0.75;

int fail(const std::string& message) {
  std::cerr << "test_renderer: " << message << "\n";
  return 1;
}

enum class Output { png, pdf, pdf_other_face, pdf_two_pages, pdf_a4 };

// Draws every text of `texts` with cairo onto a PDF page as large as the document: in the
// embedded font at its glyphs' places, or, in an installed face, each text's characters from
// its first glyph's place on.
int write_pdf(const std::vector<text_export_spike::ExpectedText>& texts,
              const svg_reader::Tree& tree, Output output, const std::string& path) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 ||
      FT_New_Memory_Face(library, korvane_paint::ROBOTO.data(),
                         static_cast<FT_Long>(korvane_paint::ROBOTO.size()), 0, &face) != 0) {
    return fail("cannot load the embedded font");
  }
  // An A4 page holds the drawing in its corner, as a renderer that prints pages writes it.
  const bool a4 = output == Output::pdf_a4;
  cairo_surface_t* surface =
      cairo_pdf_surface_create(path.c_str(), a4 ? 595.0 : tree.width() * POINTS_PER_UNIT,
                               a4 ? 842.0 : tree.height() * POINTS_PER_UNIT);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, POINTS_PER_UNIT, POINTS_PER_UNIT);
  // Advances hinted to whole units would move every glyph after the first.
  cairo_font_options_t* font_options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(font_options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, font_options);
  cairo_font_options_destroy(font_options);
  cairo_font_face_t* embedded = cairo_ft_font_face_create_for_ft_face(face, 0);
  for (const text_export_spike::ExpectedText& text : texts) {
    if (text.glyphs.glyphs.empty()) {
      continue;
    }
    cairo_set_font_size(cr, text.glyphs.font_size);
    if (output == Output::pdf_other_face) {
      std::string characters;
      for (const auto& [start, cluster] : text.cluster_texts) {
        characters += cluster;
      }
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_move_to(cr, text.glyphs.glyphs.front().x, text.glyphs.glyphs.front().y);
      cairo_show_text(cr, characters.c_str());
      continue;
    }
    cairo_set_font_face(cr, embedded);
    std::vector<cairo_glyph_t> glyphs;
    for (const ink_measure::PlacedGlyph& glyph : text.glyphs.glyphs) {
      glyphs.push_back({glyph.id, glyph.x, glyph.y});
    }
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }
  cairo_show_page(cr);
  if (output == Output::pdf_two_pages) {
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(embedded);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (status != CAIRO_STATUS_SUCCESS) {
    return fail(std::string("cannot write the PDF: ") + cairo_status_to_string(status));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 3 && arguments[0] == "--pdf-header") {
    std::ofstream(arguments[2]) << "%PDF-1.7\n";
    return 0;
  }
  Output output = Output::png;
  if (!arguments.empty() && arguments[0].rfind("--pdf", 0) == 0) {
    output = arguments[0] == "--pdf"              ? Output::pdf
             : arguments[0] == "--pdf-other-face" ? Output::pdf_other_face
             : arguments[0] == "--pdf-two-pages"  ? Output::pdf_two_pages
             : arguments[0] == "--pdf-a4"         ? Output::pdf_a4
                                                  : Output::png;
    if (output == Output::png) {
      return fail("unknown option " + arguments[0]);
    }
    arguments.erase(arguments.begin());
  }
  if (arguments.size() != 2 && arguments.size() != 3) {
    return fail("usage: test_renderer [--pdf | --pdf-...] IN OUT [SHIFT]");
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
  for (text_export_spike::ExpectedText& text :
       std::get<std::vector<text_export_spike::ExpectedText>>(texts)) {
    for (ink_measure::PlacedGlyph& glyph : text.glyphs.glyphs) {
      glyph.x += shift;
    }
  }
  if (output != Output::png) {
    return write_pdf(std::get<std::vector<text_export_spike::ExpectedText>>(texts), tree, output,
                     arguments[1]);
  }
  const int width = static_cast<int>(tree.width() * SCALE);
  const int height = static_cast<int>(tree.height() * SCALE);
  std::vector<float> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (text_export_spike::ExpectedText& text :
       std::get<std::vector<text_export_spike::ExpectedText>>(texts)) {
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

// fontconfig keeps what it parses and matches (for the installed face) for the life of the
// process; under LeakSanitizer those are not this program's leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
