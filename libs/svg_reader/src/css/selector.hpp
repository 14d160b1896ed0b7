#pragma once
// CSS selectors (Selectors Level 3) as the reader's style sheets use them: type, universal, class,
// id and attribute selectors, ":first-child", and the descendant, child, next-sibling and
// subsequent-sibling combinators.
//
// Contract: a selector that uses another pseudo-class or a pseudo-element is valid but never
// matches; one that breaks the grammar makes the whole list invalid (Selectors Level 3 §5), so
// the caller drops its rule. Matching never recurses, whatever the length of the selector.

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
}

namespace svg_reader::css {

// Selectors Level 3 §9: (ids, classes + attributes + pseudo-classes, types + pseudo-elements).
struct Specificity {
  std::size_t ids = 0;
  std::size_t classes = 0;
  std::size_t types = 0;

  friend auto operator<=>(const Specificity&, const Specificity&) = default;
};

enum class AttributeOperator {
  Exists,     // [a]
  Equals,     // [a=v]
  Includes,   // [a~=v]
  DashMatch,  // [a|=v]
  Prefix,     // [a^=v]
  Suffix,     // [a$=v]
  Substring,  // [a*=v]
};

struct AttributeCondition {
  std::string name;
  AttributeOperator op = AttributeOperator::Exists;
  std::string value;

  friend bool operator==(const AttributeCondition&, const AttributeCondition&) = default;
};

struct CompoundSelector {
  std::string element;  // local name; empty for any element
  std::vector<std::string> ids;
  std::vector<std::string> classes;
  std::vector<AttributeCondition> attributes;
  bool first_child = false;
  bool never_matches = false;  // holds a pseudo-class or pseudo-element this reader does not know

  friend bool operator==(const CompoundSelector&, const CompoundSelector&) = default;
};

enum class Combinator { Descendant, Child, NextSibling, SubsequentSibling };

struct Selector {
  std::vector<CompoundSelector> compounds;  // left to right; the last one is the subject
  std::vector<Combinator> combinators;  // combinators[i] joins compounds[i] and compounds[i + 1]
  Specificity specificity;
};

// Selectors Level 3 §10 selectors_group: selectors separated by commas. Comments must already be
// gone from the text. nullopt when any selector of the list is invalid.
[[nodiscard]] std::optional<std::vector<Selector>> parse_selector_list(std::string_view text);

// Whether the element matches the selector. Element names compare on their local part, so a
// document's "svg:rect" matches "rect"; all comparisons are case-sensitive, as XML is.
[[nodiscard]] bool matches(const Selector& selector, const pugi::xml_node& element);

}  // namespace svg_reader::css
