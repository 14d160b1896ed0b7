#include <text_export_spike/librsvg_reader.hpp>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pdf_glyph_origins/pdf_glyph_origins.hpp>
#include <text_export_spike/readers/pdf_readings.hpp>

namespace text_export_spike {
namespace {

using readers::PrivateFonts;

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string version_text() {
  return std::to_string(rsvg_major_version) + "." + std::to_string(rsvg_minor_version) + "." +
         std::to_string(rsvg_micro_version);
}

struct HandleRelease {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleRelease>;

// The error's message, which it frees, prefixed with `what`.
std::string problem_from(std::string what, GError* error) {
  what += error != nullptr ? error->message : "no reason given";
  if (error != nullptr) {
    g_error_free(error);
  }
  return what;
}

// The document as librsvg reads it, with its size in pixels (nothing when it gives none); the
// problem when librsvg refuses it.
struct OpenDocument {
  Handle handle;
  gdouble width = 0;
  gdouble height = 0;
};

std::variant<OpenDocument, std::string> open_document(const std::string& document) {
  GError* error = nullptr;
  OpenDocument opened{Handle(rsvg_handle_new_from_data(
      reinterpret_cast<const guint8*>(document.data()), document.size(), &error))};
  if (!opened.handle) {
    return problem_from("librsvg refused the document: ", error);
  }
  if (rsvg_handle_get_intrinsic_size_in_pixels(opened.handle.get(), &opened.width,
                                               &opened.height) == FALSE ||
      !(opened.width > 0) || !(opened.height > 0)) {
    opened.width = 0;
    opened.height = 0;
  }
  return opened;
}

// Draws the document with one unit of `cr` a pixel of the document.
std::optional<std::string> render(const OpenDocument& opened, cairo_t* cr) {
  const RsvgRectangle viewport{0, 0, opened.width, opened.height};
  GError* error = nullptr;
  if (rsvg_handle_render_document(opened.handle.get(), cr, &viewport, &error) == FALSE) {
    return problem_from("librsvg could not draw the document: ", error);
  }
  return std::nullopt;
}

// Draws one document on the current page; its problem when librsvg refuses it.
std::optional<std::string> draw_document(cairo_surface_t* surface, cairo_t* cr,
                                         const std::string& document) {
  auto opened = open_document(document);
  std::optional<std::string> problem;
  if (auto* refused = std::get_if<std::string>(&opened)) {
    problem = std::move(*refused);
  } else {
    const auto& open = std::get<OpenDocument>(opened);
    if (open.width > 0) {
      cairo_pdf_surface_set_size(surface, open.width, open.height);
    }
    // One point of the page is one unit of the document's user space: the page is as large as
    // the document in pixels, and the tool's documents draw one unit a pixel.
    problem = render(open, cr);
  }
  cairo_show_page(cr);
  return problem;
}

// Runs `work` on a thread of its own, whose text layout uses `config` (the system's when null):
// librsvg lays text out with the calling thread's default font map, so a fresh one for this
// thread, with the reader's configuration, gone with the work.
template <class Work>
void with_fonts(FcConfig* config, const Work& work) {
  std::thread drawing([&] {
    PangoFontMap* font_map = pango_cairo_font_map_new();
    if (config != nullptr) {
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(font_map), config);
    }
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(font_map));
    g_object_unref(font_map);
    work();
    pango_cairo_font_map_set_default(nullptr);
  });
  drawing.join();
}

// The batch's PDF, one page per document, and each document's problem.
struct DrawnBatch {
  std::string pdf;
  std::vector<std::optional<std::string>> problems;
  std::optional<std::string> failure;
};

DrawnBatch draw_batch(std::span<const std::string> documents) {
  DrawnBatch drawn;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append_bytes, &drawn.pdf, 1, 1);
  cairo_t* cr = cairo_create(surface);
  for (const std::string& document : documents) {
    drawn.problems.push_back(draw_document(surface, cr, document));
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    drawn.failure = std::string("cairo could not write the PDF: ") +
                    cairo_status_to_string(cairo_surface_status(surface));
  }
  cairo_surface_destroy(surface);
  return drawn;
}

// Room around a row's ink, in its ink's heights, for a glyph the search finds away from it.
constexpr double INK_ROOM = 0.5;

// The document drawn at `scale` pixels per user unit on white paper, as coverage: one minus the
// mean of the colour channels (the documents draw black text on their own white page).
DocumentPicture picture_of(const std::string& document, double scale) {
  DocumentPicture picture;
  auto opened = open_document(document);
  if (auto* refused = std::get_if<std::string>(&opened)) {
    picture.problems.push_back(std::move(*refused));
    return picture;
  }
  const auto& open = std::get<OpenDocument>(opened);
  if (open.width <= 0) {
    picture.problems.emplace_back("librsvg gives the document no size to draw it at");
    return picture;
  }
  const int width = static_cast<int>(std::ceil(open.width * scale));
  const int height = static_cast<int>(std::ceil(open.height * scale));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    picture.problems.push_back(std::string("cairo cannot make a picture of ") +
                               std::to_string(width) + " x " + std::to_string(height) +
                               " pixels: " + cairo_status_to_string(cairo_surface_status(surface)));
    cairo_surface_destroy(surface);
    return picture;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  std::optional<std::string> problem = render(open, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  if (problem) {
    picture.problems.push_back(std::move(*problem));
  } else {
    ink_measure::Raster raster{width, height, {}};
    raster.coverage.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
      const auto* line =
          reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < width; ++x) {
        // cairo keeps a pixel as one native 32-bit word, 0x00RRGGBB.
        const std::uint32_t pixel = line[x];
        const unsigned sum = ((pixel >> 16U) & 0xFFU) + ((pixel >> 8U) & 0xFFU) + (pixel & 0xFFU);
        raster.coverage.push_back(1.0F - static_cast<float>(sum) / (3.0F * 255.0F));
      }
    }
    picture = inked_part(raster, scale, INK_ROOM);
  }
  cairo_surface_destroy(surface);
  return picture;
}

