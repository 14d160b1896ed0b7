#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <svg_reader/error.hpp>

namespace svg_reader {

/// An error at byte `offset` of `source`, with its line and column (in characters) worked out.
/// An offset past the end counts as the end.
[[nodiscard]] Error error_at(std::string_view source, std::size_t offset, std::string message);

}  // namespace svg_reader
