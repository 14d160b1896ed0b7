#include <korvane_paint/record.hpp>

#include <type_traits>
#include <utility>

namespace korvane_paint {
namespace {

using json_reader::read_fields;
using json_reader::Reader;

// The content of each variant, in either struct form.

bool read_content(Reader& reader, ops::Rect& out) {
  using Op = ops::Rect;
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

using AlternativeReader = bool (*)(Reader&, DrawOp&);

template <std::size_t... Index>
constexpr auto alternative_readers(std::index_sequence<Index...>) {
  return std::array<AlternativeReader, sizeof...(Index)>{
      [](Reader& reader, DrawOp& out) { return read_content(reader, out.emplace<Index>()); }...};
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

std::variant<std::vector<TextOp>, DrawListError> read_text_ops(std::string_view document) {
  json_reader::Reader reader(document);
  std::vector<TextOp> text_ops;
  // One operation at a time, read the way a list of them is read, so that every message stays
  // the same; a text operation's strings move out, the rest is overwritten by the next one.
  DrawOp operation;
  const bool read = json_reader::read_sequence(reader, [&] {
    if (!json_reader::read(reader, operation)) {
      return false;
    }
    std::visit(
        [&text_ops](auto& op) {
          if constexpr (std::is_constructible_v<TextOp, decltype(std::move(op))>) {
            text_ops.emplace_back(std::move(op));
          }
        },
        operation);
    return true;
  });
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
  constexpr std::size_t count = std::variant_size_v<DrawOp>;
  static constexpr auto readers =
      korvane_paint::alternative_readers(std::make_index_sequence<count>());
  static constexpr std::array<Variant, count> variants{{
      {"Rect", VariantKind::Struct},
      {"LineSegment", VariantKind::Struct},
      {"Line", VariantKind::Struct},
      {"Circle", VariantKind::Struct},
      {"ConvexPolygon", VariantKind::Struct},
      {"Text", VariantKind::Struct},
      {"RotatedText", VariantKind::Struct},
      {"TextWrapped", VariantKind::Struct},
      {"Image", VariantKind::Struct},
  }};
  return read_variant(reader, variants,
                      [&](std::size_t index) { return readers[index](reader, out); });
}

}  // namespace json_reader
