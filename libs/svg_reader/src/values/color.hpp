#pragma once
// Colours (CSS Color 3, with the rgb() forms and rebeccapurple of CSS Color 4) and the fill and
// stroke paint of SVG 1.1 §11.2.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace svg_reader::values {

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  friend bool operator==(const Color&, const Color&) = default;
};

// A named colour (ASCII case-insensitive), "transparent", #rgb, #rgba, #rrggbb, #rrggbbaa, or
// rgb()/rgba() with numbers or percentages, comma- or space-separated, components clamped to
// their range. "currentColor" is no colour here: it depends on the element, see parse_paint.
[[nodiscard]] std::optional<Color> parse_color(std::string_view text);

enum class PaintKind { None, Color, CurrentColor, Url };

struct Paint {
  PaintKind kind = PaintKind::None;
  Color color{};    // PaintKind::Color, or the fallback colour of a url whose fallback is a colour
  std::string url;  // PaintKind::Url: the reference inside url(), such as "#gradient"
  std::optional<PaintKind> fallback;  // PaintKind::Url: None, Color or CurrentColor when given

  friend bool operator==(const Paint&, const Paint&) = default;
};

// SVG 1.1 §11.2 paint: none | currentColor | <color> | url(...) [none | currentColor | <color>].
[[nodiscard]] std::optional<Paint> parse_paint(std::string_view text);

}  // namespace svg_reader::values
