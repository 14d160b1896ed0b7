// Matching of parsed selectors against pugixml elements.

#include <pugixml.hpp>

#include <functional>
#include <limits>
#include <string_view>

#include "css/ancestor_filter.hpp"
#include "css/selector.hpp"
#include "values/number.hpp"

namespace svg_reader::css {

namespace {

// Gives an empty node when no element comes earlier. Text and comment nodes passed on the way are
// charged, so that long runs of them use up the budget too.
[[nodiscard]] pugi::xml_node previous_element(const pugi::xml_node& node, MatchState& state) {
  pugi::xml_node sibling = node.previous_sibling();
  std::size_t skipped = 0;
  while (sibling && sibling.type() != pugi::node_element) {
    sibling = sibling.previous_sibling();
    ++skipped;
  }
  state.charge(skipped);
  return sibling;
}

// The document node above the root is not an element, so the walk up from the root ends with an
// empty node.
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
    // Compares whole words, so "ab c" holds "c" but not "a". Without the end > 0 test, an empty
    // word would match a list of nothing but white space.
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
  // A missing attribute fails under every operator, so [a=""] matches an element with an empty a
  // but not one without it.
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
    // With "en" wanted, "en" and "en-US" match and "english" does not; the size test guards the
    // index after it.
    case AttributeOperator::DashMatch:
      return actual == wanted || (actual.starts_with(wanted) && actual.size() > wanted.size() &&
                                  actual[wanted.size()] == '-');
    // An empty string is a prefix, suffix and substring of any value, so these three operators
    // reject an empty wanted value first.
    case AttributeOperator::Prefix:
      return !wanted.empty() && actual.starts_with(wanted);
    case AttributeOperator::Suffix:
      return !wanted.empty() && actual.ends_with(wanted);
    case AttributeOperator::Substring:
      return !wanted.empty() && actual.find(wanted) != std::string_view::npos;
  }
  return false;
}

[[nodiscard]] bool compound_matches(const CompoundSelector& compound, const pugi::xml_node& element,
                                    MatchState& state) {
  state.charge(1);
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
  return !compound.first_child || !previous_element(element, state);
}

