// One label through the tool's round trip: laid out on screen into rows, each row exported in
// one of the export forms and read back by the SVG reader. The first SETTINGS_SIZE bytes choose
// the label's size, its wrap width, the hinting and the export form; the rest is the text.
// Aborts when the layout does not give one x per character, when the reader gives a glyph the
// index of a character that the row does not have (the comparison looks each index up in the
// row's positions), or when the outlines leave a text node behind.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <svg_reader/svg_reader.hpp>
#include <text_export_spike/label.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/svg_export.hpp>
#include <text_export_spike/svg_measure.hpp>
#include <utf8/utf8.hpp>

#include "fuzz_check.hpp"

namespace {

constexpr const char* HARNESS = "round trip fuzz";

constexpr std::size_t SETTINGS_SIZE = 4 + 4 + 1;
// The density, place and font size at which debug_row lays out and exports every row.
constexpr float SCALE = 1.0F;
constexpr float PIXELS_PER_POINT = 8.0F;
constexpr float ELEMENT_X = 10.0F;
constexpr float ELEMENT_Y = 20.0F;

text_export_spike::Layouter& shared_layouter(bool no_hinting) {
  static text_export_spike::Layouter hinted(false);
  static text_export_spike::Layouter unhinted(true);
  return no_hinting ? unhinted : hinted;
}

// Bits 2 to 4 of the flags choose the form; the first two keep the meaning that bit 2 alone had
// when it chose between the textLength and the plain text, so that the corpus still does.
constexpr std::array<text_export_spike::ExportForm, 7> FORMS{
    text_export_spike::ExportForm::TextLength,
    text_export_spike::ExportForm::Plain,
    text_export_spike::ExportForm::SpacingAndGlyphs,
    text_export_spike::ExportForm::XList,
    text_export_spike::ExportForm::Words,
    text_export_spike::ExportForm::Clusters,
    text_export_spike::ExportForm::Outlines};
static_assert(FORMS.size() == text_export_spike::EXPORT_FORMS.size());

const svg_reader::Options& shared_svg_options() {
  static const svg_reader::Options options = text_export_spike::svg_options();
  return options;
}

// The reader takes its font from the options' database, so the document need not carry the
// font's base64 text that the exported documents embed for other readers; leaving it out keeps
// each run short.
std::string document_of(std::string_view element) {
  std::string document =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="40"><g font-family=")";
  document += text_export_spike::FONT_FAMILY;
  document += R"(" fill="black">)";
  document += element;
  document += "</g></svg>";
  return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < SETTINGS_SIZE) {
    return 0;
  }
  text_export_spike::Label label;
  float wrap_width = 0.0F;
  std::memcpy(&label.size, data, sizeof label.size);
  std::memcpy(&wrap_width, data + 4, sizeof wrap_width);
  const std::uint8_t flags = data[8];
  if ((flags & 1U) != 0) {
    label.wrap_width = wrap_width;
  }
  const bool no_hinting = (flags & 2U) != 0;
  const text_export_spike::ExportForm form = FORMS[((flags >> 2U) & 7U) % FORMS.size()];
  label.text.assign(reinterpret_cast<const char*>(data + SETTINGS_SIZE), size - SETTINGS_SIZE);

  const std::vector<text_export_spike::Row> rows =
      shared_layouter(no_hinting).lay(label, SCALE, PIXELS_PER_POINT);

  const std::vector<char32_t> characters = utf8::decode_all(label.text);
  const auto line_feeds =
      static_cast<std::size_t>(std::count(characters.begin(), characters.end(), U'\n'));
  std::size_t positions = 0;
  for (const text_export_spike::Row& row : rows) {
    if (row.xs.size() != utf8::decode_all(row.text).size()) {
      fuzz_check::fail(HARNESS, "a row whose positions do not match its characters one to one");
    }
    if (!std::all_of(row.xs.begin(), row.xs.end(), [](float x) { return std::isfinite(x); })) {
      fuzz_check::fail(HARNESS, "a row position that is not finite");
    }
    positions += row.xs.size();
  }
  if (positions != characters.size() - line_feeds) {
    fuzz_check::fail(HARNESS, "a layout that loses or invents characters");
  }

  for (const text_export_spike::Row& row : rows) {
    const std::string element =
        text_export_spike::text_element(row, form, ELEMENT_X, ELEMENT_Y, label.size * SCALE);
    const auto parsed = svg_reader::parse(document_of(element), shared_svg_options());
    // A refused document is a defined outcome (debug_row reports it and stops), not a fault.
    if (std::holds_alternative<svg_reader::Error>(parsed)) {
      continue;
    }
    const auto text_nodes = text_export_spike::svg_rows(std::get<svg_reader::Tree>(parsed));
    if (!text_export_spike::keeps_text(form) && !text_nodes.empty()) {
      fuzz_check::fail(HARNESS, "outlines that leave a text node behind");
    }
    for (const text_export_spike::GlyphRow& glyphs : text_nodes) {
      for (const text_export_spike::GlyphEntry& glyph : glyphs) {
        if (glyph.char_index >= row.xs.size()) {
          fuzz_check::fail(HARNESS, "a glyph whose character index lies past the row's characters");
        }
      }
    }
  }
  return 0;
}
