/*
 * Compares keywords and searches small tables for them: lookup_keyword tests the entries in order
 * through equals_ignoring_ascii_case, which folds both sides with ascii_lower.
 */
#pragma once
// Keyword-to-value lookup over static tables, ASCII case-insensitive as CSS compares keywords.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace svg_reader::values {

// Bytes outside A to Z, those of UTF-8 sequences included, pass through unchanged, and the locale
// plays no part.
[[nodiscard]] constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] constexpr bool equals_ignoring_ascii_case(std::string_view left,
                                                        std::string_view right) {
  // Equal sizes also make right[i] valid for each i in the loop.
  if (left.size() != right.size()) {
    return false;
  }
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (ascii_lower(left[i]) != ascii_lower(right[i])) {
      return false;
    }
  }
  return true;
}

// Table: a range of std::pair<std::string_view, Value>.
template <typename Table>
[[nodiscard]] auto lookup_keyword(const Table& table, std::string_view keyword)
    -> std::optional<typename Table::value_type::second_type> {
  for (const auto& [name, value] : table) {
    if (equals_ignoring_ascii_case(name, keyword)) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace svg_reader::values
