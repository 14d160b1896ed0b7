#pragma once

#include <cstdint>
#include <span>

#include <korvane_paint/roboto_size.hpp>

extern "C" const std::uint8_t korvane_paint_roboto_bytes[];

namespace korvane_paint {

/// The one font that the product sets every text in: a complete TrueType file compiled into the
/// program's read-only data. Borrow it; nothing may write to it, and it lives as long as the
/// program.
inline constexpr std::span<const std::uint8_t> ROBOTO{korvane_paint_roboto_bytes, ROBOTO_SIZE};

}  // namespace korvane_paint
