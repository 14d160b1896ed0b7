// Reading a large generated draw list: our reader building typed operations, against simdjson's
// On-Demand reader building the same operations, and two general JSON parsers building their own
// document trees from the same bytes.
#include <korvane_doc/hash.hpp>
#include <korvane_paint/record.hpp>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <simdjson.h>
#include <nlohmann/json.hpp>

#include <malloc.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A fixed pseudo-random sequence, so that every run reads the same document.
class Sequence {
 public:
  // A linear congruential step: the unsigned product and sum wrap modulo 2^64. The shift by 33
  // keeps the upper 31 bits, which vary better than the low ones, so results stay below 2^31.
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // Gives 0 to `bound` - 1; `bound` must not be zero.
  std::uint32_t below(std::uint32_t bound) { return next() % bound; }

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

// GCC 12 at -O3 warns of an impossible overlap (-Wrestrict) in `"[" + std::string`. The warning is
// silenced here rather than the expressions rewritten: the order in which they draw their random
// numbers makes the document, which every measurement so far has read.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// Composes JSON text piece by piece, drawing from a sequence it borrows, which must outlive it.
// All members share that one sequence, so an added, removed or reordered draw changes everything
// written after it.
class Writer {
 public:
  explicit Writer(Sequence& random) : random_(random) {}

  // Picks one of four spellings, so that a reader meets its integer, fraction, sign and exponent
  // paths: 1234, 567.8, -12.5 or 450e-2.
  std::string number() {
    switch (random_.below(4)) {
      case 0:
        return std::to_string(random_.below(2000));
      case 1:
        // The division leaves 0 to 999 before the point. The fraction is not padded, so a draw of
        // 5 is written ".5", not ".05".
        return std::to_string(random_.below(100000) / 100) + "." +
               std::to_string(random_.below(100));
      case 2:
        return "-" + std::to_string(random_.below(1000)) + ".5";
      default:
        return std::to_string(random_.below(900) + 100) + "e-" + std::to_string(random_.below(4));
    }
  }
  std::string point(bool object) {
    return object ? R"({"x": )" + number() + R"(, "y": )" + number() + "}"
                  : "[" + number() + ", " + number() + "]";
  }
  // The corners take the form of the rectangle itself. They are drawn independently, so `min` may
  // well exceed `max`.
  std::string rect(bool object) {
    return object ? R"({"min": )" + point(true) + R"(, "max": )" + point(true) + "}"
                  : "[" + point(false) + ", " + point(false) + "]";
  }
  // Three random channels and a fixed alpha of 255.
  std::string color() {
    return "[" + std::to_string(random_.below(256)) + ", " + std::to_string(random_.below(256)) +
           ", " + std::to_string(random_.below(256)) + ", 255]";
  }
  std::string stroke(bool object) {
    return object ? R"({"width": )" + number() + R"(, "color": )" + color() + "}"
                  : "[" + number() + ", " + color() + "]";
  }
  // The form is drawn anew for every point, so one list mixes objects and arrays whatever form the
  // operation has. A count of 0 gives "[]".
  std::string points(std::uint32_t count) {
    std::string out = "[";
    for (std::uint32_t i = 0; i < count; ++i) {
      out += (i == 0 ? "" : ", ") + point(random_.below(2) == 0);
    }
    return out + "]";
  }
  // The font is written as an array in both forms of an operation. The families cover a bare name,
  // a name keyed to null, and a name with content.
  std::string font() {
    static const char* const families[] = {R"("Proportional")", R"({"Monospace": null})",
                                           R"({"Named": "Roboto"})"};
    return "[" + number() + ", " + families[random_.below(3)] + "]";
  }
  std::string anchor() {
    static const char* const aligns[] = {R"("Min")", R"("Center")", R"({"Max": null})"};
    return std::string("[") + aligns[random_.below(3)] + ", " + aligns[random_.below(3)] + "]";
  }
  // A long text with every kind of escape and some UTF-8 written out.
  std::string text() {
    static const char* const words[] = {"accelerometer",
                                        "office",
                                        "affinity",
                                        "fluff",
                                        "\\\"quoted\\\"",
                                        "back\\\\slash",
                                        "line\\nfeed",
                                        "tab\\tbed",
                                        "caf\\u00e9",
                                        "\\ud83d\\ude00",
                                        "\xc2\xb5"
                                        "F",
                                        "k\xce\xa9",
                                        "3.3 V",
                                        "regulator",
                                        "compensation"};
    std::string out = "\"";
    // From 20 to 59 words.
    const std::uint32_t count = 20 + random_.below(40);
    for (std::uint32_t i = 0; i < count; ++i) {
      out += (i == 0 ? "" : " ") + std::string(words[random_.below(15)]);
    }
    return out + "\"";
  }
  std::string hash() {
    // Both cases of the letters are listed, so one digest mixes them. The bound of 22 used below
    // leaves out the terminating zero.
    static constexpr char digits[] = "0123456789abcdefABCDEF";
    std::string out = "\"";
    for (int i = 0; i < 64; ++i) {
      out += digits[random_.below(22)];
    }
    return out + "\"";
  }

