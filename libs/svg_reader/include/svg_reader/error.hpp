#pragma once

#include <string>
#include <string_view>

#include <text_error/text_error.hpp>

namespace svg_reader {

/// Why a document was refused, and where: the byte offset, in the document given to `parse`, of
/// the character at which it was refused (at most the document's size). A refusal always has an
/// offset.
using Error = text_error::Error;

/// How a refusal's column is shown: in characters, counted from 1, the refused one included.
inline constexpr text_error::Column COLUMN = text_error::Column::CharacterAt;

/// The line and column, both counted from 1, of `error` in `document`.
[[nodiscard]] inline text_error::Position locate(std::string_view document, const Error& error) {
  return text_error::locate(document, error.offset.value_or(document.size()), COLUMN);
}

/// "{message} at line {line} column {column}".
[[nodiscard]] inline std::string describe(std::string_view document, const Error& error) {
  return text_error::describe(document, error, COLUMN);
}

}  // namespace svg_reader
