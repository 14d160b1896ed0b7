#include <korvane_paint/record.hpp>

#include <algorithm>
#include <optional>
#include <thread>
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

// A contiguous run of a draw list's operations: from the first byte of one to the comma after
// the last, with the text operations found in it, numbered from the share's first.
struct Share {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::vector<TextOpEntry> text_ops;
  std::size_t ops = 0;
  bool read = false;
};

// Whether an operation starts at `at`: a '{' and the name of a kind of operation as its key.
bool opens_operation(std::string_view document, std::size_t at) {
  if (at >= document.size() || document[at] != '{') {
    return false;
  }
  const std::string_view after = document.substr(at + 1);
  return std::any_of(DRAW_OP_VARIANTS.begin(), DRAW_OP_VARIANTS.end(),
                     [after](const json_reader::Variant& variant) {
                       const std::string_view name = variant.name;
                       return after.size() > name.size() + 2 && after[0] == '"' &&
                              after.substr(1, name.size()) == name && after[name.size() + 1] == '"';
                     });
}

// The first comma at or after `from` that an operation follows (white space between), and where
// that operation starts: where a share could start. Only a guess, since a string may hold the
// same bytes; the share before confirms it by ending there.
std::optional<std::pair<std::size_t, std::size_t>> share_start_at_or_after(
    std::string_view document, std::size_t from) {
  for (std::size_t comma = document.find(',', from); comma != std::string_view::npos;
       comma = document.find(',', comma + 1)) {
    const std::size_t next = document.find_first_not_of(" \t\r\n", comma + 1);
    if (next != std::string_view::npos && opens_operation(document, next)) {
      return std::pair{comma, next};
    }
  }
  return std::nullopt;
}

// Reads the operations of a share as read_text_ops reads them: false unless they parse and the
// last one ends exactly at the share's end, or, for the share that ends the document, unless
// the list and the document end as they must.
bool read_share(std::string_view document, Share& share) {
  static constexpr auto readers = scratch_readers(std::make_index_sequence<DRAW_OP_COUNT>());
  const bool last = share.end == document.size();
  Reader reader(document, share.begin);
  Scratch scratch;
  while (true) {
    const bool element_read =
        json_reader::read_variant(reader, DRAW_OP_VARIANTS, [&](std::size_t alternative) {
          return readers[alternative](reader, scratch, share.ops, share.text_ops);
        });
    if (!element_read) {
      return false;
    }
    ++share.ops;
    if (!last) {
      (void)reader.peek();
      if (reader.offset() >= share.end) {
        return reader.offset() == share.end;
      }
    }
    bool present = false;
    if (!reader.next_element(false, present)) {
      return false;
    }
    if (!present) {
      return last && reader.end_array() && reader.expect_end();
    }
  }
}

// The document's operations cut into up to `jobs` shares of about equal size, each but the last
// ending at the comma before the next one's first operation; fewer when it does not split.
std::vector<Share> shares_of(std::string_view document, std::size_t jobs) {
  std::vector<Share> shares;
  Reader reader(document);
  bool present = false;
  if (reader.peek() != json_reader::Token::Array) {
    return shares;
  }
  reader.begin_array();
  if (!reader.next_element(true, present) || !present) {
    return shares;
  }
  std::size_t begin = reader.offset();
  for (std::size_t k = 1; k < jobs; ++k) {
    const std::size_t guess = std::max(begin + 1, k * (document.size() / jobs));
    const auto start = share_start_at_or_after(document, guess);
    if (!start) {
      break;
    }
    shares.push_back(Share{begin, start->first, {}, 0, false});
    begin = start->second;
  }
  shares.push_back(Share{begin, document.size(), {}, 0, false});
  return shares;
}

}  // namespace

std::variant<std::vector<TextOpEntry>, DrawListError> read_text_ops(std::string_view document,
                                                                    std::size_t jobs,
                                                                    std::size_t min_share_bytes) {
  jobs = std::min(jobs, document.size() / std::max<std::size_t>(min_share_bytes, 1));
  std::vector<Share> shares = jobs > 1 ? shares_of(document, jobs) : std::vector<Share>();
  if (shares.size() < 2) {
    return read_text_ops(document);
  }
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 1; i < shares.size(); ++i) {
      threads.emplace_back(
          [document, &share = shares[i]] { share.read = read_share(document, share); });
    }
    shares.front().read = read_share(document, shares.front());
  }
  // Any refusal, and any guess at a share's start that was wrong, is left to the whole reading,
  // which alone knows what it says and where.
  if (!std::all_of(shares.begin(), shares.end(), [](const Share& share) { return share.read; })) {
    return read_text_ops(document);
  }
  std::size_t text_ops = 0;
  for (const Share& share : shares) {
    text_ops += share.text_ops.size();
  }
  std::vector<TextOpEntry> joined;
  joined.reserve(text_ops);
  std::size_t ops_before = 0;
  for (Share& share : shares) {
    for (TextOpEntry& entry : share.text_ops) {
      entry.op_index += ops_before;
      joined.push_back(std::move(entry));
    }
    ops_before += share.ops;
  }
  return joined;
}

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
