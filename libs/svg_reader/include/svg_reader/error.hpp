#pragma once

#include <cstddef>
#include <string>

namespace svg_reader {

/// Why a document was refused, and where: line and column count from 1 (columns in characters).
struct Error {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;
};

/// "{message} at line {line} column {column}".
[[nodiscard]] std::string describe(const Error& error);

}  // namespace svg_reader
