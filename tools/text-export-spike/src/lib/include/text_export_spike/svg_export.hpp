#pragma once

#include <string>
#include <string_view>

#include <text_export_spike/row.hpp>

namespace text_export_spike {

/// The family name under which SVG documents and the SVG reader know the embedded font; it
/// equals the font's own family name (name ID 1).
inline constexpr std::string_view FONT_FAMILY = "Roboto";

/// The row as one SVG `text` element at (x, y), its trailing spaces and line feeds dropped, its
/// total advance pinned with textLength and lengthAdjust="spacing" unless `no_text_length` is
/// true or the advance is not positive. One line; never fails.
[[nodiscard]] std::string text_element(const Row& row, bool no_text_length, float x, float y,
                                       float font_size);

/// A whole one-line SVG document of the given size that embeds the font as a base64 data URL,
/// paints a white background and puts `body`, verbatim, into a group that sets the family and a
/// black fill. Never fails. The font's base64 text is made once, on first use, and shared by
/// every later document.
[[nodiscard]] std::string svg(std::string_view body, float width, float height);

}  // namespace text_export_spike
