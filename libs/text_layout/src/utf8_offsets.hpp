#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace text_layout::detail {

/// utf8::decode_all, also giving the byte offset at which each character starts.
[[nodiscard]] std::vector<char32_t> decode_utf8_with_offsets(std::string_view bytes,
                                                             std::vector<std::size_t>& offsets);

}  // namespace text_layout::detail
