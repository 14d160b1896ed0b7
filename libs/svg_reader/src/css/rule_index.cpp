/*
 * Builds the index that narrows a style sheet to the selectors worth trying on an element. Rules
 * are taken in source order, selectors with equal identity strings share one entry, and each new
 * entry goes into one bucket chosen by its rightmost compound. The buckets hold positions in
 * selectors_, which stay right when that vector grows.
 */
#include "css/rule_index.hpp"

#include <string>

namespace svg_reader::css {

namespace {

// The length keeps fields apart whatever characters the text holds: class "ab" becomes ".2:ab".
// Without it, a value that looks like further fields could make two different selectors equal.
void append_field(std::string& key, char tag, std::string_view text) {
  key += tag;
  key += std::to_string(text.size());
  key += ':';
  key += text;
}

// Equal for selectors that match the same elements because they are written the same way.
[[nodiscard]] std::string identity_of(const Selector& selector) {
  std::string key;
  for (std::size_t i = 0; i < selector.compounds.size(); ++i) {
    const CompoundSelector& compound = selector.compounds[i];
    append_field(key, 'e', compound.element);
    for (const auto& id : compound.ids) {
      append_field(key, '#', id);
    }
    for (const auto& name : compound.classes) {
      append_field(key, '.', name);
    }
    for (const auto& attribute : compound.attributes) {
      append_field(key, '[', attribute.name);
      key += static_cast<char>('0' + static_cast<int>(attribute.op));
      append_field(key, '=', attribute.value);
    }
    key += compound.first_child ? 'f' : '-';
    if (i < selector.combinators.size()) {
      key += static_cast<char>('0' + static_cast<int>(selector.combinators[i]));
    }
  }
  return key;
}

[[nodiscard]] bool can_match(const Selector& selector) {
  for (const auto& compound : selector.compounds) {
    if (compound.never_matches) {
      return false;
    }
  }
  // Refusing an empty selector also lets the constructor call compounds.back().
  return !selector.compounds.empty();
}

// A compound joined to the one on its right by a descendant or child combinator must match an
// ancestor of the subject (a sibling of an ancestor has the same ancestors above it).
[[nodiscard]] std::vector<std::uint64_t> ancestor_keys_of(const Selector& selector) {
  std::vector<std::uint64_t> keys;
  for (std::size_t i = 0; i < selector.combinators.size(); ++i) {
    const Combinator combinator = selector.combinators[i];
    if (combinator != Combinator::Descendant && combinator != Combinator::Child) {
      continue;
    }
    // combinators[i] joins compounds i and i + 1. For "g.a > rect", compound 0 gives the keys of
    // type g and class a, and rect, the subject, gives none. Attribute conditions give no key and
    // are left to full matching.
    const CompoundSelector& compound = selector.compounds[i];
    if (!compound.element.empty()) {
      keys.push_back(key_hash(KeyKind::Type, compound.element));
    }
    for (const auto& id : compound.ids) {
      keys.push_back(key_hash(KeyKind::Id, id));
    }
    for (const auto& name : compound.classes) {
      keys.push_back(key_hash(KeyKind::Class, name));
    }
  }
  return keys;
}

}  // namespace

RuleIndex::RuleIndex(const StyleSheet& sheet) {
  std::unordered_map<std::string, std::size_t> seen;
  const auto& rules = sheet.rules();
  for (std::size_t r = 0; r < rules.size(); ++r) {
    if (rules[r].declarations.empty()) {
      continue;
    }
    for (const Selector& selector : rules[r].selectors) {
      if (!can_match(selector)) {
        continue;
      }
      const auto [found, added] = seen.try_emplace(identity_of(selector), selectors_.size());
      if (!added) {
        auto& holders = selectors_[found->second].rules;
        // A rule may list one selector twice, as in "a, a". Since r only grows, looking at the
        // last holder is enough to keep the list free of duplicates.
        if (holders.back() != r) {
          holders.push_back(r);
        }
        continue;
      }
      const std::size_t index = selectors_.size();
      selectors_.push_back({&selector, ancestor_keys_of(selector), {r}});
      const CompoundSelector& subject = selector.compounds.back();
      // One bucket is enough, because an element must have everything the compound names: "#a.b"
      // is filed under id a alone. A second bucket would offer the selector twice to the same
      // element.
      if (!subject.ids.empty()) {
        by_id_[subject.ids.front()].push_back(index);
      } else if (!subject.classes.empty()) {
        by_class_[subject.classes.front()].push_back(index);
      } else if (!subject.element.empty()) {
        by_type_[subject.element].push_back(index);
      } else {
        universal_.push_back(index);
      }
    }
  }
}

}  // namespace svg_reader::css
