/*
 * Turns records into the text that tests compare, built from the bottom up: numbers, points and
 * enums first, then fonts and strokes, then whole operations through a visitor. Field names and
 * separators are part of the expected strings in the tests, so a change here changes what those
 * strings must be.
 */
#include "dump.hpp"

#include <charconv>

namespace korvane_paint::testing {

std::string dump(float value) {
  char buffer[32];
  // Without a format, to_chars writes the shortest digits that read back to the same float, so
  // 14.0 gives `14` and -1.5707964 keeps its digits; negative zero and infinity show as `-0` and
  // `inf`. It adds no terminator, so the end pointer sets the length.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

std::string dump(std::uint8_t value) {
  // The byte is promoted to int, so 65 prints as `65` and not as the letter A.
  return std::to_string(value);
}

std::string dump(const std::string& text) {
  return "<" + text + ">";
}

// Appended piece by piece: GCC 12 at -O3 warns of an impossible overlap (-Wrestrict) in
// `"(" + std::string`.
std::string dump(const korvane_geom::Pos2& pos) {
  std::string out = "(";
  out += dump(pos.x);
  out += ", ";
  out += dump(pos.y);
  out += ')';
  return out;
}

std::string dump(const korvane_geom::Rect& rect) {
  return dump(rect.min) + "-" + dump(rect.max);
}

std::string dump(korvane_geom::Align align) {
  switch (align) {
    case korvane_geom::Align::Min:
      return "Min";
    case korvane_geom::Align::Center:
      return "Center";
    case korvane_geom::Align::Max:
      return "Max";
  }
  // Reached only by a value outside the enumerators; leaving out `default` lets the compiler warn
  // when one is added.
  return "?";
}

std::string dump(const FontFamily& family) {
  switch (family.kind()) {
    case FontFamily::Kind::Proportional:
      return "Proportional";
    case FontFamily::Kind::Monospace:
      return "Monospace";
    case FontFamily::Kind::Named:
      return "Named(" + std::string(family.name()) + ")";
  }
  return "?";
}

std::string dump(const Font& font) {
  return dump(font.size) + " " + dump(font.family);
}

std::string dump(const Stroke& stroke) {
  return dump(stroke.width) + " " + dump(stroke.color);
}

std::string dump(const korvane_doc::Hash<ImageMarker>& hash) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t byte : hash.bytes()) {
    // High four bits first, so 0xAB gives `ab`; letters come out in lower case whatever case the
    // document used.
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  }
  return out;
}

namespace {

std::string dump_points(const std::vector<korvane_geom::Pos2>& points) {
  std::string out = "[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    out += (i == 0 ? "" : ", ") + dump(points[i]);
  }
  return out + "]";
}

struct OpDumper {
  std::string operator()(const ops::Rect& op) const {
    return "Rect{rect=" + dump(op.rect) + " rounding=" + dump(op.rounding) +
           " fill=" + dump(op.fill) + " stroke=" + dump(op.stroke) + "}";
  }
  std::string operator()(const ops::LineSegment& op) const {
    // A std::array goes through the template in dump.hpp, while a vector of points needs
    // dump_points.
    return "LineSegment{points=" + dump(op.points) + " stroke=" + dump(op.stroke) + "}";
  }
  std::string operator()(const ops::Line& op) const {
    return "Line{points=" + dump_points(op.points) + " stroke=" + dump(op.stroke) + "}";
  }
  std::string operator()(const ops::Circle& op) const {
    return "Circle{center=" + dump(op.center) + " radius=" + dump(op.radius) +
           " fill=" + dump(op.fill) + " stroke=" + dump(op.stroke) + "}";
  }
  std::string operator()(const ops::ConvexPolygon& op) const {
    return "ConvexPolygon{points=" + dump_points(op.points) + " fill=" + dump(op.fill) +
           " stroke=" + dump(op.stroke) + "}";
  }
  std::string operator()(const ops::Text& op) const {
    return "Text{rect=" + dump(op.rect) + " anchor=" + dump(op.anchor) + " text=" + dump(op.text) +
           " font=" + dump(op.font) + " color=" + dump(op.color) + "}";
  }
  std::string operator()(const ops::RotatedText& op) const {
    return "RotatedText{pos=" + dump(op.pos) + " anchor=" + dump(op.anchor) +
           " text=" + dump(op.text) + " font=" + dump(op.font) + " color=" + dump(op.color) +
           " angle=" + dump(op.angle) + "}";
  }
  std::string operator()(const ops::TextWrapped& op) const {
    return "TextWrapped{rect=" + dump(op.rect) + " anchor=" + dump(op.anchor) +
           " text=" + dump(op.text) + " font=" + dump(op.font) + " color=" + dump(op.color) +
           " max_width=" + dump(op.max_width) + "}";
  }
  std::string operator()(const ops::Image& op) const {
    return "Image{rect=" + dump(op.rect) + " hash=" + dump(op.hash) + "}";
  }
};

}  // namespace

std::string dump(const DrawOp& op) {
  // A new alternative of DrawOp needs its own overload in OpDumper, or this does not compile.
  return std::visit(OpDumper{}, op);
}

std::string dump(const std::vector<DrawOp>& ops) {
  std::string out = "[";
  for (std::size_t i = 0; i < ops.size(); ++i) {
    // Operations are parted by `; `, since `, ` already separates values inside them.
    out += (i == 0 ? "" : "; ") + dump(ops[i]);
  }
  return out + "]";
}

}  // namespace korvane_paint::testing
