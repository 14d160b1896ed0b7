// Presentation attributes and the cascade of one element's declarations.

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "css/ancestor_filter.hpp"
#include "css/properties.hpp"
#include "css/rule_index.hpp"
#include "css/stylesheet.hpp"
#include "values/number.hpp"

namespace svg_reader::css {

bool is_presentation_attribute(std::string_view name) {
  const PropertyInfo* property = find_property(name);
  return property != nullptr && property->presentation_attribute;
}

namespace {

struct MatchedRule {
  Specificity specificity;
  std::size_t rule;
};

// A sheet declaration with its property name numbered, so that applying it is an index.
struct SheetDeclaration {
  std::uint32_t name;
  std::string_view value;
};

// The values applied so far; a later one for the same property replaces an earlier one, so
// applying them from lowest to highest precedence leaves the cascaded values. The sheet's names
// are numbered once per document; others (attributes, the style attribute) go into a map.
class Winners {
 public:
  explicit Winners(std::vector<std::string_view> sheet_names)
      : names_(std::move(sheet_names)), values_(names_.size()) {}

  void apply(std::uint32_t name, std::string_view value) {
    if (!values_[name]) {
      touched_.push_back(name);
    }
    values_[name] = value;
  }

  void apply(std::string_view name, std::string_view value,
             const std::unordered_map<std::string_view, std::uint32_t>& numbers) {
    if (const auto found = numbers.find(name); found != numbers.end()) {
      apply(found->second, value);
    } else {
      others_.insert_or_assign(name, value);
    }
  }

  // The winners sorted by name, leaving the object empty for the next element.
  [[nodiscard]] Cascaded take() {
    Cascaded result(others_.begin(), others_.end());
    for (const std::uint32_t name : touched_) {
      result.emplace_back(names_[name], *values_[name]);
      values_[name].reset();
    }
    touched_.clear();
    others_.clear();
    std::sort(result.begin(), result.end());
    return result;
  }

 private:
  std::vector<std::string_view> names_;
  std::vector<std::optional<std::string_view>> values_;
  std::vector<std::uint32_t> touched_;
  std::unordered_map<std::string_view, std::string_view> others_;
};

struct NumberedSheet {
  std::unordered_map<std::string_view, std::uint32_t> numbers;
  std::vector<std::string_view> names;
  // Per rule, its normal declarations and then its important ones.
  std::vector<std::vector<SheetDeclaration>> normal;
  std::vector<std::vector<SheetDeclaration>> important;
};

[[nodiscard]] NumberedSheet number_sheet(const StyleSheet& sheet) {
  NumberedSheet numbered;
  for (const Rule& rule : sheet.rules()) {
    auto& normal = numbered.normal.emplace_back();
    auto& important = numbered.important.emplace_back();
    for (const Declaration& declaration : rule.declarations) {
      const auto [found, added] = numbered.numbers.try_emplace(
          declaration.name, static_cast<std::uint32_t>(numbered.names.size()));
      if (added) {
        numbered.names.push_back(declaration.name);
      }
      (declaration.important ? important : normal).push_back({found->second, declaration.value});
    }
  }
  return numbered;
}

}  // namespace

struct Cascade::State {
  State(const StyleSheet& rules, std::size_t max_steps)
      : index(rules), numbered(number_sheet(rules)), winners(numbered.names), matching(max_steps) {}

  // The rules that match, ordered by specificity and then source order (CSS Cascade 4 §6.1). A
  // rule whose list matches through several selectors counts with the most specific of them.
  void match(const pugi::xml_node& element) {
    matched.clear();
    if (index.empty()) {
      return;
    }
    const AncestorFilter& ancestors = path.filter_of_ancestors(element);
    index.for_each_candidate(element, [&](const IndexedSelector& candidate) {
      if (!matching.charge(1)) {
        return;
      }
      for (const std::uint64_t key : candidate.ancestor_keys) {
        if (!ancestors.may_contain(key)) {
          return;
        }
      }
      if (matches(*candidate.selector, element, matching)) {
        matching.charge(candidate.rules.size());
        for (const std::size_t rule : candidate.rules) {
          matched.push_back({candidate.selector->specificity, rule});
        }
      }
    });
    const auto in_cascade_order = [](const MatchedRule& left, const MatchedRule& right) {
      return left.specificity != right.specificity ? left.specificity < right.specificity
                                                   : left.rule < right.rule;
    };
    // Candidates often come in this order already (one bucket, one specificity).
    if (std::adjacent_find(matched.begin(), matched.end(),
                           [&](const auto& left, const auto& right) {
                             return !in_cascade_order(left, right);
                           }) == matched.end()) {
      return;
    }
    // The most specific entry of each rule first, then one per rule, then in cascade order.
    std::sort(matched.begin(), matched.end(),
              [](const MatchedRule& left, const MatchedRule& right) {
                return left.rule != right.rule ? left.rule < right.rule
                                               : right.specificity < left.specificity;
              });
    matched.erase(std::unique(matched.begin(), matched.end(),
                              [](const MatchedRule& left, const MatchedRule& right) {
                                return left.rule == right.rule;
                              }),
                  matched.end());
    std::sort(matched.begin(), matched.end(), in_cascade_order);
  }

  void apply(const std::vector<std::vector<SheetDeclaration>>& declarations) {
    for (const MatchedRule& rule : matched) {
      const auto& list = declarations[rule.rule];
      matching.charge(list.size());
      for (const SheetDeclaration& declaration : list) {
        winners.apply(declaration.name, declaration.value);
      }
    }
  }

  void apply(const std::vector<Declaration>& declarations, bool important) {
    for (const Declaration& declaration : declarations) {
      if (declaration.important == important) {
        winners.apply(declaration.name, declaration.value, numbered.numbers);
      }
    }
  }

  RuleIndex index;
  NumberedSheet numbered;
  Winners winners;
  MatchState matching;
  AncestorPath path;
  std::vector<MatchedRule> matched;
};

Cascade::Cascade(const StyleSheet& sheet, std::size_t max_steps)
    : state_(std::make_unique<State>(sheet, max_steps)) {}

Cascade::~Cascade() = default;

std::optional<Cascaded> Cascade::of(const pugi::xml_node& element) {
  State& state = *state_;
  for (const auto& attribute : element.attributes()) {
    if (is_presentation_attribute(attribute.name())) {
      state.winners.apply(attribute.name(), values::trim_whitespace(attribute.value()),
                          state.numbered.numbers);
    }
  }
  state.match(element);
  const std::vector<Declaration> inline_style =
      parse_declarations(element.attribute("style").value());
  state.apply(state.numbered.normal);
  state.apply(inline_style, false);
  state.apply(state.numbered.important);
  state.apply(inline_style, true);
  Cascaded result = state.winners.take();
  if (state.matching.exhausted()) {
    return std::nullopt;
  }
  return result;
}

Cascaded cascade(const StyleSheet& sheet, const pugi::xml_node& element) {
  return Cascade(sheet, std::numeric_limits<std::size_t>::max() / 2).of(element).value();
}

}  // namespace svg_reader::css
