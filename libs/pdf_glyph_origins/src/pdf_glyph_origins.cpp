/*
 * Hands the bytes to poppler, walks its pages in order and flattens each page's words into one
 * list of glyphs scaled to user units. read_glyph_origins makes one Page per PDF page and
 * append_word fills it, with one character index picking the text, box and font name alike. A page
 * that cannot be created ends the read with a message, and the pages already read are dropped.
 */
#include <pdf_glyph_origins/pdf_glyph_origins.hpp>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <memory>
#include <mutex>

#include <utf8/utf8.hpp>

namespace pdf_glyph_origins {
namespace {

// poppler writes its complaints about a damaged file to standard error unless told otherwise; a
// library prints nothing, and what matters of them reaches the caller as the error returned.
void discard_poppler_message(const std::string& /*message*/, void* /*closure*/) {}

// The message handler is shared by the whole process, so it is installed once, even when several
// threads read at the same time.
void silence_poppler() {
  static std::once_flag silenced;
  std::call_once(silenced,
                 [] { poppler::set_debug_error_function(discard_poppler_message, nullptr); });
}

// The characters of `text` (UTF-8), one string each: poppler counts a word's boxes by them.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const utf8::Decoded decoded = utf8::decode(p, end);
    // A decoded length of 0 becomes U+FFFD and still advances one byte, so the loop ends on
    // malformed text too.
    const std::size_t length = decoded.length == 0 ? 1 : decoded.length;
    out.emplace_back(decoded.length == 0 ? std::string("\xEF\xBF\xBD") : std::string(p, length));
    p += length;
  }
  return out;
}

void append_word(const poppler::text_box& word, const Options& options, Page& page) {
  const poppler::byte_array utf8_bytes = word.text().to_utf8();
  const std::vector<std::string> text =
      characters(std::string(utf8_bytes.begin(), utf8_bytes.end()));
  const double size = word.get_font_size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const poppler::rectf box = word.char_bbox(i);
    Glyph glyph;
    glyph.text = text[i];
    glyph.x = box.x() * options.user_units_per_page_unit;
    glyph.face = face_without_subset_tag(word.get_font_name(static_cast<int>(i)));
    if (const auto descent = options.descent_per_em.find(glyph.face);
        descent != options.descent_per_em.end()) {
      // With y growing downwards, y plus height is the box's bottom: y 10, height 12, size 10 and
      // descent 0.25 give 19.5 points, or 26 at 4/3 units per point.
      glyph.baseline_y =
          (box.y() + box.height() - descent->second * size) * options.user_units_per_page_unit;
    }
    page.glyphs.push_back(std::move(glyph));
  }
}

}  // namespace

std::string face_without_subset_tag(std::string_view name) {
  constexpr std::size_t TAG = 6;
  // Requiring more than seven bytes keeps name[TAG] in range and leaves a bare "ABCDEF+" whole.
  if (name.size() > TAG + 1 && name[TAG] == '+') {
    bool tag = true;
    for (std::size_t i = 0; i < TAG; ++i) {
      tag = tag && name[i] >= 'A' && name[i] <= 'Z';
    }
    if (tag) {
      name.remove_prefix(TAG + 1);
    }
  }
  return std::string(name);
}

std::variant<std::vector<Page>, std::string> read_glyph_origins(std::string_view pdf,
                                                                const Options& options) {
  // poppler takes the length as an int, so this must come before the cast below.
  if (pdf.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::string("the PDF is too large to read (") + std::to_string(pdf.size()) + " bytes)";
  }
  silence_poppler();
  // poppler reads the bytes in place: they outlive the document, which goes away here.
  const std::unique_ptr<poppler::document> document(
      poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
  if (document == nullptr) {
    return std::string("not a readable PDF (") + std::to_string(pdf.size()) + " bytes)";
  }
  if (document->is_locked()) {
    return std::string("the PDF is encrypted");
  }
  std::vector<Page> pages;
  for (int index = 0; index < document->pages(); ++index) {
    const std::unique_ptr<poppler::page> page(document->create_page(index));
    if (page == nullptr) {
      return "page " + std::to_string(index + 1) + " of the PDF cannot be read";
    }
    // This reference holds only until the next emplace_back, so it stays within one iteration.
    Page& read = pages.emplace_back();
    const poppler::rectf box = page->page_rect();
    read.width = box.width() * options.user_units_per_page_unit;
    read.height = box.height() * options.user_units_per_page_unit;
    // The font option is needed for the names and sizes append_word asks for.
    for (const poppler::text_box& word : page->text_list(poppler::page::text_list_include_font)) {
      append_word(word, options, read);
    }
  }
  return pages;
}

}  // namespace pdf_glyph_origins
