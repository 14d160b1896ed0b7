#pragma once

#include <cstdint>
#include <span>

#include <embedded_font/roboto_size.hpp>

extern "C" const std::uint8_t embedded_font_roboto_bytes[];

namespace embedded_font {

/// The font that every text is set in: a complete TrueType file compiled into the program's
/// read-only data. Borrow it; nothing may write to it, and it lives as long as the program.
inline constexpr std::span<const std::uint8_t> ROBOTO{embedded_font_roboto_bytes, ROBOTO_SIZE};

}  // namespace embedded_font
