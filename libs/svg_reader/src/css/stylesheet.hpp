#pragma once
// Style sheets, style attributes and the cascade of one element's own declarations.
//
// Contract:
// - Reading follows CSS Syntax 3 §5 as far as rules and declarations go: comments, strings, url()
//   tokens and nested blocks are stepped over whole; a rule whose selector is invalid and a
//   declaration without a name or value are dropped, and reading goes on after them.
// - At-rules (@font-face, @import, @media, ...) are skipped in one scan without copying their
//   contents, so a sheet holding a font as a data URL costs little more than reading it.
// - Values are kept as written (comments out, ends trimmed, "!important" split off); parsing them
//   is the caller's work, which ignores a value it cannot read as CSS ignores an invalid one.
// - The cascade yields the element's own declarations only: inheritance is the caller's.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "css/selector.hpp"

namespace pugi {
class xml_node;
}

namespace svg_reader::css {

struct Declaration {
  std::string name;  // ASCII lower case, as property names compare case-insensitively
  std::string value;
  bool important = false;

  friend bool operator==(const Declaration&, const Declaration&) = default;
};

// CSS Syntax 3 §5.3.8 "parse a list of declarations", as the style attribute holds them.
[[nodiscard]] std::vector<Declaration> parse_declarations(std::string_view text);

struct Rule {
  std::vector<Selector> selectors;
  std::vector<Declaration> declarations;
};

class StyleSheet {
 public:
  // Appends the rules of one <style> element's text (CSS Syntax 3 §5.3.3 "parse a stylesheet").
  // Rules added later come later in source order.
  void add(std::string_view css_text);
  // Appends the rules of a sheet read before, as if its text were added again.
  void add(const StyleSheet& read);

  [[nodiscard]] const std::vector<Rule>& rules() const { return rules_; }

 private:
  std::vector<Rule> rules_;
};

// Whether the attribute is one of the SVG 2 presentation attributes (SVG 2 §6.6) that map to a
// property of the same name. The geometry properties (x, y, r, d, ...) and "transform" are left
// out: the reader takes those from their attributes.
[[nodiscard]] bool is_presentation_attribute(std::string_view name);

using Cascaded = std::vector<std::pair<std::string, std::string>>;

// The cascade of the elements of one document under one sheet. It learns as it goes (the
// ancestors' filters, the answers of sibling scans), so one Cascade serves a whole document, and
// it counts its work: every selector tried, compound tested, element stepped over and
// declaration applied is one step.
class Cascade {
 public:
  // Keeps a reference to `sheet`, which must outlive the Cascade and stay unchanged.
  Cascade(const StyleSheet& sheet, std::size_t max_steps);
  ~Cascade();
  Cascade(const Cascade&) = delete;
  Cascade& operator=(const Cascade&) = delete;

  // The element's cascaded declarations (CSS Cascade 4 §6), as property name and winning value,
  // sorted by name. Lowest precedence first: presentation attributes; sheet rules, normal, by
  // specificity and then source order; the style attribute, normal; sheet rules, !important;
  // the style attribute, !important. nullopt once more than `max_steps` steps were needed, for
  // this element and every later one.
  [[nodiscard]] std::optional<Cascaded> of(const pugi::xml_node& element);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The same for one element with no limit on the work.
[[nodiscard]] Cascaded cascade(const StyleSheet& sheet, const pugi::xml_node& element);

}  // namespace svg_reader::css
