#pragma once

#include <span>
#include <string>

#include <text_layout/request.hpp>

#include "shaped_paragraph.hpp"

namespace text_layout::detail {

/// The cache key of a whole request at a density: equal keys give equal blocks.
[[nodiscard]] std::string block_key(const LayoutRequest& request, double pixels_per_point);

/// The cache key of a paragraph's shaping: its characters, its section spans and the hinting.
[[nodiscard]] std::string paragraph_key(std::span<const char32_t> chars,
                                        std::span<const SectionSpan> sections, bool hinting);

}  // namespace text_layout::detail
