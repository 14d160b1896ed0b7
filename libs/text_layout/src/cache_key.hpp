#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace text_layout::detail {

/// Builds a byte-string key from values, floats by their bit patterns, so that equal keys mean
/// bit-identical inputs (a NaN matches itself, 0 and -0 differ).
class CacheKey {
 public:
  void add(std::string_view bytes) {
    add(static_cast<std::uint64_t>(bytes.size()));
    key_.append(bytes);
  }
  void add(std::uint64_t value) { add_raw(value); }
  void add(std::uint32_t value) { add_raw(value); }
  void add(float value) { add_raw(value); }
  void add(double value) { add_raw(value); }
  void add(bool value) { key_.push_back(value ? '\1' : '\0'); }

  [[nodiscard]] std::string take() && { return std::move(key_); }

 private:
  template <class T>
  void add_raw(T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    key_.append(raw, sizeof(T));
  }
  std::string key_;
};

}  // namespace text_layout::detail
