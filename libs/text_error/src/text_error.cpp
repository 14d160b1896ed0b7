/*
 * Finds the line and column of a byte offset by scanning the text before it, and appends them to
 * an error's message, keeping no state between calls.
 */
#include <text_error/text_error.hpp>

#include <algorithm>

#include <utf8/utf8.hpp>

namespace text_error {

Position locate(std::string_view text, std::size_t offset, Column column) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  const auto newlines =
      std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
  const std::string_view line_before = before.substr(line_start);
  switch (column) {
    case Column::BytesBefore:
      return Position{static_cast<std::size_t>(newlines) + 1, line_before.size()};
    case Column::CharacterAt:
      break;
  }
  return Position{static_cast<std::size_t>(newlines) + 1, utf8::count_characters(line_before) + 1};
}

std::string describe(std::string_view text, const Error& error, Column column) {
  // Tests presence, not value: offset 0 still gets a place.
  if (!error.offset) {
    return error.message;
  }
  const Position position = locate(text, *error.offset, column);
  return error.message + " at line " + std::to_string(position.line) + " column " +
         std::to_string(position.column);
}

}  // namespace text_error