class LibrsvgReader final : public DrawingReader {
 public:
  LibrsvgReader(std::optional<PrivateFonts> fonts, FcConfig* config)
      : fonts_(std::move(fonts)), config_(config), face_(readers::embedded_face()) {}
  LibrsvgReader(const LibrsvgReader&) = delete;
  LibrsvgReader& operator=(const LibrsvgReader&) = delete;
  ~LibrsvgReader() override {
    if (config_ != nullptr) {
      FcConfigDestroy(config_);
    }
  }

  [[nodiscard]] ReaderIdentity identity() const override {
    ReaderIdentity identity{fonts_ ? "librsvg" : "librsvg-system", version_text(), {}};
    identity.differences = {
        "ignores textLength and the x list: draws the text at its own advances",
        "kerns, draws no ligatures",
        "positions as its PDF writes them: within 3/1000 em of where it drew",
        fonts_ ? "draws installed fonts only: the embedded font is installed for the run"
               : "draws installed fonts only: the embedded font is not used",
    };
    return identity;
  }

  [[nodiscard]] ReadResult read(std::span<const Document> documents) override {
    if (documents.empty()) {
      return std::vector<DocumentReading>();
    }
    const std::vector<std::string> texts = whole_texts(documents);
    DrawnBatch drawn;
    with_fonts(config_, [&] { drawn = draw_batch(texts); });
    if (drawn.failure) {
      return ReaderFailure{*drawn.failure};
    }
    auto pages = pdf_glyph_origins::read_glyph_origins(drawn.pdf, pdf_glyph_origins::Options());
    if (const auto* error = std::get_if<std::string>(&pages)) {
      return ReaderFailure{"the PDF librsvg drew cannot be read: " + *error};
    }
    const auto& read_pages = std::get<std::vector<pdf_glyph_origins::Page>>(pages);
    if (read_pages.size() != documents.size()) {
      return ReaderFailure{"the PDF librsvg drew has " + std::to_string(read_pages.size()) +
                           " pages for " + std::to_string(documents.size()) + " documents"};
    }
    std::vector<DocumentReading> readings;
    readings.reserve(documents.size());
    for (std::size_t i = 0; i < documents.size(); ++i) {
      if (drawn.problems[i]) {
        DocumentReading refused;
        refused.problems.push_back(*drawn.problems[i]);
        readings.push_back(std::move(refused));
      } else {
        readings.push_back(readers::reading_of_page(texts[i], read_pages[i], face_));
      }
    }
    return readings;
  }

  [[nodiscard]] ink_measure::InkOptions ink_model() const override { return LIBRSVG_INK_MODEL; }

  [[nodiscard]] DrawResult draw(std::span<const Document> documents, double scale) override {
    if (const auto problem = drawing_scale_problem(scale)) {
      return std::vector<DocumentPicture>(documents.size(), DocumentPicture{{}, {}, {*problem}});
    }
    std::vector<DocumentPicture> pictures;
    pictures.reserve(documents.size());
    with_fonts(config_, [&] {
      for (const Document& document : documents) {
        pictures.push_back(picture_of(document.text(), scale));
      }
    });
    return pictures;
  }

 private:
  std::optional<PrivateFonts> fonts_;
  FcConfig* config_;
  std::string face_;
};

}  // namespace

MadeLibrsvgReader make_librsvg_reader(const LibrsvgOptions& options) {
  if (!options.embedded_font_installed) {
    return std::make_unique<LibrsvgReader>(std::nullopt, nullptr);
  }
  auto fonts = PrivateFonts::create();
  if (auto* error = std::get_if<std::string>(&fonts)) {
    return ReaderFailure{"librsvg: cannot install the embedded font: " + *error};
  }
  FcConfig* config = FcConfigCreate();
  const std::string file = std::get<PrivateFonts>(fonts).config_file().string();
  if (config == nullptr ||
      FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) ==
          FcFalse ||
      FcConfigBuildFonts(config) == FcFalse) {
    if (config != nullptr) {
      FcConfigDestroy(config);
    }
    return ReaderFailure{"librsvg: fontconfig cannot load " + file};
  }
  return std::make_unique<LibrsvgReader>(std::move(std::get<PrivateFonts>(fonts)), config);
}

}  // namespace text_export_spike

// fontconfig keeps parts of every configuration it parses (the system's and the reader's) for
// the life of the process; under LeakSanitizer those are not this program's leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
