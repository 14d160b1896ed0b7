/*
 * Reads a recorded draw list in two ways that share one variant table and one set of content
 * readers. For the full list, a matched variant name gives an index, the index picks a reader, and
 * that reader fills the matching alternative of a DrawOp in place. For text alone, the same index
 * picks a reader that fills a reusable scratch object and moves text operations out of it. Both
 * ways stop at the first fault and return the reader's message instead of what was gathered.
 */
#include <korvane_paint/record.hpp>

#include <tuple>
#include <type_traits>
#include <utility>

namespace korvane_paint {
namespace {

using json_reader::read_fields;
using json_reader::Reader;

// The content of each variant, in either struct form.

bool read_content(Reader& reader, ops::Rect& out) {
  using Op = ops::Rect;
  // Each member pointer is paired with the name at the same place, and the array form takes its
  // values in this order too, so both lists must change together. The quoted type name appears in
  // refusals.
  return read_fields<&Op::rect, &Op::rounding, &Op::fill, &Op::stroke>(
      reader, out, "struct variant DrawOp::Rect", {"rect", "rounding", "fill", "stroke"});
}

bool read_content(Reader& reader, ops::LineSegment& out) {
  using Op = ops::LineSegment;
  return read_fields<&Op::points, &Op::stroke>(reader, out, "struct variant DrawOp::LineSegment",
                                               {"points", "stroke"});
}

bool read_content(Reader& reader, ops::Line& out) {
  using Op = ops::Line;
  return read_fields<&Op::points, &Op::stroke>(reader, out, "struct variant DrawOp::Line",
                                               {"points", "stroke"});
}

bool read_content(Reader& reader, ops::Circle& out) {
  using Op = ops::Circle;
  return read_fields<&Op::center, &Op::radius, &Op::fill, &Op::stroke>(
      reader, out, "struct variant DrawOp::Circle", {"center", "radius", "fill", "stroke"});
}

bool read_content(Reader& reader, ops::ConvexPolygon& out) {
  using Op = ops::ConvexPolygon;
  return read_fields<&Op::points, &Op::fill, &Op::stroke>(
      reader, out, "struct variant DrawOp::ConvexPolygon", {"points", "fill", "stroke"});
}

bool read_content(Reader& reader, ops::Text& out) {
  using Op = ops::Text;
  return read_fields<&Op::rect, &Op::anchor, &Op::text, &Op::font, &Op::color>(
      reader, out, "struct variant DrawOp::Text", {"rect", "anchor", "text", "font", "color"});
}

bool read_content(Reader& reader, ops::RotatedText& out) {
  using Op = ops::RotatedText;
  return read_fields<&Op::pos, &Op::anchor, &Op::text, &Op::font, &Op::color, &Op::angle>(
      reader, out, "struct variant DrawOp::RotatedText",
      {"pos", "anchor", "text", "font", "color", "angle"});
}

bool read_content(Reader& reader, ops::TextWrapped& out) {
  using Op = ops::TextWrapped;
  return read_fields<&Op::rect, &Op::anchor, &Op::text, &Op::font, &Op::color, &Op::max_width>(
      reader, out, "struct variant DrawOp::TextWrapped",
      {"rect", "anchor", "text", "font", "color", "max_width"});
}

bool read_content(Reader& reader, ops::Image& out) {
  using Op = ops::Image;
  return read_fields<&Op::rect, &Op::hash>(reader, out, "struct variant DrawOp::Image",
                                           {"rect", "hash"});
}

constexpr std::size_t DRAW_OP_COUNT = std::variant_size_v<DrawOp>;

// The order must be that of DrawOp's alternatives, because the index found here also selects the
// reader: `Text` is entry 5 here and alternative 5 there. The array's size follows DrawOp by
// itself; its order does not.
constexpr std::array<json_reader::Variant, DRAW_OP_COUNT> DRAW_OP_VARIANTS{{
    {"Rect", json_reader::VariantKind::Struct},
    {"LineSegment", json_reader::VariantKind::Struct},
    {"Line", json_reader::VariantKind::Struct},
    {"Circle", json_reader::VariantKind::Struct},
    {"ConvexPolygon", json_reader::VariantKind::Struct},
    {"Text", json_reader::VariantKind::Struct},
    {"RotatedText", json_reader::VariantKind::Struct},
    {"TextWrapped", json_reader::VariantKind::Struct},
    {"Image", json_reader::VariantKind::Struct},
}};

using AlternativeReader = bool (*)(Reader&, DrawOp&);

template <std::size_t... Index>
constexpr auto alternative_readers(std::index_sequence<Index...>) {
  // One captureless lambda per index, so each converts to a plain function pointer and the table
  // can be built at compile time. emplace puts a fresh alternative into `out` before reading, so
  // after a refusal `out` holds that alternative, perhaps partly filled.
  return std::array<AlternativeReader, sizeof...(Index)>{
      [](Reader& reader, DrawOp& out) { return read_content(reader, out.emplace<Index>()); }...};
}

/// One operation of each kind, read into again and again: a vector keeps its capacity, so that
/// once every kind has been seen, checking an operation allocates nothing.
template <class Variant>
struct OneOfEach;
template <class... Op>
struct OneOfEach<std::variant<Op...>> {
  std::tuple<Op...> ops;
};
using Scratch = OneOfEach<DrawOp>;

/// Reads the content of alternative I into the scratch and moves a text operation out.
using ScratchReader = bool (*)(Reader&, Scratch&, std::size_t, std::vector<TextOpEntry>&);

template <std::size_t... Index>
constexpr auto scratch_readers(std::index_sequence<Index...>) {
  return std::array<ScratchReader, sizeof...(Index)>{[](Reader& reader, Scratch& scratch,
                                                        std::size_t op_index,
                                                        std::vector<TextOpEntry>& text_ops) {
    auto& op = std::get<Index>(scratch.ops);
    if (!read_content(reader, op)) {
      return false;
    }
    // True for the three text structs, which are TextOp's alternatives. For the other kinds the
    // push is not compiled at all, and their content stays in the scratch until the next operation
    // of that kind.
    if constexpr (std::is_constructible_v<TextOp, std::remove_reference_t<decltype(op)>&&>) {
      // The move leaves the scratch string valid but unspecified, which does not matter: `text` is
      // a required field, so it is read again before the next push.
      text_ops.push_back(TextOpEntry{op_index, TextOp(std::move(op))});
    }
    return true;
  }...};
}

}  // namespace

std::variant<std::vector<DrawOp>, DrawListError> read_draw_list(std::string_view document) {
  json_reader::Reader reader(document);
  std::vector<DrawOp> draw_list;
  if (!json_reader::read_document(reader, draw_list)) {
    return DrawListError{reader.error_message()};
  }
  return draw_list;
}

std::variant<std::vector<TextOpEntry>, DrawListError> read_text_ops(std::string_view document) {
  static constexpr auto readers = scratch_readers(std::make_index_sequence<DRAW_OP_COUNT>());
  json_reader::Reader reader(document);
  std::vector<TextOpEntry> text_ops;
  Scratch scratch;
  std::size_t op_index = 0;
  // Each operation is read as an element of a list of DrawOp is, so that every message stays the
  // same; only where the content goes differs.
  const bool read = json_reader::read_sequence(reader, [&] {
    const bool element_read =
        json_reader::read_variant(reader, DRAW_OP_VARIANTS, [&](std::size_t alternative) {
          return readers[alternative](reader, scratch, op_index, text_ops);
        });
    // Counted after the read, and for dropped operations too: with one Rect before it, a Text is
    // stored with op_index 1.
    ++op_index;
    return element_read;
  });
  // read_sequence ends at the closing bracket, so text after it, as in `[] x`, has to be refused
  // here. A failed read skips this check and keeps its own message.
  if (!read || !reader.expect_end()) {
    return DrawListError{reader.error_message()};
  }
  return text_ops;
}

}  // namespace korvane_paint

namespace json_reader {

bool Decoder<korvane_paint::Stroke>::read(Reader& reader, korvane_paint::Stroke& out) {
  using korvane_paint::Stroke;
  return read_fields<&Stroke::width, &Stroke::color>(reader, out, "struct Stroke",
                                                     {"width", "color"});
}

bool Decoder<korvane_paint::DrawOp>::read(Reader& reader, korvane_paint::DrawOp& out) {
  using korvane_paint::DrawOp;
  static constexpr auto readers =
      korvane_paint::alternative_readers(std::make_index_sequence<std::variant_size_v<DrawOp>>());
  return read_variant(reader, korvane_paint::DRAW_OP_VARIANTS,
                      [&](std::size_t index) { return readers[index](reader, out); });
}

}  // namespace json_reader
