#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace json_reader {

/// A refusal: the exact message and the offset just past the last byte that the reader had looked
/// at when it gave up (the failing character, or the end of the document when it ended too early).
/// Line and column are worked out from the offset only when the error is shown.
struct Error {
  std::string message;
  std::size_t offset = 0;
};

/// A line counted from 1, and a column that counts the bytes of that line up to the offset.
struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
};

[[nodiscard]] Position locate(std::string_view document, std::size_t offset);

/// "{message} at line {line} column {column}".
[[nodiscard]] std::string format_error(std::string_view document, const Error& error);

}  // namespace json_reader
