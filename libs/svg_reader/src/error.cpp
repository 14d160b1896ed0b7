/*
 * Turns a byte offset into a one-based line and column, and prints an error with them.
 */
#include <svg_reader/error.hpp>

#include <algorithm>

#include <utf8/utf8.hpp>

#include "error_location.hpp"

namespace svg_reader {

std::string describe(const Error& error) {
  return error.message + " at line " + std::to_string(error.line) + " column " +
         std::to_string(error.column);
}

Error error_at(std::string_view source, std::size_t offset, std::string message) {
  const std::string_view before = source.substr(0, std::min(offset, source.size()));
  const std::size_t line_start =
      before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  const std::size_t lines =
      static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t characters = utf8::count_characters(before.substr(line_start));
  return Error{std::move(message), lines + 1, characters + 1};
}

}  // namespace svg_reader
