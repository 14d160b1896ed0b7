#pragma once

#include <string>
#include <string_view>

#include <text_error/text_error.hpp>

namespace json_reader {

/// A refusal: the exact message and the offset just past the last byte that the reader had looked
/// at when it gave up (the failing character, or the end of the document when it ended too early).
/// A reader's error always has an offset.
using Error = text_error::Error;

/// How a refusal's column is shown: the bytes of its line up to the offset.
inline constexpr text_error::Column COLUMN = text_error::Column::BytesBefore;

/// "{message} at line {line} column {column}".
[[nodiscard]] inline std::string format_error(std::string_view document, const Error& error) {
  return text_error::describe(document, error, COLUMN);
}

}  // namespace json_reader
