/*
 * Tells whether an element may have an ancestor with a given type, id or class. Adding and asking
 * both go through key_hash and the same two bit positions, so one clear bit rules a key out.
 * AncestorPath keeps a filter per depth and rebuilds only the levels that differ from its last
 * query.
 */
#include "css/ancestor_filter.hpp"

#include <functional>

namespace svg_reader::css {

namespace {

// splitmix64's finaliser: spreads the string hash over all bits, so that both probes below are
// independent enough.
[[nodiscard]] std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30U;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27U;
  x *= 0x94D049BB133111EBULL;
  return x ^ (x >> 31U);
}

// 8191 keeps 13 bits, an index into the filter's 8192 bits, and the shift by 13 takes the next 13.
// Both must change along with BITS.
constexpr std::uint64_t PROBE_MASK = 8191;
constexpr unsigned SECOND_PROBE_SHIFT = 13;

}  // namespace

std::uint64_t key_hash(KeyKind kind, std::string_view name) {
  // The kind adds 1, 2 or 3, so that a type, an id and a class of the same name get different
  // keys.
  return mix(std::hash<std::string_view>{}(name) + static_cast<std::uint64_t>(kind) + 1);
}

std::string_view local_name(const pugi::xml_node& element) {
  const std::string_view name = element.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void AncestorFilter::add_element(const pugi::xml_node& element) {
  const auto add = [this](std::uint64_t hash) {
    bits_.set(hash & PROBE_MASK);
    bits_.set((hash >> SECOND_PROBE_SHIFT) & PROBE_MASK);
  };
  add(key_hash(KeyKind::Type, local_name(element)));
  if (const std::string_view id = element.attribute("id").value(); !id.empty()) {
    add(key_hash(KeyKind::Id, id));
  }
  for_each_class(element.attribute("class").value(),
                 [&](std::string_view word) { add(key_hash(KeyKind::Class, word)); });
}

bool AncestorFilter::may_contain(std::uint64_t hash) const {
  return bits_.test(hash & PROBE_MASK) && bits_.test((hash >> SECOND_PROBE_SHIFT) & PROBE_MASK);
}

const AncestorFilter& AncestorPath::filter_of_ancestors(const pugi::xml_node& element) {
  scratch_.clear();
  for (pugi::xml_node node = element.parent(); node.type() == pugi::node_element;
       node = node.parent()) {
    scratch_.push_back(node);
  }
  // scratch_ runs from the parent up; nodes_ from the root down.
  std::size_t shared = 0;
  // After the path svg, g, a, the path svg, g, b stops at shared = 2, and only b's filter is
  // built, from a copy of g's.
  while (shared < nodes_.size() && shared < scratch_.size() &&
         nodes_[shared] == scratch_[scratch_.size() - 1 - shared]) {
    ++shared;
  }
  nodes_.resize(shared);
  filters_.resize(shared);
  for (std::size_t i = shared; i < scratch_.size(); ++i) {
    const pugi::xml_node node = scratch_[scratch_.size() - 1 - i];
    filters_.push_back(filters_.empty() ? AncestorFilter{} : filters_.back());
    filters_.back().add_element(node);
    nodes_.push_back(node);
  }
  // The reference may point into filters_, so it holds only until the next call.
  return filters_.empty() ? empty_ : filters_.back();
}

}  // namespace svg_reader::css
