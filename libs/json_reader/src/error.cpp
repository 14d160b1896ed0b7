/*
 * Turns the byte offset kept in an error into a line and column, only when the message is
 * formatted.
 */
#include <json_reader/error.hpp>

#include <algorithm>

namespace json_reader {

Position locate(std::string_view document, std::size_t offset) {
  const std::string_view before = document.substr(0, offset);
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  const auto newlines =
      std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
  return Position{static_cast<std::size_t>(newlines) + 1, before.size() - line_start};
}

std::string format_error(std::string_view document, const Error& error) {
  const Position position = locate(document, error.offset);
  return error.message + " at line " + std::to_string(position.line) + " column " +
         std::to_string(position.column);
}

}  // namespace json_reader
