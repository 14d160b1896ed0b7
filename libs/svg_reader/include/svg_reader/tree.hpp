#pragma once

// The tree that `parse` returns: groups, paths, images and laid-out text.
//
// Contract
// - A tree is a plain value: it never changes once returned and refers neither to the document
//   nor to the options. Copies share only what is read and never written (a span's stroke).
// - Every node lies in its group's coordinate system, which the group's transform maps into its
//   parent's; the root group's transform maps the view box onto the tree's width and height.
//   Every number is finite and within the range of a 32-bit float.
// - A node is exactly one of a group, a path, an image or a text: `kind()` names it, and only
//   that kind's accessor gives non-null.
// - Text: spans come in the order of the characters they set. Every glyph carries the index of
//   its cluster's first character (Unicode scalar values after white-space processing), and the
//   cluster's characters ride on its first glyph. A glyph names its face by index into the
//   options' font database: the tree does not keep the database alive.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <svg_reader/path.hpp>
#include <svg_reader/transform.hpp>

namespace svg_reader {

/// A colour with its opacity folded into alpha.
struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

enum class FillRule { NonZero, EvenOdd };
enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

struct Fill {
  Rgba color;
  FillRule rule = FillRule::NonZero;
};

struct Stroke {
  Rgba color;
  double width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  double miter_limit = 4;
  std::vector<double> dashes;  // empty: a solid line
  double dash_offset = 0;
};

/// One glyph placed by the text layout.
class PositionedGlyph {
 public:
  PositionedGlyph(std::uint32_t glyph_id, std::size_t char_index, std::string text,
                  const Transform& transform)
      : glyph_id_(glyph_id),
        char_index_(char_index),
        text_(std::move(text)),
        transform_(transform) {}

  /// The glyph's index in its face.
  [[nodiscard]] std::uint32_t glyph_id() const { return glyph_id_; }
  /// The index of the first character of the glyph's cluster, in Unicode scalar values from the
  /// start of the text element after white-space processing. Hidden characters count, so the
  /// index does not depend on what is drawn; every glyph of a cluster carries the same index.
  [[nodiscard]] std::size_t char_index() const { return char_index_; }
  /// The characters of the glyph's cluster (two for an "fi" ligature). When a cluster is drawn
  /// with several glyphs, the first one carries the characters and the others an empty text.
  [[nodiscard]] const std::string& text() const { return text_; }
  /// Maps the glyph's outline, in font units with y pointing up, into the text's user space: e is
  /// the x at which the glyph's origin lands, f its baseline.
  [[nodiscard]] const Transform& transform() const { return transform_; }

 private:
  std::uint32_t glyph_id_;
  std::size_t char_index_;
  std::string text_;
  Transform transform_;
};

/// A run of glyphs set from one text or tspan element with one face, size and paint. A glyph
/// belongs to the element of its cluster's first character.
class Span {
 public:
  Span(std::size_t face, double font_size, std::optional<Fill> fill, std::optional<Stroke> stroke,
       std::vector<PositionedGlyph> glyphs)
      : face_(face),
        font_size_(font_size),
        fill_(fill),
        stroke_(stroke ? std::make_shared<const std::optional<Stroke>>(std::move(stroke))
                       : nullptr),
        glyphs_(std::move(glyphs)) {}

  /// Index of the face in the options' font database.
  [[nodiscard]] std::size_t face() const { return face_; }
  [[nodiscard]] double font_size() const { return font_size_; }
  [[nodiscard]] const std::optional<Fill>& fill() const { return fill_; }
  [[nodiscard]] const std::optional<Stroke>& stroke() const {
    static const std::optional<Stroke> none;
    return stroke_ ? *stroke_ : none;
  }
  [[nodiscard]] const std::vector<PositionedGlyph>& glyphs() const { return glyphs_; }

 private:
  std::size_t face_;
  double font_size_;
  std::optional<Fill> fill_;
  // Most text has no stroke; kept apart, it costs a pointer instead of the whole Stroke.
  std::shared_ptr<const std::optional<Stroke>> stroke_;
  std::vector<PositionedGlyph> glyphs_;
};

/// A laid-out text element.
class Text {
 public:
  Text(std::string id, std::vector<Span> spans) : id_(std::move(id)), spans_(std::move(spans)) {}