[[nodiscard]] pugi::xml_node next_candidate(const pugi::xml_node& element, Combinator combinator,
                                            MatchState& state) {
  switch (combinator) {
    case Combinator::Descendant:
    case Combinator::Child:
      state.charge(1);
      return parent_element(element);
    case Combinator::NextSibling:
    case Combinator::SubsequentSibling:
      return previous_element(element, state);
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
// element tried next for compounds[index - 1] across combinators[index - 1]. A subsequent-sibling
// scan keeps where it began, to leave its answer there for the scans of later siblings.
struct Pending {
  std::size_t index;
  pugi::xml_node candidate;
  pugi::xml_node start;
  MatchState::SiblingRun* run = nullptr;
};

}  // namespace

std::size_t MatchState::RunKeyHash::operator()(const RunKey& key) const noexcept {
  return std::hash<const void*>{}(key.selector) ^ (key.index * 0x9E3779B97F4A7C15ULL);
}

// A new slot has a null element, which no real candidate equals, so it reads as nothing learnt
// yet. The key holds the selector's address, so selectors must not move while the state is in use.
MatchState::SiblingRun& MatchState::sibling_run(const Selector& selector, std::size_t index) {
  return sibling_runs_[{&selector, index}];
}

bool matches(const Selector& selector, const pugi::xml_node& element) {
  // Half the range leaves room for the step count to pass the limit without wrapping round.
  MatchState state(std::numeric_limits<std::size_t>::max() / 2);
  return matches(selector, element, state);
}

// Works from right to left. The subject is tested first; then each frame on the stack looks for
// one compound further left, and a match pushes a frame for the next. For "a > b c" the first
// frame walks up the ancestors for b, and the second tests that element's parent for a; if it
// fails, the first frame moves on to the next ancestor.
bool matches(const Selector& selector, const pugi::xml_node& element, MatchState& state) {
  const auto& compounds = selector.compounds;
  const auto& combinators = selector.combinators;
  if (compounds.empty() || element.type() != pugi::node_element ||
      !compound_matches(compounds.back(), element, state) || state.exhausted()) {
    return false;
  }
  const std::size_t last = compounds.size() - 1;
  if (last == 0) {
    return true;
  }
  std::vector<Pending> stack;
  // The from argument may refer to a frame in the stack, so the next candidate is worked out
  // before push_back can move the frames.
  const auto push = [&](std::size_t index, const pugi::xml_node& from) {
    const Combinator combinator = combinators[index - 1];
    const pugi::xml_node candidate = next_candidate(from, combinator, state);
    MatchState::SiblingRun* run = combinator == Combinator::SubsequentSibling
                                      ? &state.sibling_run(selector, index - 1)
                                      : nullptr;
    stack.push_back({index, candidate, candidate, run});
  };
  const auto remember = [&](const Pending& frame, bool matched) {
    if (frame.run != nullptr && frame.start) {
      *frame.run = {frame.start.internal_object(), matched};
    }
  };
  // Every frame still on the stack is part of the match, so each subsequent-sibling scan among
  // them can record true at its start.
  const auto succeed = [&] {
    for (const Pending& frame : stack) {
      remember(frame, true);
    }
    return true;
  };
  const auto pop = [&] {
    remember(stack.back(), false);
    stack.pop_back();
  };
  push(last, element);
  while (!stack.empty()) {
    // Returns without popping, so that an unfinished scan is not recorded as a failed one.
    if (state.exhausted()) {
      return false;
    }
    Pending& top = stack.back();
    const std::size_t wanted = top.index - 1;
    const Combinator combinator = combinators[wanted];
    // An earlier scan that began at this candidate has already answered for it and everything
    // before it. With "a ~ b" tested on siblings in order, the scan for the fourth begins at the
    // third, then meets the answer stored at the second and stops.
    std::optional<bool> known;
    if (top.run != nullptr && top.candidate &&
        top.candidate.internal_object() == top.run->element) {
      known = top.run->matched;
    }
    Failure failure = Failure::RestartFromClosestLaterSibling;
    if (known == true) {
      return succeed();
    }
    // When a sibling run is used up, only an element at another level can help; when the ancestors
    // are used up, nothing can.
    if (!top.candidate || known == false) {
      failure = is_sibling(combinator) ? Failure::RestartFromClosestDescendant : Failure::Global;
    } else if (compound_matches(compounds[wanted], top.candidate, state)) {
      if (wanted == 0) {
        return succeed();
      }
      // The push may reallocate the stack and leave top dangling, so the loop must start over.
      push(wanted, top.candidate);
      continue;
    } else {
      // The candidate failed itself; whether to try the next one is decided just below.
      if (combinator == Combinator::Descendant || combinator == Combinator::SubsequentSibling) {
        top.candidate = next_candidate(top.candidate, combinator, state);
        continue;
      }
      // All siblings share one parent, so a failed parent rules them out together, while a failed
      // next sibling may still be made good by another sibling.
      failure = combinator == Combinator::Child ? Failure::RestartFromClosestDescendant
                                                : Failure::RestartFromClosestLaterSibling;
    }
    // The frame is done with `failure`; hand it to the frames below until one can go on. A
    // subsequent-sibling frame that gives up has found no match anywhere in its run of siblings.
    pop();
    while (!stack.empty()) {
      Pending& below = stack.back();
      const Combinator joined = combinators[below.index - 1];
      if (failure == Failure::Global || joined == Combinator::NextSibling) {
        pop();
        continue;
      }
      if (joined == Combinator::Child) {
        failure = Failure::RestartFromClosestDescendant;
        pop();
        continue;
      }
      // For "a > b ~ c", once the parent of one b is not a, the frame looking for b is dropped
      // here without trying earlier siblings.
      if (failure == Failure::RestartFromClosestDescendant &&
          joined == Combinator::SubsequentSibling) {
        pop();
        continue;
      }
      // The candidate here had matched, but what lies to its left failed, so the search resumes
      // from the one after it.
      below.candidate = next_candidate(below.candidate, joined, state);
      break;
    }
  }
  return false;
}

}  // namespace svg_reader::css
