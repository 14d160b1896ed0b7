#pragma once

// Where a PDF puts each glyph: for every page, its size and its glyphs in order with the x of each
// glyph's origin, its baseline where the face's descent is known, and the face it is drawn in,
// read with poppler's text layout. Used to read back what a renderer that writes PDF made of a
// document.
//
// Exactness and assumptions:
// - x is the glyph's origin as the PDF's text state places it (poppler's character edge): exact
//   to what the PDF says, kerning, spacing and any stretch included. What the PDF says is the
//   writer's rounding of where the renderer drew: cairo, for one, writes positions in thousandths
//   of an em and leaves out adjustments of less than three, so its x is within 3/1000 em of the
//   drawn origin (0.03 user units at font size 10); the first glyph of a run is exact.
// - poppler gives no baseline, only a box per glyph from the face's ascent to its descent as the
//   PDF declares them. The baseline is that box's bottom less the face's descent, so it is given
//   only for faces whose declared descent per em the caller supplies (Options::descent_per_em,
//   which writers round to thousandths of an em); for others it is left unset, never guessed.
// - Horizontal text, unrotated pages, and a page whose top left corner is the document's origin
//   (y grows downwards, as in SVG). Positions are converted to the document's user units by one
//   factor (Options::user_units_per_page_unit), the PDF's page unit being the point.
// - Order and text are poppler's: words in reading order, each word's characters in the order of
//   the Unicode text the PDF maps its glyphs to. A glyph that maps to several characters (a
//   ligature) gives one entry per character, poppler sharing the glyph's advance among them.
//   Spaces break words and are not glyphs here: their positions are not given.
// - Face names lose the six-letter subset tag ("ABCDEF+Roboto-Regular" is "Roboto-Regular").

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pdf_glyph_origins {

struct Glyph {
  /// The character the glyph stands for, as UTF-8 (one Unicode scalar value).
  std::string text;
  /// The origin's x, in user units.
  double x = 0;
  /// The baseline's y, in user units, when the face's descent is known.
  std::optional<double> baseline_y;
  /// The face the glyph is drawn in, without its subset tag.
  std::string face;
};

struct Page {
  std::vector<Glyph> glyphs;
  /// The page's size (its crop box, what a viewer shows), in user units.
  double width = 0;
  double height = 0;
};

struct Options {
  /// Document user units per PDF point: 1 for a PDF drawn at one point per user unit, 4/3 for
  /// one drawn at 96 user units per inch (as most SVG renderers write it).
  double user_units_per_page_unit = 1.0;
  /// Per face name (without subset tag), the face's descent below the baseline as a positive
  /// fraction of the font size.
  std::map<std::string, double, std::less<>> descent_per_em = {};
};

/// Each page's glyphs, in page order; the message (ready to show) says why the bytes could not be
/// read as a PDF.
[[nodiscard]] std::variant<std::vector<Page>, std::string> read_glyph_origins(
    std::string_view pdf, const Options& options);

/// The face name without the subset tag that PDF writers put before a subset's name.
[[nodiscard]] std::string face_without_subset_tag(std::string_view name);

}  // namespace pdf_glyph_origins
