#pragma once

// The product's recorded drawing operations and the reader of a recorded draw list.
//
// Contract
// - `read_draw_list` takes the whole text of a draw list, a JSON array of operations, and gives
//   every operation in document order, or, at the first fault, no operation and one message
//   ending " at line {line} column {column}". It never throws for bad input (only for lack of
//   memory), keeps no state between calls, and does not recurse with the input's nesting.
// - Each operation is an object of one key, the variant's name, whose value is the content: an
//   object keyed by the field names (any order, unknown keys skipped) or an array of the fields
//   in declared order. Every field is required.
// - The document is expected to be UTF-8 text; every string that is kept is checked to be.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <json_reader/decode.hpp>
#include <korvane_doc/hash.hpp>
#include <korvane_geom/align.hpp>
#include <korvane_geom/pos2.hpp>
#include <korvane_geom/rect.hpp>
#include <korvane_paint/font.hpp>

namespace korvane_paint {

/// Four channels, kept in the order read. Read from JSON as an array of exactly four integers
/// from 0 to 255.
using Color = std::array<std::uint8_t, 4>;

/// An outline: {"width": .., "color": ..} or [width, color].
struct Stroke {
  float width = 0.0F;
  Color color{};

  friend bool operator==(const Stroke&, const Stroke&) = default;
};

/// Marks a `korvane_doc::Hash` that names an image's bytes.
struct ImageMarker {};

using Anchor = std::array<korvane_geom::Align, 2>;

namespace ops {

struct Rect {
  korvane_geom::Rect rect;
  float rounding = 0.0F;
  Color fill{};
  Stroke stroke;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct LineSegment {
  std::array<korvane_geom::Pos2, 2> points{};
  Stroke stroke;
  friend bool operator==(const LineSegment&, const LineSegment&) = default;
};

struct Line {
  std::vector<korvane_geom::Pos2> points;
  Stroke stroke;
  friend bool operator==(const Line&, const Line&) = default;
};

struct Circle {
  korvane_geom::Pos2 center;
  float radius = 0.0F;
  Color fill{};
  Stroke stroke;
  friend bool operator==(const Circle&, const Circle&) = default;
};

struct ConvexPolygon {
  std::vector<korvane_geom::Pos2> points;
  Color fill{};
  Stroke stroke;
  friend bool operator==(const ConvexPolygon&, const ConvexPolygon&) = default;
};

struct Text {
  korvane_geom::Rect rect;
  Anchor anchor{};
  std::string text;
  Font font;
  Color color{};
  friend bool operator==(const Text&, const Text&) = default;
};

struct RotatedText {
  korvane_geom::Pos2 pos;
  Anchor anchor{};
  std::string text;
  Font font;
  Color color{};
  float angle = 0.0F;
  friend bool operator==(const RotatedText&, const RotatedText&) = default;
};

struct TextWrapped {
  korvane_geom::Rect rect;
  Anchor anchor{};
  std::string text;
  Font font;
  Color color{};
  float max_width = 0.0F;
  friend bool operator==(const TextWrapped&, const TextWrapped&) = default;
};

struct Image {
  korvane_geom::Rect rect;
  korvane_doc::Hash<ImageMarker> hash;
  friend bool operator==(const Image&, const Image&) = default;
};

}  // namespace ops

/// One recorded drawing operation; the alternatives' order is the variant order of the format.
using DrawOp = std::variant<ops::Rect, ops::LineSegment, ops::Line, ops::Circle, ops::ConvexPolygon,
                            ops::Text, ops::RotatedText, ops::TextWrapped, ops::Image>;

struct DrawListError {
  std::string message;  // the whole text, ending " at line {line} column {column}"
};

[[nodiscard]] std::variant<std::vector<DrawOp>, DrawListError> read_draw_list(
    std::string_view document);

/// One of the operations that carry text, the only ones a harvest of labels keeps.
using TextOp = std::variant<ops::Text, ops::RotatedText, ops::TextWrapped>;

/// A text operation with its index among all the operations of its draw list, so that a label
/// can say where it came from.
struct TextOpEntry {
  std::size_t op_index = 0;
  TextOp op;
};

/// Reads a draw list exactly as `read_draw_list` does, refusing what it refuses with the same
/// message, but keeps only the text operations, in document order: every other operation is
/// checked in full and then dropped, so that no list of all operations is ever built.
[[nodiscard]] std::variant<std::vector<TextOpEntry>, DrawListError> read_text_ops(
    std::string_view document);

/// Below this a draw list is read on one thread: starting more costs more than they save.
inline constexpr std::size_t MIN_SHARE_BYTES = std::size_t{1} << 20;

/// read_text_ops on up to `jobs` threads, each reading a contiguous share of the operations of
/// at least `min_share_bytes`: the same result, or the same refusal, which is left to one reading
/// of the whole document.
[[nodiscard]] std::variant<std::vector<TextOpEntry>, DrawListError> read_text_ops(
    std::string_view document, std::size_t jobs, std::size_t min_share_bytes = MIN_SHARE_BYTES);

}  // namespace korvane_paint

namespace json_reader {
template <>
struct Decoder<korvane_paint::Stroke> {
  [[nodiscard]] static bool read(Reader& reader, korvane_paint::Stroke& out);
};
template <>
struct Decoder<korvane_paint::DrawOp> {
  [[nodiscard]] static bool read(Reader& reader, korvane_paint::DrawOp& out);
};
}  // namespace json_reader
