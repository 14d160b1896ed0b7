#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace text_layout::detail {

/// A map whose entries remember the last pass that used them, so that a new pass can drop
/// what the previous one did not touch.
template <class Key, class Value, class Hash = std::hash<Key>>
class PassCache {
 public:
  /// The cached value, marked as used in `pass`; nullptr when absent.
  [[nodiscard]] Value* find(const Key& key, std::uint64_t pass) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
      return nullptr;
    }
    found->second.last_used = pass;
    return &found->second.value;
  }

  Value& insert(Key key, Value value, std::uint64_t pass) {
    auto& entry =
        entries_.insert_or_assign(std::move(key), Entry{std::move(value), pass}).first->second;
    return entry.value;
  }

  /// Drops every entry whose last use came before `pass`.
  void drop_unused_since(std::uint64_t pass) {
    std::erase_if(entries_, [pass](const auto& item) { return item.second.last_used < pass; });
  }

  void clear() { entries_.clear(); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Value value;
    std::uint64_t last_used;
  };
  std::unordered_map<Key, Entry, Hash> entries_;
};

}  // namespace text_layout::detail