  [[nodiscard]] const std::string& id() const { return id_; }
  /// In the order of the characters they set.
  [[nodiscard]] const std::vector<Span>& spans() const { return spans_; }

 private:
  std::string id_;
  std::vector<Span> spans_;
};

/// A shape, already turned into path data in its group's coordinates.
class Path {
 public:
  Path(std::string id, PathData data, std::optional<Fill> fill, std::optional<Stroke> stroke)
      : id_(std::move(id)),
        data_(std::move(data)),
        fill_(std::move(fill)),
        stroke_(std::move(stroke)) {}

  [[nodiscard]] const std::string& id() const { return id_; }
  [[nodiscard]] const PathData& data() const { return data_; }
  [[nodiscard]] const std::optional<Fill>& fill() const { return fill_; }
  [[nodiscard]] const std::optional<Stroke>& stroke() const { return stroke_; }

 private:
  std::string id_;
  PathData data_;
  std::optional<Fill> fill_;
  std::optional<Stroke> stroke_;
};

/// An image element: where it goes and what it refers to. The reference is not loaded.
class Image {
 public:
  Image(std::string id, double x, double y, double width, double height, std::string href)
      : id_(std::move(id)), x_(x), y_(y), width_(width), height_(height), href_(std::move(href)) {}

  [[nodiscard]] const std::string& id() const { return id_; }
  [[nodiscard]] double x() const { return x_; }
  [[nodiscard]] double y() const { return y_; }
  [[nodiscard]] double width() const { return width_; }
  [[nodiscard]] double height() const { return height_; }
  [[nodiscard]] const std::string& href() const { return href_; }

 private:
  std::string id_;
  double x_;
  double y_;
  double width_;
  double height_;
  std::string href_;
};

class Node;

/// A container: its children are drawn in order, in the coordinate system that `transform`
/// maps into the parent's.
class Group {
 public:
  Group(std::string id, const Transform& transform, double opacity, std::vector<Node> children);

  [[nodiscard]] const std::string& id() const { return id_; }
  [[nodiscard]] const Transform& transform() const { return transform_; }
  [[nodiscard]] double opacity() const { return opacity_; }
  /// In document order.
  [[nodiscard]] const std::vector<Node>& children() const { return children_; }

 private:
  std::string id_;
  Transform transform_;
  double opacity_;
  std::vector<Node> children_;
};

enum class NodeKind { Group, Path, Image, Text };

/// One child of a group: exactly one of the four kinds.
class Node {
 public:
  explicit Node(Group group) : value_(std::move(group)) {}
  explicit Node(Path path) : value_(std::move(path)) {}
  explicit Node(Image image) : value_(std::move(image)) {}
  explicit Node(Text text) : value_(std::move(text)) {}

  [[nodiscard]] NodeKind kind() const { return static_cast<NodeKind>(value_.index()); }
  /// The node as its kind, or null when it is of another kind.
  [[nodiscard]] const Group* group() const { return std::get_if<Group>(&value_); }
  [[nodiscard]] const Path* path() const { return std::get_if<Path>(&value_); }
  [[nodiscard]] const Image* image() const { return std::get_if<Image>(&value_); }
  [[nodiscard]] const Text* text() const { return std::get_if<Text>(&value_); }

 private:
  // The order of the alternatives follows NodeKind.
  std::variant<Group, Path, Image, Text> value_;
};

inline Group::Group(std::string id, const Transform& transform, double opacity,
                    std::vector<Node> children)
    : id_(std::move(id)),
      transform_(transform),
      opacity_(opacity),
      children_(std::move(children)) {}

/// A parsed document: its size in user units and its root group, whose transform maps the
/// view box onto that size.
class Tree {
 public:
  Tree(double width, double height, Group root)
      : width_(width), height_(height), root_(std::move(root)) {}

  [[nodiscard]] double width() const { return width_; }
  [[nodiscard]] double height() const { return height_; }
  [[nodiscard]] const Group& root() const { return root_; }

 private:
  double width_;
  double height_;
  Group root_;
};

}  // namespace svg_reader
