#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <svg_reader/error.hpp>

namespace svg_reader {

/// An error at byte `offset` of `source`; an offset past the end counts as the end.
[[nodiscard]] inline Error error_at(std::string_view source, std::size_t offset,
                                    std::string message) {
  return Error{std::move(message), std::min(offset, source.size())};
}

}  // namespace svg_reader
