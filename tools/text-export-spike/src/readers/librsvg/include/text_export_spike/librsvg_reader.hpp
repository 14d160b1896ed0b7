#pragma once

// librsvg as a reader: each document drawn by librsvg's C API onto a page of a cairo PDF in this
// process, a batch's documents on the pages of one PDF, the positions read back as the glyph
// origins of the PDF (see pdf_glyph_origins for how exact they are). librsvg draws installed fonts
// only, whatever the document embeds, so the reader runs in one of two ways: with the embedded
// font installed for it alone (a fontconfig configuration of its own that adds a temporary folder
// holding the font's bytes), which says what a user who has the font sees, or with the fonts as
// installed, which says what a user without it sees. A cluster drawn in another face is marked
// (DocumentReading::other_face), never measured.
//
// Its pictures (DrawingReader::draw) are librsvg's own rendering of each whole document into a
// cairo image surface at the asked scale, taken as ink coverage and cut down to the row's ink.
//
// Each batch is drawn on a thread of the reader's making, whose text layout uses the reader's
// font configuration: readers of either way may run side by side in one process. A document
// librsvg refuses is that document's problem; the reader fails only when it cannot draw at all.

#include <array>
#include <memory>
#include <string_view>
#include <variant>

#include <ink_measure/ink_measure.hpp>
#include <text_export_spike/drawing_reader.hpp>
#include <text_export_spike/reader.hpp>

namespace text_export_spike {

struct LibrsvgOptions {
  /// The embedded font installed for the reader's run ("librsvg"), or the fonts as installed
  /// ("librsvg-system").
  bool embedded_font_installed = true;
};

/// What librsvg does differently from the built-in reader, each measured by the readers' tests;
/// ready to show beside its results.
inline constexpr std::array<std::string_view, 5> LIBRSVG_DIFFERENCES = {
    "positions are its PDF's glyph origins: thousandths of an em (within 0.035 at size 10)",
    "textLength and the x list are ignored: the text stays at its own advances",
    "no ligatures: each character at its own glyph's advance",
    "a font the document embeds is never used: the embedded font is installed for this run",
    "characters missing from the embedded font are drawn from another font, with its advances",
};

/// As LIBRSVG_DIFFERENCES, with the fonts as installed.
inline constexpr std::array<std::string_view, 3> LIBRSVG_SYSTEM_DIFFERENCES = {
    "a font the document embeds is never used: it draws an installed font, as a user without "
    "the embedded font sees it, so its clusters are \"font not used\", never drift",
    "textLength and the x list are ignored: the text stays at its own advances",
    "no ligatures: each character at its own glyph's advance",
};

/// How librsvg's rasterizer (cairo, with the glyph outlines pango gives it) draws the embedded
/// font's glyphs, as the ink measurement models them: unhinted outlines, greyscale coverage.
/// Measured on its pictures at 8 device pixels a point (the drawing readers' test): every glyph
/// drawn in the embedded font scores above 0.999, and the outlines form's ink lies within
/// 0.004 pt of its on-screen place in x and in y. With the browsers' light hinting the baselines
/// of those outlines are found more than 0.02 pt off.
inline constexpr ink_measure::InkOptions LIBRSVG_INK_MODEL{ink_measure::Hinting::None};

using MadeLibrsvgReader = std::variant<std::unique_ptr<Reader>, ReaderFailure>;

[[nodiscard]] MadeLibrsvgReader make_librsvg_reader(const LibrsvgOptions& options);

}  // namespace text_export_spike
