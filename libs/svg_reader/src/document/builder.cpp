/*
 * Walks an indexed document depth first and turns its drawable elements into the nodes of the
 * output tree. The build method fixes the outer size and viewport, then add_children and add call
 * each other down the document, handing on the parent's computed style, the viewport that
 * percentages refer to and the list that receives the nodes. Errors are not passed up the calls:
 * fail stores the first one, the child loops stop on it, and build returns it instead of the tree.
 * Nesting depth, the cost of use and the text length add up in the one Builder, which therefore
 * serves a single document.
 */
#include "document/builder.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <svg_reader/svg_reader.hpp>

#include "document/element.hpp"
#include "document/shapes.hpp"
#include "document/style.hpp"
#include "error_location.hpp"
#include "text/text_layout.hpp"
#include "values/number.hpp"
#include "values/transform_parser.hpp"

namespace svg_reader {
namespace {

// Width and height are above zero in a box made by view_box_of, which view_box_transform relies on
// because it divides by both.
struct ViewBox {
  double x;
  double y;
  double width;
  double height;
};

// Exactly four numbers with a positive width and height make a view box, while x and y may be
// negative. Anything else, such as "0 0 24 0" or a missing attribute, counts as having no view
// box.
std::optional<ViewBox> view_box_of(const pugi::xml_node& element) {
  const auto numbers = values::parse_number_list(element.attribute("viewBox").value());
  if (!numbers || numbers->size() != 4 || (*numbers)[2] <= 0 || (*numbers)[3] <= 0) {
    return std::nullopt;
  }
  return ViewBox{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
}

// SVG 2 §8.2 (viewBox) and §8.3 (preserveAspectRatio): maps the view box onto a viewport of the
// given size.
Transform view_box_transform(const pugi::xml_node& element, const ViewBox& box, double width,
                             double height) {
  std::string_view text = values::trim_whitespace(element.attribute("preserveAspectRatio").value());
  // A leading "defer" is dropped so that the align keyword stands at the front, where the tests
  // below look for it.
  if (text.substr(0, 5) == "defer") {
    text = values::trim_whitespace(text.substr(5));
  }
  const double sx = width / box.width;
  const double sy = height / box.height;
  // With "none" each axis gets its own scale, so the box fills the viewport exactly and there is
  // no spare room left to align.
  if (text.substr(0, 4) == "none") {
    return Transform::scale(sx, sy) * Transform::translate(-box.x, -box.y);
  }
  // xMidYMid unless told otherwise; the align keyword is xM??YM?? with Min, Mid or Max.
  double align_x = 0.5;
  double align_y = 0.5;
  // The share of the spare room that goes before the box; an unknown keyword is centred like Mid.
  const auto fraction = [](std::string_view part) {
    return part == "Min" ? 0.0 : part == "Max" ? 1.0 : 0.5;
  };
  // In "xMinYMax slice" characters 1 to 3 give Min, characters 5 to 7 give Max, and the trimmed
  // rest is "slice".
  if (text.size() >= 8 && text[0] == 'x' && text[4] == 'Y') {
    align_x = fraction(text.substr(1, 3));
    align_y = fraction(text.substr(5, 3));
    text = values::trim_whitespace(text.substr(8));
  }
  // The smaller scale keeps the whole box visible, the larger one covers the viewport. A box "0 0
  // 100 50" in a 200 by 200 viewport has sx 2 and sy 4: the scale is 2 and ty is (200 - 100) * 0.5
  // = 50, whereas slice takes 4 and tx becomes (200 - 400) * 0.5 = -100.
  const double scale = text == "slice" ? std::max(sx, sy) : std::min(sx, sy);
  const double tx = (width - box.width * scale) * align_x - box.x * scale;
  const double ty = (height - box.height * scale) * align_y - box.y * scale;
  return Transform::translate(tx, ty) * Transform::scale(scale);
}

// A view box whose mapping leaves the float range (a tiny box in a huge viewport) is invalid,
// like one of zero size.
std::optional<ViewBox> usable_view_box(const pugi::xml_node& element, std::optional<ViewBox> box,
                                       double width, double height) {
  // The mapping is tried out here once, so a caller that gets a box back can apply it without
  // testing the mapping by itself again.
  if (box && !values::fits_float(view_box_transform(element, *box, width, height))) {
    return std::nullopt;
  }
  return box;
}

// An absent or invalid attribute gives the default Transform, the same value that place compares
// with to decide whether a group is needed.
Transform transform_of(const pugi::xml_node& element) {
  return values::parse_transform(element.attribute("transform").value()).value_or(Transform{});
}

// Holds references to the document and the options, and its cascade refers to the document's
// sheet, so both must outlive it. The counters and the stored error are never reset, so build is
// meant to run once.
class Builder {
 public:
  Builder(const SourceDocument& document, const Options& options)
      : document_(document), options_(options), cascade_(document.sheet, options.max_style_steps) {}

  std::variant<Tree, Error> build() {
    const pugi::xml_node root = document_.root;
    // The root's size is not known yet and needs this style for font-relative lengths, so the
    // style is computed against a default Viewport.
    const ComputedStyle style = style_of(root, initial_style(options_), Viewport{});
    const auto written_box = view_box_of(root);
    // Percentages are taken of from_box, which also replaces a missing, invalid or non-positive
    // value. With viewBox "0 0 40 20", width="50%" gives 20 and a missing height gives 20; without
    // a view box both sizes start from 100.
    const auto size = [&](const char* name, double from_box) {
      const auto value = length_attribute(root, name, from_box, style, options_);
      return value && *value > 0 ? *value : from_box;
    };
    const double width = size("width", written_box ? written_box->width : 100);
    const double height = size("height", written_box ? written_box->height : 100);
    // The written box has already supplied the default size; from here on only a box with a usable
    // mapping counts.
    const auto box = usable_view_box(root, written_box, width, height);
    // Percentages inside the root refer to view box units when there is a box, not to the outer
    // width and height.
    const Viewport viewport = box ? Viewport{box->width, box->height} : Viewport{width, height};
    std::vector<Node> children;
    if (style.displayed) {
      add_children(root, style, viewport, children);
    }
    // Tested after the walk, as the error may come from the root's own style or from any depth
    // below it.
    if (error_) {
      return *error_;
    }
    const Transform transform = box ? view_box_transform(root, *box, width, height) : Transform{};
    return Tree(width, height,
                Group(root.attribute("id").value(), transform, style.opacity, std::move(children)));
  }

 private:
  /// Holds the nesting depth for one element, through `use` included.
  class Nesting {
   public:
    // Counting in the constructor and destructor keeps depth_ right on all the early returns of
    // add. Copying is deleted because a copy would count down a second time.
    explicit Nesting(std::size_t& depth) : depth_(depth) { ++depth_; }
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    std::size_t& depth_;
  };

  // When the step budget is spent the parent's style is returned merely to have a value: the
  // stored error ends the walk and the tree is discarded.
  ComputedStyle style_of(const pugi::xml_node& element, const ComputedStyle& parent,
                         const Viewport& viewport) {
    const auto declared = cascade_.of(element);
    if (!declared) {
      fail(element, "matching the style sheets takes more than " +
                        std::to_string(options_.max_style_steps) + " steps");
      return parent;
    }
    return compute_style(parent, *declared, element, viewport, options_);
  }

  void fail(const pugi::xml_node& element, std::string message) {
    // Later failures can follow while the calls unwind, so the first error is kept.
    if (!error_) {
      error_ = error_at(document_.source, offset_of(document_, element), std::move(message));
    }
  }

  /// Counts what `use` instances; false (and an error) once the budget is spent.
  bool charge_use(const pugi::xml_node& element, std::size_t cost) {
    // Outside use an element is drawn once and costs nothing. Through use the cost can multiply:
    // six levels of ten uses each reach a million instances from about sixty elements.
    if (use_targets_.empty()) {
      return true;
    }
    // The cost is added before the test, so a total of exactly MAX_USE_EXPANSION still passes.
    use_cost_ += cost;
    if (use_cost_ > MAX_USE_EXPANSION) {
      fail(element, "use elements expand to more than " + std::to_string(MAX_USE_EXPANSION) +
                        " elements and characters");
      return false;
    }
    return true;
  }

  // Appends the nodes of the child elements to out in document order, which is also the painting
  // order. Text, comments and other non-element children are passed over.
  void add_children(const pugi::xml_node& parent, const ComputedStyle& style,
                    const Viewport& viewport, std::vector<Node>& out) {
    // At most one node per child element: reserved up front, a long list of children never
    // holds twice its size while it grows.
    std::size_t elements = 0;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
      elements += child.type() == pugi::node_element ? 1 : 0;
    }
    out.reserve(out.size() + elements);
    // Testing error_ here ends the loop at each open level, so no further sibling is visited after
    // a failure.
    for (pugi::xml_node child = parent.first_child(); child && !error_;
         child = child.next_sibling()) {
      if (child.type() == pugi::node_element) {
        add(child, style, viewport, out);
      }
    }
  }

  /// Puts `node` into `out`, inside a group when the element has a transform or an opacity.
  static void place(Node node, const pugi::xml_node& element, const ComputedStyle& style,
                    std::vector<Node>& out) {
    const Transform transform = transform_of(element);
    if (transform == Transform{} && style.opacity >= 1) {
      out.push_back(std::move(node));
      return;
    }
    // The wrapping group gets an empty id; a Path or Image inside it already carries the id of the
    // element.
    std::vector<Node> children;
    children.push_back(std::move(node));
    out.emplace_back(Group({}, transform, style.opacity, std::move(children)));
  }

  // The checks run from cheap to costly: kind, depth, use budget, then style. Kinds that draw
  // nothing leave before they are counted.
  void add(const pugi::xml_node& element, const ComputedStyle& parent, const Viewport& viewport,
           std::vector<Node>& out) {
    const ElementKind kind = element_kind(element);
    // The content of a text element goes to layout_text and not through this walk, so a tspan met
    // here draws nothing.
    if (kind == ElementKind::Other || kind == ElementKind::Defs || kind == ElementKind::Symbol ||
        kind == ElementKind::Style || kind == ElementKind::Tspan) {
      return;
    }
    // The object needs its name: an unnamed temporary would end at once and the depth would not
    // cover the children. The limit is tested again although the document was checked when
    // indexed, because use can stack subtrees deeper than they are written.
    const Nesting nesting(depth_);
    if (depth_ > MAX_NESTING) {
      fail(element, "elements are nested more than " + std::to_string(MAX_NESTING) +
                        " levels deep through use");
      return;
    }
    // Charged before the style is computed, so an expansion over budget causes no more cascade
    // work. Elements that turn out not to be displayed count too.
    if (!charge_use(element, 1)) {
      return;
    }
    const ComputedStyle style = style_of(element, parent, viewport);
    // An element that is not displayed takes its whole subtree with it. Visibility is tested at
    // the shapes and images instead, since a hidden group may hold a visible child.
    if (!style.displayed) {
      return;
    }
    // All kinds are listed without a default, so a compiler can warn when ElementKind grows. The
    // last five have already returned above.
    switch (kind) {
      case ElementKind::Svg:
        add_nested_svg(element, style, viewport, out);
        return;
      case ElementKind::G:
      case ElementKind::A: {
        // The group is added even when it has no children, so its id stays in the tree.
        std::vector<Node> children;
        add_children(element, style, viewport, children);
        out.emplace_back(Group(element.attribute("id").value(), transform_of(element),
                               style.opacity, std::move(children)));
        return;
      }
      case ElementKind::Use:
        add_use(element, style, viewport, out);
        return;
      case ElementKind::Rect:
      case ElementKind::Circle:
      case ElementKind::Ellipse:
      case ElementKind::Line:
      case ElementKind::Polyline:
      case ElementKind::Polygon:
      case ElementKind::Path:
        add_shape(element, kind, style, viewport, out);
        return;
      case ElementKind::Image:
        add_image(element, style, viewport, out);
        return;
      case ElementKind::Text:
        add_text(element, style, viewport, out);
        return;
      case ElementKind::Defs:
      case ElementKind::Symbol:
      case ElementKind::Style:
      case ElementKind::Tspan:
      case ElementKind::Other:
        return;
    }
  }

  // Opens a new viewport: lengths on the element itself refer to the outer viewport, those of its
  // children to the inner one.
  void add_nested_svg(const pugi::xml_node& element, const ComputedStyle& style,
                      const Viewport& viewport, std::vector<Node>& out) {
    const auto length = [&](const char* name, double percent_base) {
      return length_attribute(element, name, percent_base, style, options_);
    };
    // A missing or unreadable size takes the full outer viewport, whereas a written zero or
    // negative size draws nothing.
    const double width = length("width", viewport.width).value_or(viewport.width);
    const double height = length("height", viewport.height).value_or(viewport.height);
    if (!(width > 0) || !(height > 0)) {
      return;
    }
    const auto box = usable_view_box(element, view_box_of(element), width, height);
    // The rightmost factor applies first: view box mapping, then x and y, then the element's own
    // transform. With x="10", width and height 100 and viewBox "0 0 50 50", an inner x of 5
    // becomes 5 * 2 + 10 = 20.
    Transform transform =
        transform_of(element) * Transform::translate(length("x", viewport.width).value_or(0),
                                                     length("y", viewport.height).value_or(0));
    if (box) {
      transform = transform * view_box_transform(element, *box, width, height);
    }
    // Factors that fit a float may have a product that does not, so the combined transform is
    // tested before any child is built.
    if (!values::fits_float(transform)) {
      return;
    }
    const Viewport inner = box ? Viewport{box->width, box->height} : Viewport{width, height};
    std::vector<Node> children;
    add_children(element, style, inner, children);
    out.emplace_back(
        Group(element.attribute("id").value(), transform, style.opacity, std::move(children)));
  }

  bool is_ancestor_or_self(const pugi::xml_node& candidate, pugi::xml_node element) const {
    for (; element; element = element.parent()) {
      if (element == candidate) {
        return true;
      }
    }
    return false;
  }

  // SVG 2 §5.6: the referenced element is drawn as if it were a child of the use element,
  // inheriting from it, in a group moved by x and y.
  void add_use(const pugi::xml_node& element, const ComputedStyle& style, const Viewport& viewport,
               std::vector<Node>& out) {
    const std::string_view href = href_of(element);
    // Only references within the document, "#" and at least one more character, are followed; a
    // bare "#" or an empty href draws nothing.
    if (href.size() < 2 || href.front() != '#') {
      return;
    }
    const auto found = document_.ids.find(href.substr(1));
    if (found == document_.ids.end()) {
      return;
    }
    const pugi::xml_node target = found->second;
    // The chain finds targets already being expanded, as when a uses b and b uses a. The ancestor
    // test finds a use inside its own target when that target is being drawn directly and is
    // therefore not on the chain.
    if (std::find(use_targets_.begin(), use_targets_.end(), target) != use_targets_.end() ||
        is_ancestor_or_self(target, element)) {
      return;  // a use cycle: the use is in error and draws nothing
    }
    const auto length = [&](const char* name, double percent_base) {
      return length_attribute(element, name, percent_base, style, options_).value_or(0);
    };
    const Transform transform =
        transform_of(element) *
        Transform::translate(length("x", viewport.width), length("y", viewport.height));
    if (!values::fits_float(transform)) {
      return;
    }
    std::vector<Node> children;
    // While the target is on the chain, charge_use counts what is drawn and cycles are found. No
    // return may come between this and the pop, or later uses of the same target would draw
    // nothing.
    use_targets_.push_back(target);
    // Handled here because add skips symbols; the symbol itself is charged as one element, like
    // those that pass through add.
    if (element_kind(target) == ElementKind::Symbol) {
      // A symbol draws only through use, as a group of its children.
      const ComputedStyle symbol_style = style_of(target, style, viewport);
      if (symbol_style.displayed && charge_use(target, 1)) {
        add_children(target, symbol_style, viewport, children);
      }
    } else {
      // The target inherits from the use element, and its own transform and opacity apply inside
      // the group made below.
      add(target, style, viewport, children);
    }
    use_targets_.pop_back();
    out.emplace_back(
        Group(element.attribute("id").value(), transform, style.opacity, std::move(children)));
  }

  void add_shape(const pugi::xml_node& element, ElementKind kind, const ComputedStyle& style,
                 const Viewport& viewport, std::vector<Node>& out) {
    if (!style.visible) {
      return;
    }
    // A line has no interior, so it is never filled (SVG 2 §10.5).
    auto fill = kind == ElementKind::Line ? std::nullopt : fill_of(style);
    auto stroke = stroke_of(style);
    // Without paint nothing would show, so the outline is not even read.
    if (!fill && !stroke) {
      return;
    }
    PathData data = shape_path(element, kind, style, viewport, options_);
    if (data.empty()) {
      return;
    }
    place(Node(Path(element.attribute("id").value(), std::move(data), std::move(fill),
                    std::move(stroke))),
          element, style, out);
  }

  void add_image(const pugi::xml_node& element, const ComputedStyle& style,
                 const Viewport& viewport, std::vector<Node>& out) {
    if (!style.visible) {
      return;
    }
    const auto length = [&](const char* name, double percent_base) {
      return length_attribute(element, name, percent_base, style, options_);
    };
    // Unlike a nested svg, a missing width or height becomes 0 here and not the size of the
    // viewport.
    const double width = length("width", viewport.width).value_or(0);
    const double height = length("height", viewport.height).value_or(0);
    if (!(width > 0) || !(height > 0)) {
      return;  // the image's own size is not read, so "auto" draws nothing
    }
    // The href is copied into the node as written, because href_of returns a view into the XML
    // document; nothing is loaded here.
    place(Node(Image(element.attribute("id").value(), length("x", viewport.width).value_or(0),
                     length("y", viewport.height).value_or(0), width, height,
                     std::string(href_of(element)))),
          element, style, out);
  }

  void add_text(const pugi::xml_node& element, const ComputedStyle& style, const Viewport& viewport,
                std::vector<Node>& out) {
    // Lets the layout style nested elements through the same cascade, so their steps count towards
    // the same budget. It captures locals by reference and is valid only during this call.
    const StyleOf content_style = [&](const pugi::xml_node& child, const ComputedStyle& parent) {
      return style_of(child, parent, viewport);
    };
    // The inner min keeps the unsigned subtraction from wrapping round. The layout is told how
    // many characters remain, and a larger count coming back trips the limit below.
    const std::size_t room = MAX_TEXT_CHARACTERS - std::min(text_characters_, MAX_TEXT_CHARACTERS);
    TextLayout layout = layout_text(element, style, content_style, viewport, options_, room);
    text_characters_ += layout.characters;
    if (text_characters_ > MAX_TEXT_CHARACTERS) {
      fail(element, "the text of the document holds more than " +
                        std::to_string(MAX_TEXT_CHARACTERS) + " characters");
      return;
    }
    // The characters are charged even when the layout yields no text node, since the charge is
    // evaluated first.
    if (!charge_use(element, layout.characters) || !layout.text) {
      return;
    }
    place(Node(std::move(*layout.text)), element, style, out);
  }

  const SourceDocument& document_;
  const Options& options_;
  css::Cascade cascade_;
  // The root is not counted, because build calls add_children on it directly; its children are at
  // depth 1.
  std::size_t depth_ = 0;
  std::vector<pugi::xml_node> use_targets_;  // the chain of use references being drawn
  // Adds up over all use elements of the document, not per use.
  std::size_t use_cost_ = 0;
  std::size_t text_characters_ = 0;  // laid out so far, in every text element
  std::optional<Error> error_;
};

}  // namespace

// The Builder lives for this one call, so the counters start from zero for each document.
std::variant<Tree, Error> build_tree(const SourceDocument& document, const Options& options) {
  return Builder(document, options).build();
}

}  // namespace svg_reader
