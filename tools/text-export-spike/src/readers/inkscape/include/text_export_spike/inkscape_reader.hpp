#pragma once

// Inkscape as a reader: `inkscape --export-type=pdf a.svg b.svg ...`, many documents a call, the
// positions read back as the glyph origins of the PDF it writes for each (see pdf_glyph_origins
// for how exact they are). Inkscape draws installed fonts only, whatever the document embeds, so
// the reader runs in one of two ways: with the embedded font installed for its run alone (a
// fontconfig file of its own that adds a temporary folder holding the font's bytes), which says
// what a user who has the font sees, or with the fonts as installed, which says what a user
// without it sees. A cluster drawn in another face is marked (DocumentReading::other_face).
//
// Its pictures (DrawingReader::draw) are `inkscape --export-type=png --export-dpi=D` of each
// whole document (D = 96 times the scale: 96 user units an inch), as many a call as its PDFs,
// cut down to the row's ink.
//
// Inkscape is started from its argument list (no shell), with its standard streams on /dev/null,
// no display, and HOME and the XDG folders in the reader's temporary folder, so that it reads
// and writes nothing of the user's. A call that does not end within `call_time_limit` is killed
// with everything it started; a call that is killed or crashes fails the reader naming the
// documents it held; either way nothing is left running and the temporary folder goes with the
// reader. A document for which Inkscape writes no PDF is that document's problem.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>
#include <variant>

#include <ink_measure/ink_measure.hpp>
#include <text_export_spike/drawing_reader.hpp>
#include <text_export_spike/reader.hpp>

namespace text_export_spike {

struct InkscapeOptions {
  /// Debian's inkscape.
  std::filesystem::path executable = "/usr/bin/inkscape";
  /// The embedded font installed for the reader's run ("inkscape"), or the fonts as installed
  /// ("inkscape-system").
  bool embedded_font_installed = true;
  /// Documents given to one call of the program: each call starts Inkscape anew (about half a
  /// second) and then takes a few milliseconds a document.
  std::size_t documents_per_call = 200;
  /// For `inkscape --version`, which the reader asks once when it is made.
  std::chrono::milliseconds start_time_limit{120'000};
  /// From a call's start until it has written every PDF.
  std::chrono::milliseconds call_time_limit{120'000};
};

/// How Inkscape's rasterizer (cairo, with the glyph outlines it takes from FreeType) draws the
/// embedded font's glyphs, as the ink measurement models them: unhinted outlines, greyscale
/// coverage. Measured on its pictures at 8 device pixels a point (the drawing readers' test):
/// every glyph drawn in the embedded font scores above 0.999, and the outlines form's ink lies
/// within 0.004 pt of its on-screen place in x and in y. With the browsers' light hinting the
/// baselines of those outlines are found more than 0.02 pt off.
inline constexpr ink_measure::InkOptions INKSCAPE_INK_MODEL{ink_measure::Hinting::None};

/// What Inkscape does differently from the built-in reader, each measured by the readers' tests;
/// ready to show beside its results.
inline constexpr std::array<std::string_view, 4> INKSCAPE_DIFFERENCES = {
    "positions are its PDF's glyph origins: thousandths of an em (within 0.035 at size 10)",
    "textLength spreads the difference over the gaps between characters, not clusters",
    "a font the document embeds is never used: the embedded font is installed for this run",
    "characters missing from the embedded font are drawn from another font, with its advances",
};

/// As INKSCAPE_DIFFERENCES, with the fonts as installed.
inline constexpr std::array<std::string_view, 2> INKSCAPE_SYSTEM_DIFFERENCES = {
    "a font the document embeds is never used: it draws an installed font, as a user without "
    "the embedded font sees it, so its clusters are \"font not used\", never drift",
    "textLength spreads the difference over the gaps between characters, not clusters",
};

/// The reader, or why Inkscape cannot run (not installed, naming the Debian package; does not
/// start).
[[nodiscard]] std::variant<std::unique_ptr<Reader>, ReaderFailure> make_inkscape_reader(
    const InkscapeOptions& options);

}  // namespace text_export_spike