  // One operation of the given variant, as an object or as an array of its fields.
  std::string op(std::uint32_t variant, bool object) {
    // `value` is finished JSON text; `name` is written in the object form alone.
    struct Field {
      const char* name;
      std::string value;
    };
    // Wraps the fields under the variant's name: {"Image": {"rect": .., "hash": ..}} or {"Image":
    // [.., ..]}. The elements of a braced list are evaluated from left to right, so the random
    // draws follow the order in which the fields are listed.
    const auto content = [&](const char* name, std::initializer_list<Field> fields) {
      std::string out = std::string("{\"") + name + "\": " + (object ? "{" : "[");
      bool first = true;
      for (const Field& field : fields) {
        out += first ? "" : ", ";
        first = false;
        out += object ? std::string("\"") + field.name + "\": " + field.value : field.value;
      }
      return out + (object ? "}}" : "]}");
    };
    // Numbers 0 to 7 have their own case and 8 falls to Image. The array form drops the names, so
    // fields must be listed in the order the readers expect them.
    switch (variant) {
      case 0:
        return content("Rect", {{"rect", rect(object)},
                                {"rounding", number()},
                                {"fill", color()},
                                {"stroke", stroke(object)}});
      case 1:
        // Exactly two points: the simdjson reader below refuses a segment with any other number.
        return content("LineSegment", {{"points", points(2)}, {"stroke", stroke(object)}});
      case 2:
        // From 0 to 11 points, so empty lists occur too.
        return content("Line", {{"points", points(random_.below(12))}, {"stroke", stroke(object)}});
      case 3:
        return content("Circle", {{"center", point(object)},
                                  {"radius", number()},
                                  {"fill", color()},
                                  {"stroke", stroke(object)}});
      case 4:
        // From 3 to 8 points.
        return content("ConvexPolygon", {{"points", points(3 + random_.below(6))},
                                         {"fill", color()},
                                         {"stroke", stroke(object)}});
      case 5:
        return content("Text", {{"rect", rect(object)},
                                {"anchor", anchor()},
                                {"text", text()},
                                {"font", font()},
                                {"color", color()}});
      case 6:
        return content("RotatedText", {{"pos", point(object)},
                                       {"anchor", anchor()},
                                       {"text", text()},
                                       {"font", font()},
                                       {"color", color()},
                                       {"angle", number()}});
      case 7:
        return content("TextWrapped", {{"rect", rect(object)},
                                       {"anchor", anchor()},
                                       {"text", text()},
                                       {"font", font()},
                                       {"color", color()},
                                       {"max_width", number()}});
      default:
        return content("Image", {{"rect", rect(object)}, {"hash", hash()}});
    }
  }

