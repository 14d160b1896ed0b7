#pragma once

// A reader that draws what it reads: besides its reading, it gives its own pixels of each
// document, and says how it rasterizes glyphs so that the ink measurement (ink_measure.hpp)
// fits its pictures with a glyph model that matches. The browsers draw through their pages
// (browser_reader.hpp); librsvg and Inkscape through their own rasterizers.

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <ink_measure/ink_measure.hpp>
#include <text_export_spike/reader.hpp>

namespace text_export_spike {

/// What a reader drew of one document: the part of its picture that holds the document's text
/// (with room around it for ink that leaves the text's box), as ink coverage, and where that
/// part lies in the user space of the document's root. No text gives an empty raster.
struct DocumentPicture {
  ink_measure::Raster raster;
  ink_measure::RasterPlacement placement;
  /// Why there is no picture, each a message ready to show; empty when there is one.
  std::vector<std::string> problems;
};

using DrawResult = std::variant<std::vector<DocumentPicture>, ReaderFailure>;

/// The largest scale any reader draws at: beyond it one row's picture would not fit in memory.
inline constexpr double LARGEST_DRAWING_SCALE = 64.0;

class DrawingReader : public Reader {
 public:
  /// How this reader draws the embedded font's glyphs, as the ink measurement models them; each
  /// reader's header says how well its pictures fit it.
  [[nodiscard]] virtual ink_measure::InkOptions ink_model() const = 0;

  /// One picture per document, in the same order, drawn at `scale` device pixels per user unit
  /// of the document's root. A document's own fault is a problem of its picture, and a scale
  /// that is not a positive number up to LARGEST_DRAWING_SCALE one of every picture; a failure
  /// is as for `read`.
  [[nodiscard]] virtual DrawResult draw(std::span<const Document> documents, double scale) = 0;
};

/// Why a reader does not draw at `scale` (the problem every picture then gets), or nothing
/// when it does.
[[nodiscard]] std::optional<std::string> drawing_scale_problem(double scale);

/// The part of `picture` (a whole document drawn at `scale` device pixels per user unit, its
/// root's origin at the raster's top-left corner) that holds ink, with room around it of `room`
/// times the ink's height (for the search of a glyph drawn away from its ink), as a
/// DocumentPicture: a reader that draws the whole page keeps only the row's pixels. A picture
/// with no ink gives an empty raster.
[[nodiscard]] DocumentPicture inked_part(const ink_measure::Raster& picture, double scale,
                                         double room);

}  // namespace text_export_spike
