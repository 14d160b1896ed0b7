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
#include <unordered_map>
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

// What matching learns across the elements of one document, and what it has cost so far. A
// subsequent-sibling combinator's scan of earlier siblings leaves its answer at the element where
// it began, so that the scans of later siblings stop there instead of walking the whole run
// again. Every compound tested and every sibling or ancestor stepped over counts one step; once
// `max_steps` are spent, matching answers false.
class MatchState {
 public:
  explicit MatchState(std::size_t max_steps) : max_steps_(max_steps) {}

  [[nodiscard]] bool exhausted() const { return steps_ > max_steps_; }
  // Counts `steps` more; false once the budget is spent.
  bool charge(std::size_t steps) {
    steps_ += steps;
    return !exhausted();
  }

  // Whether compounds[0..index] of a selector match `element` or one of its earlier siblings:
  // the last such answer learnt for that selector and index.
  struct SiblingRun {
    const void* element = nullptr;
    bool matched = false;
  };
  // The slot stays where it is for the life of the state.
  [[nodiscard]] SiblingRun& sibling_run(const Selector& selector, std::size_t index);

 private:
  struct RunKey {
    const Selector* selector;
    std::size_t index;
    friend bool operator==(const RunKey&, const RunKey&) = default;
  };
  struct RunKeyHash {
    std::size_t operator()(const RunKey& key) const noexcept;
  };

  std::size_t steps_ = 0;
  std::size_t max_steps_;
  std::unordered_map<RunKey, SiblingRun, RunKeyHash> sibling_runs_;
};

// Whether the element matches the selector. Element names compare on their local part, so a
// document's "svg:rect" matches "rect"; all comparisons are case-sensitive, as XML is.
[[nodiscard]] bool matches(const Selector& selector, const pugi::xml_node& element);
// The same, learning from and charging to `state`; false once its budget is spent.
[[nodiscard]] bool matches(const Selector& selector, const pugi::xml_node& element,
                           MatchState& state);

}  // namespace svg_reader::css