 private:
  Sequence& random_;
};
#pragma GCC diagnostic pop

// About 32 MB: every variant in both forms, in turn.
const std::string& draw_list() {
  // Built on the first call and shared by all later ones. The benchmarks call this ahead of their
  // timed loops, so the cost of building stays out of the figures.
  static const std::string document = [] {
    constexpr std::size_t target = 32u << 20;
    Sequence random;
    Writer writer(random);
    std::string out = "[\n";
    for (std::uint32_t i = 0; out.size() < target; ++i) {
      // The remainder picks the variant and the quotient the form: 0 to 8 are objects, 9 to 17
      // arrays, and 18 starts over with an object. The length is tested before an operation is
      // added, so the text ends a little above the target.
      out += (i == 0 ? "  " : ",\n  ") + writer.op(i % 9, (i / 9) % 2 == 0);
    }
    return out + "\n]\n";
  }();
  return document;
}

// simdjson's On-Demand reader building the same operations: the fastest general JSON reader in
// Debian, given the same work (every field checked present, colours range-checked, hashes
// decoded, kept strings copied). It throws on any fault, which the benchmark reports.
namespace on_demand {

namespace od = simdjson::ondemand;

// Thrown by value. `what` is not owned; every throw here passes a string literal, which outlives
// the handler.
struct Fault {
  const char* what;
};

// A value that is no number makes the conversion to double throw simdjson_error.
float number(od::value value) {
  return static_cast<float>(static_cast<double>(value));
}

// Calls `field(i, value)` for the fields of a struct written as an object (known keys in any
// order, others skipped) or as an array (in declared order); every field must be there.
template <std::size_t N, class Field>
void read_struct(od::value value, const std::array<std::string_view, N>& names, Field&& field) {
  // Bit i records that field i was read.
  std::size_t seen = 0;
  if (value.type() == od::json_type::object) {
    for (auto member : value.get_object()) {
      const std::string_view key = member.unescaped_key();
      // An unknown key runs through this loop without a match, and its value is skipped when the
      // iteration moves on. A repeated key calls `field` again, so the later value stands.
      for (std::size_t i = 0; i < N; ++i) {
        if (key == names[i]) {
          field(i, member.value());
          seen |= std::size_t{1} << i;
          break;
        }
      }
    }
  } else {
    std::size_t i = 0;
    for (auto element : value.get_array()) {
      // Tested before the call, so `field` gets no index beyond N - 1.
      if (i == N) {
        throw Fault{"too many fields"};
      }
      field(i, od::value(element.value()));
      seen |= std::size_t{1} << i++;
    }
  }
  // For N = 4 the full mask is 0b1111; an array of three elements leaves 0b0111 and is refused. N
  // must stay below the bit width of std::size_t.
  if (seen != (std::size_t{1} << N) - 1) {
    throw Fault{"a field is missing"};
  }
}

korvane_geom::Pos2 pos2(od::value value) {
  korvane_geom::Pos2 out;
  // The conditional yields a reference to the chosen member, so index 0 stores into `x` and index
  // 1 into `y`. The names must be listed in that same order.
  read_struct<2>(value, {"x", "y"},
                 [&](std::size_t i, od::value v) { (i == 0 ? out.x : out.y) = number(v); });
  return out;
}

korvane_geom::Rect rect(od::value value) {
  korvane_geom::Rect out;
  read_struct<2>(value, {"min", "max"},
                 [&](std::size_t i, od::value v) { (i == 0 ? out.min : out.max) = pos2(v); });
  return out;
}

// Takes exactly four integers from 0 to 255. `get_uint64` throws on a negative or fractional
// number, which leaves the upper bound to be checked here.
korvane_paint::Color color(od::value value) {
  korvane_paint::Color out{};
  std::size_t i = 0;
  for (auto channel : value.get_array()) {
    const std::uint64_t c = channel.get_uint64();
    // The count is tested before the store, so a fifth channel cannot write past the array.
    if (i == 4 || c > 255) {
      throw Fault{"not a colour"};
    }
    out[i++] = static_cast<std::uint8_t>(c);
  }
  // Catches a short list: three channels leave `i` at 3.
  if (i != 4) {
    throw Fault{"not a colour"};
  }
  return out;
}

korvane_paint::Stroke stroke(od::value value) {
  korvane_paint::Stroke out;
  read_struct<2>(value, {"width", "color"}, [&](std::size_t i, od::value v) {
    if (i == 0) {
      out.width = number(v);
    } else {
      out.color = color(v);
    }
  });
  return out;
}

std::vector<korvane_geom::Pos2> points(od::value value) {
  std::vector<korvane_geom::Pos2> out;
  for (auto point : value.get_array()) {
    out.push_back(pos2(point.value()));
  }
  return out;
}

// A unit variant: "Name", or {"Name": null}.
std::string_view unit_variant(od::value value) {
  if (value.type() == od::json_type::string) {
    return value.get_string();
  }
  // The first member either returns or throws, so the throw after the loop is reached for {}
  // alone.
  for (auto member : value.get_object()) {
    const std::string_view key = member.unescaped_key();
    if (!member.value().is_null()) {
      throw Fault{"a unit variant with content"};
    }
    return key;
  }
  throw Fault{"an empty object for a variant"};
}

korvane_geom::Align align(od::value value) {
  const std::string_view name = unit_variant(value);
  if (name == "Min") {
    return korvane_geom::Align::Min;
  }
  if (name == "Center") {
    return korvane_geom::Align::Center;
  }
  if (name == "Max") {
    return korvane_geom::Align::Max;
  }
  throw Fault{"unknown alignment"};
}

korvane_paint::Anchor anchor(od::value value) {
  korvane_paint::Anchor out{};
  std::size_t i = 0;
  for (auto element : value.get_array()) {
    // Refuses a third element before it could be stored past the end.
    if (i == 2) {
      throw Fault{"an anchor of more than two"};
    }
    out[i++] = align(element.value());
  }
  return out;
}

// "Monospace" is taken as a string or keyed to null, "Proportional" as a string, and "Named" as an
// object whose content is the name. That covers the spellings `Writer::font` produces.
korvane_paint::FontFamily family(od::value value) {
  if (value.type() == od::json_type::object) {
    for (auto member : value.get_object()) {
      const std::string_view key = member.unescaped_key();
      if (key == "Named") {
        // The view lies in memory the parser reuses, so the family is given a string of its own.
        return korvane_paint::FontFamily::named(std::string(std::string_view(member.value())));
      }
      if (key == "Monospace" && member.value().is_null()) {
        return korvane_paint::FontFamily::monospace();
      }
      // An unmatched first member ends the search and leads to the throw below.
      break;
    }
    throw Fault{"unknown family"};
  }
  if (std::string_view(value) == "Proportional") {
    return korvane_paint::FontFamily::proportional();
  }
  if (std::string_view(value) == "Monospace") {
    return korvane_paint::FontFamily::monospace();
  }
  throw Fault{"unknown family"};
}

korvane_paint::Font font(od::value value) {
  korvane_paint::Font out;
  read_struct<2>(value, {"size", "family"}, [&](std::size_t i, od::value v) {
    if (i == 0) {
      out.size = number(v);
    } else {
      out.family = family(v);
    }
  });
  return out;
}

// Copies the text out of the parser's buffer, which the next document overwrites; the operations
// outlive that.
std::string text(od::value value) {
  return std::string(std::string_view(value));
}

// Decodes with the same `parse_digest` that our own reader uses, so the digits cost both sides the
// same work. Alternative 0 is the digest, the other one the message of a refusal.
korvane_doc::Hash<korvane_paint::ImageMarker> hash(od::value value) {
  auto digest = korvane_doc::parse_digest(std::string_view(value));
  if (digest.index() != 0) {
    throw Fault{"not a hash"};
  }
  return korvane_doc::Hash<korvane_paint::ImageMarker>(std::get<0>(digest));
}

// Dispatches on the single key of an operation, then reads its content into a local record that
// converts to `DrawOp` on return. Each branch returns and an unknown name throws, so the loop does
// not reach a second member. The final throw is for an empty object.
korvane_paint::DrawOp op(od::value value) {
  using namespace korvane_paint::ops;
  for (auto member : value.get_object()) {
    // The unescaped name sits in the parser's string buffer, which lasts as long as the document,
    // so it can still be compared after the content has been read.
    const std::string_view name = member.unescaped_key();
    od::value content = member.value();
    if (name == "Rect") {
      Rect out;
      // The cases follow the order of the names in this list; moving one without the other would
      // put values into the wrong members.
      read_struct<4>(content, {"rect", "rounding", "fill", "stroke"},
                     [&](std::size_t i, od::value v) {
                       switch (i) {
                         case 0:
                           out.rect = rect(v);
                           break;
                         case 1:
                           out.rounding = number(v);
                           break;
                         case 2:
                           out.fill = color(v);
                           break;
                         default:
                           out.stroke = stroke(v);
                       }
                     });
      return out;
    }
    // The two variants have the same fields, so they are read alike and told apart afterwards.
    if (name == "LineSegment" || name == "Line") {
      std::vector<korvane_geom::Pos2> read_points;
      korvane_paint::Stroke read_stroke;
      read_struct<2>(content, {"points", "stroke"}, [&](std::size_t i, od::value v) {
        if (i == 0) {
          read_points = points(v);
        } else {
          read_stroke = stroke(v);
        }
      });
      if (name == "Line") {
        return Line{std::move(read_points), read_stroke};
      }
      // Must come before the indexing below: a list of one or three points is refused here.
      if (read_points.size() != 2) {
        throw Fault{"a segment of other than two points"};
      }
      return LineSegment{{read_points[0], read_points[1]}, read_stroke};
    }
    if (name == "Circle") {
      Circle out;
      read_struct<4>(content, {"center", "radius", "fill", "stroke"},
                     [&](std::size_t i, od::value v) {
                       switch (i) {
                         case 0:
                           out.center = pos2(v);
                           break;
                         case 1:
                           out.radius = number(v);
                           break;
                         case 2:
                           out.fill = color(v);
                           break;
                         default:
                           out.stroke = stroke(v);
                       }
                     });
      return out;
    }
    if (name == "ConvexPolygon") {
      ConvexPolygon out;
      read_struct<3>(content, {"points", "fill", "stroke"}, [&](std::size_t i, od::value v) {
        switch (i) {
          case 0:
            out.points = points(v);
            break;
          case 1:
            out.fill = color(v);
            break;
          default:
            out.stroke = stroke(v);
        }
      });
      return out;
    }
    // The three text variants share anchor, text, font and colour at positions 1 to 4. They differ
    // in position 0, a point for RotatedText and a rectangle for the others, and in whether a
    // sixth field follows.
    if (name == "Text" || name == "RotatedText" || name == "TextWrapped") {
      const bool rotated = name == "RotatedText";
      korvane_geom::Rect read_rect;
      korvane_geom::Pos2 read_pos;
      korvane_paint::Anchor read_anchor{};
      std::string read_text;
      korvane_paint::Font read_font;
      korvane_paint::Color read_color{};
      // Holds the sixth field, which is the angle for RotatedText and the maximum width for
      // TextWrapped. Text has five fields and does not touch it.
      float last = 0;
      const auto field = [&](std::size_t i, od::value v) {
        switch (i) {
          case 0:
            // `read_struct` knows the name of this field but not its type, so the choice between
            // point and rectangle is made here.
            if (rotated) {
              read_pos = pos2(v);
            } else {
              read_rect = rect(v);
            }
            break;
          case 1:
            read_anchor = anchor(v);
            break;
          case 2:
            read_text = text(v);
            break;
          case 3:
            read_font = font(v);
            break;
          case 4:
            read_color = color(v);
            break;
          default:
            last = number(v);
        }
      };
      // The number of names passed decides how many fields are required: with five, index 5 cannot
      // reach `field`, and a sixth array element is refused.
      if (name == "Text") {
        read_struct<5>(content, {"rect", "anchor", "text", "font", "color"}, field);
        return Text{read_rect, read_anchor, std::move(read_text), std::move(read_font), read_color};
      }
      if (rotated) {
        read_struct<6>(content, {"pos", "anchor", "text", "font", "color", "angle"}, field);
        return RotatedText{read_pos,   read_anchor, std::move(read_text), std::move(read_font),
                           read_color, last};
      }
      read_struct<6>(content, {"rect", "anchor", "text", "font", "color", "max_width"}, field);
      return TextWrapped{read_rect,  read_anchor, std::move(read_text), std::move(read_font),
                         read_color, last};
    }
    if (name == "Image") {
      Image out;
      read_struct<2>(content, {"rect", "hash"}, [&](std::size_t i, od::value v) {
        if (i == 0) {
          out.rect = rect(v);
        } else {
          out.hash = hash(v);
        }
      });
      return out;
    }
    throw Fault{"unknown operation"};
  }
  throw Fault{"an empty operation"};
}

// Builds the operations in document order. The document refers to both `parser` and `json` while
// it is walked, so both must stay in place until the end; the returned records own their strings
// and points and depend on neither.
std::vector<korvane_paint::DrawOp> read(od::parser& parser, const simdjson::padded_string& json) {
  std::vector<korvane_paint::DrawOp> out;
  od::document document = parser.iterate(json);
  for (auto element : document.get_array()) {
    out.push_back(op(element.value()));
  }
  return out;
}

}  // namespace on_demand

// Times the full reader. The result is destroyed inside the loop, so releasing the operations is
// part of the measured time, as it is for the trees and records of the other parsers.
void read_draw_list(benchmark::State& state) {
  const std::string& document = draw_list();
  for (auto _ : state) {
    auto result = korvane_paint::read_draw_list(document);
    // Alternative 0 holds the operations, the other one the error whose message is reported. After
    // SkipWithError the loop has to be left by hand.
    if (result.index() != 0) {
      state.SkipWithError(std::get<korvane_paint::DrawListError>(result).message.c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  // Iterations times document size lets the library report throughput in bytes per second,
  // comparable between all the benchmarks here.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

// What a harvest of labels needs: every operation checked, only the text operations built.
void read_text_ops(benchmark::State& state) {
  const std::string& document = draw_list();
  for (auto _ : state) {
    auto result = korvane_paint::read_text_ops(document);
    if (result.index() != 0) {
      state.SkipWithError(std::get<korvane_paint::DrawListError>(result).message.c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

// The syntax alone: what reading costs before any record is built.
void skip_draw_list(benchmark::State& state) {
  const std::string& document = draw_list();
  for (auto _ : state) {
    json_reader::Reader reader(document);
    // `expect_end` comes second because it checks that nothing follows the value just skipped.
    // Either failure leaves its message in the reader.
    if (!reader.skip_value() || !reader.expect_end()) {
      state.SkipWithError(reader.error_message().c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

void simdjson_on_demand_records(benchmark::State& state) {
  const std::string& document = draw_list();
  // simdjson reads past the end of its input, so it gets a padded copy, made once.
  const simdjson::padded_string json(document);
  // Lives outside the loop, so its buffers are allocated once and reused by every iteration.
  simdjson::ondemand::parser parser;
  try {
    // A peer that built other records would make the comparison meaningless.
    const auto ours = korvane_paint::read_draw_list(document);
    // The index is tested first because `std::get<0>` throws when the other alternative is held.
    // The vectors are then compared operation by operation. This untimed pass also lets the parser
    // grow its buffers before the clock starts.
    if (ours.index() != 0 || on_demand::read(parser, json) != std::get<0>(ours)) {
      state.SkipWithError("simdjson's operations differ from the reader's");
      return;
    }
    for (auto _ : state) {
      auto ops = on_demand::read(parser, json);
      benchmark::DoNotOptimize(ops);
    }
  } catch (const simdjson::simdjson_error& error) {
    // An exception may come from the comparison or from the middle of the timed loop. Both
    // handlers mark the run as failed and return before a throughput is set.
    state.SkipWithError(error.what());
    return;
  } catch (const on_demand::Fault& fault) {
    state.SkipWithError(fault.what);
    return;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

void rapidjson_document_parse(benchmark::State& state) {
  const std::string& document = draw_list();
  for (auto _ : state) {
    rapidjson::Document tree;
    // Parses without changing the source, unlike RapidJSON's in-situ mode, so all iterations and
    // benchmarks can share one document.
    tree.Parse(document.data(), document.size());
    if (tree.HasParseError()) {
      state.SkipWithError("RapidJSON refused the document");
      break;
    }
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

void nlohmann_json_parse(benchmark::State& state) {
  const std::string& document = draw_list();
  for (auto _ : state) {
    // Reports malformed input by throwing rather than through a state to query, so no check
    // follows; the generated document is well-formed.
    auto tree = nlohmann::json::parse(document);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

}  // namespace

// Registration happens before `main` runs. Milliseconds suit iterations that go through some 32
// MB.
BENCHMARK(read_draw_list)->Unit(benchmark::kMillisecond);
BENCHMARK(read_text_ops)->Unit(benchmark::kMillisecond);
BENCHMARK(skip_draw_list)->Unit(benchmark::kMillisecond);
BENCHMARK(simdjson_on_demand_records)->Unit(benchmark::kMillisecond);
BENCHMARK(rapidjson_document_parse)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmann_json_parse)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Freed memory stays with the process, so that every iteration measures reading rather than
  // the kernel handing the same pages back: by default the allocator returns RapidJSON's large
  // blocks after each iteration, and refilling them costs more than the parse itself on some
  // virtual machines, and varies from run to run. Every parser here runs under this setting, which
  // helps RapidJSON's pool the most.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest that glibc accepts
  // Free memory at the top of the heap is handed back once it exceeds 1 GiB, far above the size of
  // the document.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // Removes the flags the library knows from `argv`, so whatever is left for the next check is a
  // mistake. A mistyped flag then ends the program with 1 before anything is measured.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
