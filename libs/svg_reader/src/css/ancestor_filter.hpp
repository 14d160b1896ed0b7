#pragma once
// The ids, classes and types of an element's ancestors as a Bloom filter, so that a selector that
// needs an ancestor the element does not have is rejected in a few bit tests instead of a walk up
// the tree. "Absent" is certain; "present" may be wrong, and full matching decides.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace svg_reader::css {

enum class KeyKind : std::uint8_t { Type, Id, Class };

// What an ancestor must have for a selector, or what an element has, reduced to a hash.
[[nodiscard]] std::uint64_t key_hash(KeyKind kind, std::string_view name);

// The element's local name, without a prefix, as type selectors compare it.
[[nodiscard]] std::string_view local_name(const pugi::xml_node& element);

// Calls `visit` with each white-space separated word of a class attribute.
template <typename Visit>
void for_each_class(std::string_view classes, Visit&& visit);

class AncestorFilter {
 public:
  void add_element(const pugi::xml_node& element);
  [[nodiscard]] bool may_contain(std::uint64_t hash) const;

 private:
  static constexpr std::size_t BITS = 8192;
  std::bitset<BITS> bits_;
};

// The filters of the ancestors of the element last asked about, so that its siblings and
// descendants, which the tree builder asks about next, extend them instead of starting again.
class AncestorPath {
 public:
  [[nodiscard]] const AncestorFilter& filter_of_ancestors(const pugi::xml_node& element);

 private:
  std::vector<pugi::xml_node> nodes_;    // from the root down
  std::vector<AncestorFilter> filters_;  // filters_[i] holds nodes_[0..i]
  std::vector<pugi::xml_node> scratch_;
  AncestorFilter empty_;
};

template <typename Visit>
void for_each_class(std::string_view classes, Visit&& visit) {
  const auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
  };
  std::size_t i = 0;
  while (i < classes.size()) {
    while (i < classes.size() && is_space(classes[i])) {
      ++i;
    }
    std::size_t end = i;
    while (end < classes.size() && !is_space(classes[end])) {
      ++end;
    }
    if (end > i) {
      visit(classes.substr(i, end - i));
    }
    i = end;
  }
}

}  // namespace svg_reader::css
