// Glyphs drawn with cairo at chosen origins into a PDF, read back: the origins, the baselines and
// the face come out as drawn.
#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include <embedded_font/roboto.hpp>
#include <pdf_glyph_origins/pdf_glyph_origins.hpp>

namespace pdf_glyph_origins {
namespace {

constexpr double FONT_SIZE = 10.0;
// cairo writes positions in thousandths of an em and leaves out adjustments below three of them,
// so what it writes is within this of what it was asked to draw.
constexpr double WRITER_ROUNDING = 3.5e-3 * FONT_SIZE;

// One run of glyphs: its characters (ASCII, one glyph each) and each one's origin.
struct GlyphRun {
  std::string text;
  std::vector<double> x;
  double baseline;
};

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

class PdfGlyphOrigins : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    ASSERT_EQ(FT_New_Memory_Face(library_, embedded_font::ROBOTO.data(),
                                 static_cast<FT_Long>(embedded_font::ROBOTO.size()), 0, &face_),
              0);
  }
  void TearDown() override {
    if (face_ != nullptr) {
      FT_Done_Face(face_);
    }
    FT_Done_FreeType(library_);
  }

  // As cairo declares it in the PDF: in thousandths of an em.
  [[nodiscard]] double declared_descent_per_em() const {
    return std::round(-1000.0 * face_->descender / face_->units_per_EM) / 1000.0;
  }

  // A PDF of 200 x 40 points, one page per entry of `pages`, each drawing its runs.
  [[nodiscard]] std::string pdf(const std::vector<std::vector<GlyphRun>>& pages) const {
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append_bytes, &bytes, 200, 40);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face_, 0);
    cairo_set_font_face(cr, font);
    cairo_set_font_size(cr, FONT_SIZE);
    for (const std::vector<GlyphRun>& runs : pages) {
      for (const GlyphRun& run : runs) {
        std::vector<cairo_glyph_t> glyphs;
        for (std::size_t i = 0; i < run.text.size(); ++i) {
          glyphs.push_back({FT_Get_Char_Index(face_, static_cast<unsigned char>(run.text[i])),
                            run.x[i], run.baseline});
        }
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
      }
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(font);
    return bytes;
  }

  [[nodiscard]] std::vector<Page> read(const std::string& bytes, const Options& options) const {
    auto result = read_glyph_origins(bytes, options);
    if (const auto* error = std::get_if<std::string>(&result)) {
      ADD_FAILURE() << *error;
      return {};
    }
    return std::get<std::vector<Page>>(std::move(result));
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Origins off any advance (as kerning, letter spacing or a stretch leave them), two words.
const std::vector<GlyphRun> TWO_WORDS = {
    {"Wave", {10.0, 19.137, 24.5, 29.871}, 20.25},
    {"To", {60.333, 65.5}, 20.25},
};

TEST_F(PdfGlyphOrigins, GivesEachGlyphItsOriginBaselineAndFace) {
  Options options;
  options.descent_per_em.emplace("Roboto-Regular", declared_descent_per_em());
  const std::vector<Page> pages = read(pdf({TWO_WORDS}), options);
  ASSERT_EQ(pages.size(), 1U);
  std::vector<std::pair<std::string, double>> expected;
  for (const GlyphRun& run : TWO_WORDS) {
    for (std::size_t i = 0; i < run.text.size(); ++i) {
      expected.emplace_back(run.text.substr(i, 1), run.x[i]);
    }
  }
  ASSERT_EQ(pages[0].glyphs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Glyph& glyph = pages[0].glyphs[i];
    EXPECT_EQ(glyph.text, expected[i].first) << i;
    EXPECT_NEAR(glyph.x, expected[i].second, WRITER_ROUNDING) << glyph.text;
    ASSERT_TRUE(glyph.baseline_y.has_value()) << glyph.text;
    EXPECT_NEAR(*glyph.baseline_y, 20.25, 1e-3) << glyph.text;
    EXPECT_EQ(glyph.face, "Roboto-Regular");
  }
}

TEST_F(PdfGlyphOrigins, ConvertsToUserUnitsAndLeavesAnUnknownBaselineUnset) {
  Options options;
  options.user_units_per_page_unit = 4.0 / 3.0;
  const std::vector<Page> pages = read(pdf({TWO_WORDS}), options);
  ASSERT_EQ(pages.size(), 1U);
  EXPECT_NEAR(pages[0].width, 200.0 * 4.0 / 3.0, 1e-9);
  EXPECT_NEAR(pages[0].height, 40.0 * 4.0 / 3.0, 1e-9);
  ASSERT_EQ(pages[0].glyphs.size(), 6U);
  EXPECT_NEAR(pages[0].glyphs[0].x, 10.0 * 4.0 / 3.0, 1e-3);
  EXPECT_NEAR(pages[0].glyphs[4].x, 60.333 * 4.0 / 3.0, WRITER_ROUNDING * 4.0 / 3.0);
  for (const Glyph& glyph : pages[0].glyphs) {
    EXPECT_FALSE(glyph.baseline_y.has_value()) << glyph.text;
  }
}

TEST_F(PdfGlyphOrigins, KeepsPagesApartAndInOrder) {
  const std::vector<Page> pages =
      read(pdf({{{"ab", {10.0, 15.5}, 20.0}}, {}, {{"c", {42.25}, 30.0}}}), Options());
  ASSERT_EQ(pages.size(), 3U);
  for (const Page& page : pages) {
    EXPECT_EQ(page.width, 200.0);
    EXPECT_EQ(page.height, 40.0);
  }
  ASSERT_EQ(pages[0].glyphs.size(), 2U);
  EXPECT_EQ(pages[0].glyphs[1].text, "b");
  EXPECT_NEAR(pages[0].glyphs[1].x, 15.5, WRITER_ROUNDING);
  EXPECT_TRUE(pages[1].glyphs.empty());
  ASSERT_EQ(pages[2].glyphs.size(), 1U);
  EXPECT_EQ(pages[2].glyphs[0].text, "c");
  EXPECT_NEAR(pages[2].glyphs[0].x, 42.25, 1e-3);  // a run's first glyph is placed exactly
}

TEST_F(PdfGlyphOrigins, RefusesWhatIsNotAReadablePdf) {
  const std::string whole = pdf({TWO_WORDS});
  for (const std::string& bytes :
       {std::string(), std::string("<svg/>"), whole.substr(0, whole.size() / 3)}) {
    const auto result = read_glyph_origins(bytes, Options());
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << bytes.size() << " bytes";
    EXPECT_EQ(std::get<std::string>(result),
              "not a readable PDF (" + std::to_string(bytes.size()) + " bytes)");
  }
}

TEST(FaceWithoutSubsetTag, DropsOnlyASubsetTag) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"UOXEIP+Roboto-Regular", "Roboto-Regular"},
      {"Roboto-Regular", "Roboto-Regular"},
      {"ABCDE+Roboto", "ABCDE+Roboto"},    // five letters: no tag
      {"ABCdEF+Roboto", "ABCdEF+Roboto"},  // a tag is upper case
      {"ABCDEF+", "ABCDEF+"},              // nothing after it
      {"", ""},
  };
  for (const auto& [name, face] : cases) {
    EXPECT_EQ(face_without_subset_tag(name), face) << name;
  }
}

}  // namespace
}  // namespace pdf_glyph_origins
