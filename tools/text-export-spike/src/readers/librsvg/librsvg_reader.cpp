#include <text_export_spike/librsvg_reader.hpp>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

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

// Draws one document on the current page; its problem when librsvg refuses it.
std::optional<std::string> draw_document(cairo_surface_t* surface, cairo_t* cr,
                                         const std::string& document) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document.data()),
                                                 document.size(), &error);
  std::optional<std::string> problem;
  if (handle == nullptr) {
    problem = std::string("librsvg refused the document: ") +
              (error != nullptr ? error->message : "no reason given");
  } else {
    gdouble width = 0;
    gdouble height = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) != FALSE && width > 0 &&
        height > 0) {
      cairo_pdf_surface_set_size(surface, width, height);
    }
    // One point of the page is one unit of the document's user space: the page is as large as
    // the document in pixels, and the tool's documents draw one unit a pixel.
    const RsvgRectangle viewport{0, 0, width, height};
    if (rsvg_handle_render_document(handle, cr, &viewport, &error) == FALSE) {
      problem = std::string("librsvg could not draw the document: ") +
                (error != nullptr ? error->message : "no reason given");
    }
    g_object_unref(handle);
  }
  if (error != nullptr) {
    g_error_free(error);
  }
  cairo_show_page(cr);
  return problem;
}

// The batch's PDF, one page per document, and each document's problem; the text layout of the
// calling thread uses `config` (the system's when null).
struct DrawnBatch {
  std::string pdf;
  std::vector<std::optional<std::string>> problems;
  std::optional<std::string> failure;
};

DrawnBatch draw_batch(std::span<const std::string> documents, FcConfig* config) {
  DrawnBatch drawn;
  // librsvg lays text out with the calling thread's default font map: a fresh one for this
  // thread, with the reader's configuration, gone with the batch.
  PangoFontMap* font_map = pango_cairo_font_map_new();
  if (config != nullptr) {
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(font_map), config);
  }
  pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(font_map));
  g_object_unref(font_map);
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
  pango_cairo_font_map_set_default(nullptr);
  return drawn;
}

class LibrsvgReader final : public Reader {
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
    std::thread drawing([&] { drawn = draw_batch(texts, config_); });
    drawing.join();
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
