#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <svg_reader/font_database.hpp>

namespace svg_reader {

/// How documents are read: defaults for what a document leaves open, and the fonts text is set
/// in. Nothing else (no system font, no file) is ever consulted.
struct Options {
  /// Used for text that names no family, for the generic families (serif, sans-serif, ...) and
  /// when no named family is in the database.
  std::string font_family = "Times New Roman";
  /// The root's font size, in user units.
  double font_size = 12;
  /// Resolution for absolute units (in, cm, mm, pt, pc).
  double dpi = 96;
  /// Languages for shaping when the document sets none; the first one is used.
  std::vector<std::string> languages{"en"};
  /// Most steps that matching the style sheets against the elements may take in one document;
  /// a document that needs more is refused. Each selector tried, compound tested, element
  /// stepped over and declaration applied is one step; ordinary documents need a few per element.
  std::size_t max_style_steps = 200'000'000;

  [[nodiscard]] FontDatabase& font_database() { return font_database_; }
  [[nodiscard]] const FontDatabase& font_database() const { return font_database_; }

 private:
  FontDatabase font_database_;
};

}  // namespace svg_reader
