#pragma once
// The values of the font properties: family lists, weights, styles, stretches, and the font
// shorthand that sets them together. Each takes the whole value, white space around it allowed,
// and gives nothing for a value that is invalid, which the caller then ignores.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <svg_reader/font_database.hpp>

namespace svg_reader::values {

// CSS Fonts 3 §3.1 font-family: comma-separated quoted strings or sequences of identifiers. The
// identifiers of one name are joined by single spaces; a name is never empty.
[[nodiscard]] std::optional<std::vector<std::string>> parse_font_family(std::string_view text);

// CSS Fonts 4 §2.2 font-weight: normal (400), bold (700), a number from 1 to 1000 (rounded), or
// bolder and lighter, which step from the parent's weight.
[[nodiscard]] std::optional<int> parse_font_weight(std::string_view text, int parent_weight);

// CSS Fonts 4 §2.4 font-style: normal, italic, or oblique with any angle after it, which face
// selection does not use.
[[nodiscard]] std::optional<FontStyle> parse_font_style(std::string_view text);

// CSS Fonts 4 §2.3 font-stretch as 1 (ultra-condensed) to 9 (ultra-expanded): a keyword only.
[[nodiscard]] std::optional<int> font_stretch_keyword(std::string_view text);

// font-stretch: a keyword, or a percentage that is not negative, taken as the keyword whose
// percentage is nearest.
[[nodiscard]] std::optional<int> parse_font_stretch(std::string_view text);

// CSS Fonts 3 §3.7 font shorthand: [style || weight || stretch || variant]? size[/line-height]
// family. The parts left out take their initial values; the line height is read and dropped.
struct FontShorthand {
  FontStyle style = FontStyle::Normal;
  int weight = 400;
  int stretch = 5;
  std::string_view size;  // as written: the caller resolves it, as it does font-size
  std::vector<std::string> families;
};

// Nothing when the family list is invalid. `parent_weight` resolves a relative weight.
[[nodiscard]] std::optional<FontShorthand> parse_font_shorthand(std::string_view text,
                                                                int parent_weight);

}  // namespace svg_reader::values
