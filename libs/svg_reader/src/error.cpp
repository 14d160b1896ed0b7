#include <svg_reader/error.hpp>

#include <algorithm>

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
  // UTF-8 continuation bytes do not start a character.
  const std::size_t characters = static_cast<std::size_t>(
      std::count_if(before.begin() + static_cast<std::ptrdiff_t>(line_start), before.end(),
                    [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
  return Error{std::move(message), lines + 1, characters + 1};
}

}  // namespace svg_reader
