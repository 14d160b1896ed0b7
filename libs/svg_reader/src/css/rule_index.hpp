#pragma once
// The rules of a style sheet arranged for matching the way browsers do it: each distinct selector
// once, filed under the id, a class or the type of its rightmost compound (or among the universal
// ones), so that an element meets only the selectors that name something it has, each with the
// hashes of what it needs among the element's ancestors. Identical selectors of several rules
// are matched once for all of them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "css/ancestor_filter.hpp"
#include "css/selector.hpp"
#include "css/stylesheet.hpp"

namespace svg_reader::css {

struct IndexedSelector {
  const Selector* selector;
  std::vector<std::uint64_t> ancestor_keys;  // key_hash of every id, class and type it needs above
  std::vector<std::size_t> rules;            // the rules that hold it, in source order
};

class RuleIndex {
 public:
  // Keeps pointers into `sheet`, which must outlive the index and stay unchanged. Rules without
  // declarations and selectors that can never match are left out.
  explicit RuleIndex(const StyleSheet& sheet);

  // Calls `visit` once with every selector that may match the element: those filed under its
  // id, its classes and its type, and the universal ones.
  template <typename Visit>
  void for_each_candidate(const pugi::xml_node& element, Visit&& visit) const;

  [[nodiscard]] bool empty() const { return selectors_.empty(); }

 private:
  using Buckets = std::unordered_map<std::string_view, std::vector<std::size_t>>;

  void visit_bucket(const Buckets& buckets, std::string_view key, auto& visit) const {
    if (const auto found = buckets.find(key); found != buckets.end()) {
      for (const std::size_t i : found->second) {
        visit(selectors_[i]);
      }
    }
  }

  std::vector<IndexedSelector> selectors_;
  Buckets by_id_;
  Buckets by_class_;
  Buckets by_type_;
  std::vector<std::size_t> universal_;
  mutable std::vector<std::string_view> classes_;
};

template <typename Visit>
void RuleIndex::for_each_candidate(const pugi::xml_node& element, Visit&& visit) const {
  if (selectors_.empty()) {
    return;
  }
  if (const std::string_view id = element.attribute("id").value(); !id.empty()) {
    visit_bucket(by_id_, id, visit);
  }
  // A class written twice must not offer its selectors twice.
  classes_.clear();
  for_each_class(element.attribute("class").value(),
                 [&](std::string_view word) { classes_.push_back(word); });
  std::sort(classes_.begin(), classes_.end());
  classes_.erase(std::unique(classes_.begin(), classes_.end()), classes_.end());
  for (const std::string_view word : classes_) {
    visit_bucket(by_class_, word, visit);
  }
  visit_bucket(by_type_, local_name(element), visit);
  for (const std::size_t i : universal_) {
    visit(selectors_[i]);
  }
}

}  // namespace svg_reader::css
