#pragma once

// What the readers that render a document to PDF share: the reading of a document from the
// glyphs of the page it was drawn on, and the embedded font installed for a renderer that only
// draws installed fonts.
//
// A renderer's PDF says where each glyph's origin is and which face drew it (see
// pdf_glyph_origins), not which character of the text node it stands for: the glyphs are mapped
// onto the text nodes' characters, as the built-in reader counts them, in order. The PDF has no
// glyphs for spaces, so whitespace may go without one; every other character must have one, in
// the text's order, else the text node's row is left empty and the reading says which characters
// did not map.

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include <pdf_glyph_origins/pdf_glyph_origins.hpp>
#include <text_export_spike/reader.hpp>
#include <text_export_spike/readers/child_process.hpp>

namespace text_export_spike::readers {

/// The name of the embedded font's face as a PDF names it (its PostScript name).
[[nodiscard]] std::string embedded_face();

/// The reading of `document` from the glyphs of the page it was drawn on. A glyph drawn in
/// another face than `face` marks its character's cluster (DocumentReading::other_face); when no
/// glyph is in `face`, the font was not used at all.
[[nodiscard]] DocumentReading reading_of_page(const std::string& document,
                                              const pdf_glyph_origins::Page& page,
                                              std::string_view face);

/// The embedded font installed for one renderer's run: a temporary folder holding the font's
/// bytes and a fontconfig file that adds that folder to the system's configuration, with a cache
/// folder of its own, so that nothing is written outside the folder.
class PrivateFonts {
 public:
  /// The folder made and filled; the message says why not.
  [[nodiscard]] static std::variant<PrivateFonts, std::string> create();

  /// The fontconfig file (for FONTCONFIG_FILE, or to parse into a configuration).
  [[nodiscard]] std::filesystem::path config_file() const;

 private:
  explicit PrivateFonts(TemporaryDirectory directory) : directory_(std::move(directory)) {}
  TemporaryDirectory directory_;
};

}  // namespace text_export_spike::readers
