#pragma once

// Errors, one shape for every library of the tree: the exact message, and where the refusal lies
// as a byte offset into the text that was read. Line and column are worked out only when the
// error is shown, by `locate`, so that a refusal costs nothing until someone reads it.
//
// Contract
// - `message` is the refusal's exact text, without its place; `describe` adds
//   " at line {line} column {column}".
// - An error that concerns no place in a text (bytes that are not a font, a file the system
//   cannot read) has no offset. It is the same type rather than a sibling so that a caller that
//   passes errors on, or shows them, handles one kind; `describe` then gives the message alone.
// - Each library says in its own header which `Column` its offsets are shown with; the two
//   readers of the tree count differently, and their users rely on the numbers they show.
// - `locate` never reads past the text: an offset past its end counts as its end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text_error {

struct Error {
  std::string message;
  /// Bytes from the start of the text; none when the error concerns no place in a text.
  std::optional<std::size_t> offset{};
};

/// How `locate` counts a column.
enum class Column : std::uint8_t {
  /// The bytes of the offset's line that come before the offset. A reader whose offsets lie just
  /// past the byte it refused (json_reader) so shows that byte's column counted from 1, and 0
  /// when the offset starts a line.
  BytesBefore,
  /// The characters of the offset's line that come before the offset, plus one: the column,
  /// counted from 1, of the character at the offset (svg_reader, whose offsets lie at the
  /// character it refused). Characters are counted as utf8::count_characters counts them.
  CharacterAt,
};

/// A line counted from 1 (each line feed ends one) and a column counted as `Column` says.
struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
};

[[nodiscard]] Position locate(std::string_view text, std::size_t offset, Column column);

/// "{message} at line {line} column {column}"; the message alone when there is no offset.
[[nodiscard]] std::string describe(std::string_view text, const Error& error, Column column);

}  // namespace text_error
