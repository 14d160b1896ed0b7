#pragma once

// The faces that the SVG reader sets text in, and CSS font matching over them.
//
// Contract
// - Loading never fails: bytes that hold no usable face add nothing, a collection adds each of
//   its faces. Faces are numbered from 0 in loading order; a number, once given, names the same
//   face in the database and in every copy of it.
// - A loaded face never changes. Copies of the database share the faces, and a face taken from
//   it keeps its bytes alive by itself.
// - `match` and `face_with_glyph` depend only on the faces loaded and the query.
// - Nothing here reads a file or consults the system's fonts.
// Assumes: `info` and `face` are given a number below `size()`.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svg_reader {

enum class FontStyle { Normal, Italic, Oblique };

/// What a face says about itself in its own tables.
struct FaceInfo {
  /// Typographic family names (name ID 16) first, then the family names (name ID 1), every
  /// language, without repeats.
  std::vector<std::string> families;
  int weight = 400;  // OS/2 usWeightClass, 1 to 1000
  int stretch = 5;   // CSS font-stretch as 1 (ultra-condensed) to 9 (ultra-expanded)
  FontStyle style = FontStyle::Normal;
};

/// The properties that CSS font matching selects a face by.
struct FontQuery {
  std::vector<std::string> families;  // in order of preference, generic families already resolved
  int weight = 400;
  int stretch = 5;
  FontStyle style = FontStyle::Normal;
};

struct LoadedFace;

/// The faces that text can be set in. Loading takes the bytes over and keeps them alive for as long
/// as any copy of the database, or any face taken from it, exists. Copies share the loaded faces,
/// which never change once loaded.
class FontDatabase {
 public:
  /// Loads every face that `data` holds (a single font or a collection). Bytes that hold no
  /// usable face add nothing.
  void load_font_data(std::vector<std::uint8_t> data);

  [[nodiscard]] std::size_t size() const { return faces_.size(); }
  [[nodiscard]] const FaceInfo& info(std::size_t face) const;

  /// The face chosen by CSS Fonts 3 §5.2 font matching: the first family of the list that the
  /// database knows (names compare ASCII case-insensitively), then stretch, style and weight
  /// within it. Without a known family, the best match by stretch, style and weight over every
  /// face. Empty when the database holds no face.
  [[nodiscard]] std::optional<std::size_t> match(const FontQuery& query) const;

  /// The first face, in loading order, that maps `code_point` to a glyph.
  [[nodiscard]] std::optional<std::size_t> face_with_glyph(char32_t code_point) const;

  [[nodiscard]] const std::shared_ptr<const LoadedFace>& face(std::size_t face) const {
    return faces_[face];
  }

 private:
  std::vector<std::shared_ptr<const LoadedFace>> faces_;
  std::vector<FaceInfo> infos_;  // beside faces_, one per face
};

}  // namespace svg_reader
