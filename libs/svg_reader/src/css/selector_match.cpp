// Matching of parsed selectors against pugixml elements.

#include <pugixml.hpp>

#include <string_view>

#include "css/selector.hpp"
#include "values/number.hpp"

namespace svg_reader::css {

namespace {

[[nodiscard]] std::string_view local_name(const pugi::xml_node& element) {
  const std::string_view name = element.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

[[nodiscard]] pugi::xml_node previous_element(const pugi::xml_node& node) {
  pugi::xml_node sibling = node.previous_sibling();
  while (sibling && sibling.type() != pugi::node_element) {
    sibling = sibling.previous_sibling();
  }
  return sibling;
}

[[nodiscard]] pugi::xml_node parent_element(const pugi::xml_node& node) {
  const pugi::xml_node parent = node.parent();
  return parent.type() == pugi::node_element ? parent : pugi::xml_node{};
}

// Whether the white-space separated list holds the word (Selectors Level 3 §6.3.1 "~=").
[[nodiscard]] bool list_contains(std::string_view list, std::string_view word) {
  while (!list.empty()) {
    values::skip_whitespace(list);
    std::size_t end = 0;
    while (end < list.size() && !values::is_whitespace(list[end])) {
      ++end;
    }
    if (end > 0 && list.substr(0, end) == word) {
      return true;
    }
    list.remove_prefix(end);
  }
  return false;
}

[[nodiscard]] bool has_no_whitespace(std::string_view text) {
  for (const char c : text) {
    if (values::is_whitespace(c)) {
      return false;
    }
  }
  return true;
}

// Selectors Level 3 §6.3.1 and §6.3.2.
[[nodiscard]] bool attribute_matches(const AttributeCondition& condition,
                                     const pugi::xml_node& element) {
  const pugi::xml_attribute attribute = element.attribute(condition.name.c_str());
  if (!attribute) {
    return false;
  }
  const std::string_view actual = attribute.value();
  const std::string_view wanted = condition.value;
  switch (condition.op) {
    case AttributeOperator::Exists:
      return true;
    case AttributeOperator::Equals:
      return actual == wanted;
    case AttributeOperator::Includes:
      return !wanted.empty() && has_no_whitespace(wanted) && list_contains(actual, wanted);
    case AttributeOperator::DashMatch:
      return actual == wanted || (actual.starts_with(wanted) && actual.size() > wanted.size() &&
                                  actual[wanted.size()] == '-');
    case AttributeOperator::Prefix:
      return !wanted.empty() && actual.starts_with(wanted);
    case AttributeOperator::Suffix:
      return !wanted.empty() && actual.ends_with(wanted);
    case AttributeOperator::Substring:
      return !wanted.empty() && actual.find(wanted) != std::string_view::npos;
  }
  return false;
}

[[nodiscard]] bool compound_matches(const CompoundSelector& compound,
                                    const pugi::xml_node& element) {
  if (compound.never_matches) {
    return false;
  }
  if (!compound.element.empty() && local_name(element) != compound.element) {
    return false;
  }
  if (!compound.ids.empty()) {
    const std::string_view id = element.attribute("id").value();
    for (const auto& wanted : compound.ids) {
      if (id != wanted) {
        return false;
      }
    }
  }
  if (!compound.classes.empty()) {
    const std::string_view classes = element.attribute("class").value();
    for (const auto& wanted : compound.classes) {
      if (!list_contains(classes, wanted)) {
        return false;
      }
    }
  }
  for (const auto& condition : compound.attributes) {
    if (!attribute_matches(condition, element)) {
      return false;
    }
  }
  return !compound.first_child || !previous_element(element);
}

[[nodiscard]] pugi::xml_node next_candidate(const pugi::xml_node& element, Combinator combinator) {
  switch (combinator) {
    case Combinator::Descendant:
    case Combinator::Child:
      return parent_element(element);
    case Combinator::NextSibling:
    case Combinator::SubsequentSibling:
      return previous_element(element);
  }
  return {};
}

[[nodiscard]] bool is_sibling(Combinator combinator) {
  return combinator == Combinator::NextSibling || combinator == Combinator::SubsequentSibling;
}

// How far a failed match lets the search back up before it tries another candidate. This is the
// classic pruning of right-to-left selector matching: once a compound on the left of a child or
// descendant combinator has failed for every ancestor, no other candidate further right can help.
enum class Failure { RestartFromClosestLaterSibling, RestartFromClosestDescendant, Global };

// One compound waiting for a candidate: compounds[index] has matched, and `candidate` is the
// element tried next for compounds[index - 1] across combinators[index - 1].
struct Pending {
  std::size_t index;
  pugi::xml_node candidate;
};

}  // namespace

bool matches(const Selector& selector, const pugi::xml_node& element) {
  const auto& compounds = selector.compounds;
  const auto& combinators = selector.combinators;
  if (compounds.empty() || element.type() != pugi::node_element ||
      !compound_matches(compounds.back(), element)) {
    return false;
  }
  const std::size_t last = compounds.size() - 1;
  if (last == 0) {
    return true;
  }
  std::vector<Pending> stack{{last, next_candidate(element, combinators[last - 1])}};
  while (!stack.empty()) {
    Pending& top = stack.back();
    const std::size_t wanted = top.index - 1;
    const Combinator combinator = combinators[wanted];
    Failure failure = Failure::RestartFromClosestLaterSibling;
    if (!top.candidate) {
      failure = is_sibling(combinator) ? Failure::RestartFromClosestDescendant : Failure::Global;
    } else if (compound_matches(compounds[wanted], top.candidate)) {
      if (wanted == 0) {
        return true;
      }
      stack.push_back({wanted, next_candidate(top.candidate, combinators[wanted - 1])});
      continue;
    } else {
      // The candidate failed itself; whether to try the next one is decided just below.
      if (combinator == Combinator::Descendant || combinator == Combinator::SubsequentSibling) {
        top.candidate = next_candidate(top.candidate, combinator);
        continue;
      }
      failure = combinator == Combinator::Child ? Failure::RestartFromClosestDescendant
                                                : Failure::RestartFromClosestLaterSibling;
    }
    // The frame is done with `failure`; hand it to the frames below until one can go on.
    stack.pop_back();
    while (!stack.empty()) {
      Pending& below = stack.back();
      const Combinator joined = combinators[below.index - 1];
      if (failure == Failure::Global || joined == Combinator::NextSibling) {
        stack.pop_back();
        continue;
      }
      if (joined == Combinator::Child) {
        failure = Failure::RestartFromClosestDescendant;
        stack.pop_back();
        continue;
      }
      if (failure == Failure::RestartFromClosestDescendant &&
          joined == Combinator::SubsequentSibling) {
        stack.pop_back();
        continue;
      }
      below.candidate = next_candidate(below.candidate, joined);
      break;
    }
  }
  return false;
}

}  // namespace svg_reader::css
