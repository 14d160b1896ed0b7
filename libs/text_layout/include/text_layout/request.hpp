#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <text_layout/font_set.hpp>

namespace text_layout {

/// An sRGB colour with alpha, 8 bits per component.
struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
};

/// A line drawn with the text (underline, strikethrough): width in points and colour.
/// Width 0 or a transparent colour draws nothing.
struct LineStroke {
  float width = 0.0F;
  Color32 color;
};

/// Where a glyph sits inside a row that is taller than the glyph's own line.
enum class VerticalAlign : std::uint8_t { Top, Center, Bottom };

enum class HorizontalAlign : std::uint8_t { Left, Center, Right };

/// How one section of the text looks. Family, size, letter spacing, line height and vertical
/// alignment decide positions; the colours, background expansion, italics, underline and
/// strikethrough are for painting and stay with the block (each glyph names its section).
struct TextFormat {
  FontFamily family = FontFamily::Proportional;
  float size = 14.0F;                 ///< font size in points
  float extra_letter_spacing = 0.0F;  ///< points added after every character
  std::optional<float> line_height;   ///< points; absent: the font's own line height
  VerticalAlign valign = VerticalAlign::Bottom;
  Color32 color{255, 255, 255, 255};
  Color32 background;
  float expand_background = 1.0F;  ///< points by which the background grows on each side
  bool italics = false;
  LineStroke underline;
  LineStroke strikethrough;
};

/// A byte range [begin, end) of the request's text set in one format. `leading_space`, in
/// points, is added in front of the section's first character.
struct FormatSection {
  float leading_space = 0.0F;
  std::size_t begin = 0;
  std::size_t end = 0;
  TextFormat format;
};

struct TextWrapping {
  /// Points; +infinity lays every paragraph out on one row (until a line feed).
  float max_width = std::numeric_limits<float>::infinity();
  /// Rows beyond this many are cut; the last kept row then ends with `overflow_character`.
  std::uint32_t max_rows = std::numeric_limits<std::uint32_t>::max();
  /// Off: rows end only at UAX #14 line-break opportunities. On: also between any two
  /// grapheme clusters.
  bool break_anywhere = false;
  /// Ends the last row when the row limit cuts text; absent: the text is cut without a mark.
  std::optional<char32_t> overflow_character = U'\u2026';
};

/// Everything that decides a layout. The text and its sections are only built by `append`, so
/// the sections always cover the text in order and without gaps. A character whose bytes span
/// two sections belongs to the one that holds its first byte.
class LayoutRequest {
 public:
  /// Appends `text` as a new section in `format`, `leading_space` points in front of it.
  void append(std::string_view text, float leading_space, const TextFormat& format);

  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] const std::vector<FormatSection>& sections() const { return sections_; }

  TextWrapping wrap;
  float first_row_min_height = 0.0F;  ///< points
  bool break_on_newline = true;       ///< off: a line feed is an ordinary character
  HorizontalAlign halign = HorizontalAlign::Left;
  bool justify = false;  ///< stretch the spaces of every row but a paragraph's last
  bool round_output_to_pixels = true;
  bool keep_trailing_whitespace_for_alignment = false;

 private:
  std::string text_;
  std::vector<FormatSection> sections_;
};

}  // namespace text_layout
