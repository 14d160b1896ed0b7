// Feeds arbitrary bytes to the reader as a document, with the embedded font loaded so that text
// layout runs too. Whatever the bytes, a refusal must point inside the document, every glyph must
// land at a finite x, and a second parse, and one that reads the document as a shared head and
// the rest, must give the same result. A broken promise aborts, so that libFuzzer keeps the input.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <embedded_font/roboto.hpp>
#include <svg_reader/svg_reader.hpp>

#include "fuzz_check.hpp"

namespace {

constexpr const char* HARNESS = "SVG reader fuzz";

const svg_reader::Options& fuzz_options() {
  static const svg_reader::Options options = [] {
    svg_reader::Options made;
    made.font_family = "Roboto";
    made.font_database().load_font_data(
        std::vector<std::uint8_t>(embedded_font::ROBOTO.begin(), embedded_font::ROBOTO.end()));
    return made;
  }();
  return options;
}

// Columns count characters from 1, so a place just past the line's last character is still
// inside; a line never holds more characters than bytes.
bool lies_inside(const svg_reader::Error& error, std::string_view document) {
  const auto lines = static_cast<std::size_t>(std::count(document.begin(), document.end(), '\n'));
  if (!error.offset || *error.offset > document.size()) {
    return false;
  }
  const text_error::Position position = svg_reader::locate(document, error);
  return position.line >= 1 && position.line <= lines + 1 && position.column >= 1 &&
         position.column <= fuzz_check::line_of(document, position.line).size() + 1;
}

// An exact record of a tree, numbers by their bits, so that two trees compare equal only when
// every value is the same (NaN included). Fixed-width raw bytes keep it unambiguous and cheap: it
// is made twice for every input.
class Fingerprint {
 public:
  void number(double value) { raw(std::bit_cast<std::uint64_t>(value)); }
  void count(std::size_t value) { raw(std::uint64_t{value}); }
  void string(std::string_view value) {
    count(value.size());
    text_ += value;
  }
  void transform(const svg_reader::Transform& t) {
    for (const double value : {t.a, t.b, t.c, t.d, t.e, t.f}) {
      number(value);
    }
  }
  void rgba(const svg_reader::Rgba& color) {
    for (const std::uint8_t channel : {color.red, color.green, color.blue, color.alpha}) {
      count(channel);
    }
  }
  void fill(const std::optional<svg_reader::Fill>& fill) {
    count(fill.has_value() ? 1 : 0);
    if (fill) {
      rgba(fill->color);
      count(static_cast<std::size_t>(fill->rule));
    }
  }
  void stroke(const std::optional<svg_reader::Stroke>& stroke) {
    count(stroke.has_value() ? 1 : 0);
    if (stroke) {
      rgba(stroke->color);
      number(stroke->width);
      count(static_cast<std::size_t>(stroke->cap));
      count(static_cast<std::size_t>(stroke->join));
      number(stroke->miter_limit);
      count(stroke->dashes.size());
      for (const double dash : stroke->dashes) {
        number(dash);
      }
      number(stroke->dash_offset);
    }
  }
  void group(const svg_reader::Group& group);

  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  void raw(std::uint64_t value) {
    text_.append(reinterpret_cast<const char*>(&value), sizeof(value));
  }

  std::string text_;
};

void Fingerprint::group(const svg_reader::Group& group) {
  string(group.id());
  transform(group.transform());
  number(group.opacity());
  count(group.children().size());
  for (const svg_reader::Node& node : group.children()) {
    count(static_cast<std::size_t>(node.kind()));
    if (const auto* child = node.group()) {
      this->group(*child);
    } else if (const auto* path = node.path()) {
      string(path->id());
      for (const svg_reader::PathSegment& segment : path->data().segments) {
        count(static_cast<std::size_t>(segment.verb));
        for (const svg_reader::Point& point : {segment.control1, segment.control2, segment.end}) {
          number(point.x);
          number(point.y);
        }
      }
      fill(path->fill());
      stroke(path->stroke());
    } else if (const auto* image = node.image()) {
      string(image->id());
      for (const double value : {image->x(), image->y(), image->width(), image->height()}) {
        number(value);
      }
      string(image->href());
    } else if (const auto* text = node.text()) {
      string(text->id());
      for (const svg_reader::Span& span : text->spans()) {
        count(span.face());
        number(span.font_size());
        fill(span.fill());
        stroke(span.stroke());
        for (const svg_reader::PositionedGlyph& glyph : span.glyphs()) {
          count(glyph.glyph_id());
          string(glyph.text());
          transform(glyph.transform());
        }
      }
    }
  }
}

std::string fingerprint(std::string_view document,
                        const std::variant<svg_reader::Tree, svg_reader::Error>& result) {
  Fingerprint print;
  if (const auto* error = std::get_if<svg_reader::Error>(&result)) {
    print.string(svg_reader::describe(document, *error));
  } else {
    const auto& tree = std::get<svg_reader::Tree>(result);
    print.number(tree.width());
    print.number(tree.height());
    print.group(tree.root());
  }
  return print.text();
}

bool glyphs_land_at_finite_x(const svg_reader::Group& group) {
  return std::all_of(group.children().begin(), group.children().end(), [](const auto& node) {
    if (const auto* child = node.group()) {
      return glyphs_land_at_finite_x(*child);
    }
    const auto* text = node.text();
    if (text == nullptr) {
      return true;
    }
    return std::all_of(text->spans().begin(), text->spans().end(), [](const auto& span) {
      return std::all_of(span.glyphs().begin(), span.glyphs().end(),
                         [](const auto& glyph) { return std::isfinite(glyph.transform().e); });
    });
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const auto result = svg_reader::parse(document, fuzz_options());
  if (const auto* error = std::get_if<svg_reader::Error>(&result)) {
    if (error->message.empty() || !lies_inside(*error, document)) {
      fuzz_check::fail(HARNESS, "a refusal without a message or with a place outside the document");
    }
  } else if (!glyphs_land_at_finite_x(std::get<svg_reader::Tree>(result).root())) {
    fuzz_check::fail(HARNESS, "a glyph whose x is not finite");
  }
  if (fingerprint(document, result) !=
      fingerprint(document, svg_reader::parse(document, fuzz_options()))) {
    fuzz_check::fail(HARNESS, "a second parse that differs from the first");
  }
  // Read after a head that many documents share (where the tool's documents split, else
  // anywhere), the document must give what it gives whole.
  const std::size_t style_end = document.find("</style>");
  const std::size_t head_size = style_end == std::string_view::npos ? size / 2 : style_end + 8;
  const svg_reader::DocumentHead head(document.substr(0, head_size));
  if (fingerprint(document, result) !=
      fingerprint(document, svg_reader::parse(head, document.substr(head_size), fuzz_options()))) {
    fuzz_check::fail(HARNESS, "a parse after a shared head that differs from the whole one");
  }
  return 0;
}
