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

enum class FillRule : std::uint8_t { NonZero, EvenOdd };
enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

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
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

namespace detail {

/// A value that is usually its type's default, kept behind a pointer so that the default costs a
/// null pointer rather than the value itself. Copies share it, which is safe because a tree never
/// changes.
template <typename T>
class RarelySet {
 public:
  RarelySet() = default;
  explicit RarelySet(T value)
      : value_(value == T{} ? nullptr : std::make_shared<const T>(std::move(value))) {}

  [[nodiscard]] const T& get() const {
    static const T unset{};
    return value_ ? *value_ : unset;
  }

 private:
  std::shared_ptr<const T> value_;
};

}  // namespace detail

/// One glyph placed by the text layout.
class PositionedGlyph {
 public:
  /// `char_index` is below MAX_TEXT_CHARACTERS, as every text the reader lays out is.
  PositionedGlyph(std::uint32_t glyph_id, std::size_t char_index, std::string text,
                  const Transform& transform)
      : glyph_id_(glyph_id),
        char_index_(static_cast<std::uint32_t>(char_index)),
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
  std::uint32_t char_index_;  // held narrow: a document may lay out a million glyphs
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
        stroke_(std::move(stroke)),
        glyphs_(std::move(glyphs)) {}

  /// Index of the face in the options' font database.
  [[nodiscard]] std::size_t face() const { return face_; }
  [[nodiscard]] double font_size() const { return font_size_; }
  [[nodiscard]] const std::optional<Fill>& fill() const { return fill_; }
  [[nodiscard]] const std::optional<Stroke>& stroke() const { return stroke_.get(); }
  [[nodiscard]] const std::vector<PositionedGlyph>& glyphs() const { return glyphs_; }

 private:
  std::size_t face_;
  double font_size_;
  std::optional<Fill> fill_;
  detail::RarelySet<std::optional<Stroke>> stroke_;  // most text has none
  std::vector<PositionedGlyph> glyphs_;
};

/// A laid-out text element.
class Text {
 public:
  Text(std::string id, std::vector<Span> spans) : id_(std::move(id)), spans_(std::move(spans)) {}

  [[nodiscard]] const std::string& id() const { return id_.get(); }
  /// In the order of the characters they set.
  [[nodiscard]] const std::vector<Span>& spans() const { return spans_; }

 private:
  detail::RarelySet<std::string> id_;
  std::vector<Span> spans_;
};

/// A shape, already turned into path data in its group's coordinates.
class Path {
 public:
  Path(std::string id, PathData data, std::optional<Fill> fill, std::optional<Stroke> stroke)
      : parts_(std::make_shared<const Parts>(
            Parts{std::move(id), std::move(data), fill, std::move(stroke)})) {}

  [[nodiscard]] const std::string& id() const { return parts_->id; }
  [[nodiscard]] const PathData& data() const { return parts_->data; }
  [[nodiscard]] const std::optional<Fill>& fill() const { return parts_->fill; }
  [[nodiscard]] const std::optional<Stroke>& stroke() const { return parts_->stroke; }

 private:
  // Held apart, so that a node of any kind is as small as a text node.
  struct Parts {
    std::string id;
    PathData data;
    std::optional<Fill> fill;
    std::optional<Stroke> stroke;
  };
  std::shared_ptr<const Parts> parts_;
};

/// An image element: where it goes and what it refers to. The reference is not loaded.
class Image {
 public:
  Image(std::string id, double x, double y, double width, double height, std::string href)
      : parts_(std::make_shared<const Parts>(
            Parts{std::move(id), x, y, width, height, std::move(href)})) {}

  [[nodiscard]] const std::string& id() const { return parts_->id; }
  [[nodiscard]] double x() const { return parts_->x; }
  [[nodiscard]] double y() const { return parts_->y; }
  [[nodiscard]] double width() const { return parts_->width; }
  [[nodiscard]] double height() const { return parts_->height; }
  [[nodiscard]] const std::string& href() const { return parts_->href; }

 private:
  // Held apart, so that a node of any kind is as small as a text node.
  struct Parts {
    std::string id;
    double x;
    double y;
    double width;
    double height;
    std::string href;
  };
  std::shared_ptr<const Parts> parts_;
};

class Node;

/// A container: its children are drawn in order, in the coordinate system that `transform`
/// maps into the parent's.
class Group {
 public:
  Group(std::string id, const Transform& transform, double opacity, std::vector<Node> children);

  [[nodiscard]] const std::string& id() const { return attributes_.get().id; }
  [[nodiscard]] const Transform& transform() const { return attributes_.get().transform; }
  [[nodiscard]] double opacity() const { return attributes_.get().opacity; }
  /// In document order.
  [[nodiscard]] const std::vector<Node>& children() const { return children_; }

 private:
  struct Attributes {
    std::string id;
    Transform transform;
    double opacity = 1;
    friend bool operator==(const Attributes&, const Attributes&) = default;
  };
  // Most groups are unnamed, unmoved and opaque.
  detail::RarelySet<Attributes> attributes_;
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
    : attributes_(Attributes{std::move(id), transform, opacity}), children_(std::move(children)) {}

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
