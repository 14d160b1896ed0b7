/*
 * Turns one row of characters into an inline SVG appended to the caller's markup.
 * append_row_picture turns away undrawable font sizes, measures the row with glyph_end, fills a
 * Geometry in points and opens the svg element; the helpers then append glyphs, ticks, names,
 * marker and scale bar to it. They share that Geometry, so it must be complete before the first of
 * them runs. Points become pixels only through the viewBox, so no helper needs the pixel scale.
 * Characters with a non-finite screen_x are left out of both measuring and drawing.
 */
#include "row_picture.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <utf8/utf8.hpp>

namespace text_export_report {
namespace {

// Every picture renders its font size at this many pixels, so that rows of any size compare at a
// glance, but never wider than the page can show.
constexpr double GLYPH_HEIGHT_PX = 30.0;
constexpr double MAX_WIDTH_PX = 1600.0;
// The largest font size drawn: beyond it the picture would hold nothing but one glyph's corner.
constexpr float MAX_FONT_SIZE = 10000.0F;

// Vertical layout, in font sizes: the worst-character marker, the glyph band, then one tick row
// for the screen and one per reader, then the scale bar.
constexpr double TOP = 0.4;
constexpr double ASCENT = 1.0;
constexpr double DESCENT = 0.3;
constexpr double TICK = 0.3;
// Must stay above TICK, or the tick rows would touch: 0.4 less 0.3 leaves a gap of 0.1 font sizes.
constexpr double TICK_PITCH = 0.4;
constexpr double LABEL = 0.35;
constexpr double LABEL_GUTTER = 4.0;  // room for the tick rows' names at the right
constexpr double STATEMENT = 9.0;     // room for the scale bar's statement

const char* const SCREEN_COLOUR = "#000";
// Marks characters missing from the font, both their glyphs and their reader ticks, in place of a
// deviation colour.
const char* const EXCLUDED_COLOUR = "#aaa";

// Lengths are in points, with y growing downwards from the picture's top. append_row_picture fills
// the fields in order of dependence: tick_top needs size and baseline, and height is computed
// through tick_top.
struct Geometry {
  double size = 0.0;  // font size, pt
  double margin = 0.0;
  double row_width = 0.0;
  double baseline = 0.0;
  double width = 0.0;
  double height = 0.0;

  // Row 0 belongs to the screen, row r + 1 to reader r, and the row after the last reader to the
  // scale bar. At size 10 the baseline is 14, so the rows start at 17.5, 21.5, 25.5 and so on.
  [[nodiscard]] double tick_top(std::size_t tick_row) const {
    return baseline + (DESCENT + 0.05 + TICK_PITCH * static_cast<double>(tick_row)) * size;
  }
};

// A row whose characters all sit where the screen put them has no worst character to show.
bool has_worst_character(const ReportRow& row, const RowWorst& worst) {
  // The range check also covers the callers, which index row.characters with worst.character, and
  // one of which dereferences the deviation, on the strength of this test alone.
  return worst.deviation && *worst.deviation != 0.0F && worst.character < row.characters.size();
}

// The nicest length of 1, 2 or 5 times a power of ten that is at most a third of the row.
double scale_bar_length(double row_width) {
  // The lower bound keeps log10 away from zero when the row is empty; such a row gets a bar of 0.1
  // pt, which is then longer than a third of it.
  const double limit = std::max(row_width / 3.0, 0.1);
  double length = std::pow(10.0, std::floor(std::log10(limit)));
  // The larger step is tried first, so the first that fits is the longest. For a row of 100 pt the
  // limit is 33.3 and the power of ten is 10: 50 is too long, 20 fits.
  for (const double step : {5.0, 2.0}) {
    if (length * step <= limit) {
      return length * step;
    }
  }
  return length;
}

// A cluster of several characters (a base with its marks, a ligature's letters) is drawn one
// nominal glyph after the other from the cluster's x: marks advance by nothing, so they stay on
// their base, and letters do not pile up on one another.
double glyph_end(GlyphOutlines& outlines, const ReportCharacter& character, double scale) {
  // Works in points, so each advance is scaled from font units; append_glyphs walks the same
  // advances in font units, and the two must agree for the measured width to match the drawing.
  double pen = static_cast<double>(character.screen_x);
  for (const char32_t c : utf8::decode_all(character.text)) {
    pen += outlines.advance(outlines.glyph(c)) * scale;
  }
  return pen;
}

void append_glyphs(Markup& markup, GlyphOutlines& outlines, const ReportRow& row,
                   const Geometry& geometry) {
  // The scale is written exactly, so that positions in font units land where the layout put them.
  const auto scale = static_cast<float>(geometry.size / outlines.units_per_em());
  markup.raw("<g transform=\"translate(")
      .coordinate(geometry.margin)
      .raw(" ")
      .coordinate(geometry.baseline)
      .raw(") scale(")
      .number(scale)
      .raw(")\">");
  for (const ReportCharacter& character : row.characters) {
    if (!std::isfinite(character.screen_x)) {
      continue;
    }
    // Inside the scaled group x is in font units. Dividing by the same float that was written into
    // the transform makes the two cancel, which puts the glyph back at screen_x points.
    double pen = static_cast<double>(character.screen_x) / static_cast<double>(scale);
    for (const char32_t c : utf8::decode_all(character.text)) {
      const std::uint32_t glyph = outlines.glyph(c);
      const double x = pen;
      // The pen moves before the outline is looked up, so a glyph without a reference still takes
      // up its width and the rest of the cluster keeps its place.
      pen += outlines.advance(glyph);
      Markup reference;
      if (!outlines.append_reference(reference, glyph)) {
        continue;
      }
      markup.raw("<use href=\"").raw(reference.str()).raw("\" x=\"").coordinate(x).raw("\"");
      if (character.missing_from_font) {
        markup.raw(" fill=\"").raw(EXCLUDED_COLOUR).raw("\"");
      }
      markup.raw("/>");
    }
  }
  markup.raw("</g>");
}

void append_tick(Markup& path, double x, double top, double height) {
  path.raw("M").coordinate(x).raw(" ").coordinate(top).raw("v").coordinate(height);
}

void append_ticks(Markup& markup, const ReportRow& row, std::size_t reader_count,
                  const Geometry& geometry, const PictureStyle& style) {
  Markup screen;
  // One path per colour instead of one element per tick. The map's ordering also makes the output
  // order depend on the colours alone, not on which character came first.
  std::map<std::string, Markup> by_colour;
  for (const ReportCharacter& character : row.characters) {
    if (!std::isfinite(character.screen_x)) {
      continue;
    }
    const double screen_x = geometry.margin + static_cast<double>(character.screen_x);
    append_tick(screen, screen_x, geometry.tick_top(0), TICK * geometry.size);
    // The bound holds for a character with fewer placements than there are readers, and keeps
    // surplus ones from being drawn below the named tick rows.
    for (std::size_t r = 0; r < std::min(reader_count, character.readers.size()); ++r) {
      const auto& placement = character.readers[r];
      if (!placement) {
        continue;
      }
      // Only the offset from the screen position is exaggerated. With screen x 100, reader x 100.5
      // and a factor of 10, the tick stands at 105 plus the margin.
      const double x =
          screen_x + (static_cast<double>(placement->x) - static_cast<double>(character.screen_x)) *
                         style.exaggeration;
      // The reader's x may itself be non-finite, or the multiplication may overflow; neither can
      // be written as a path coordinate.
      if (!std::isfinite(x)) {
        continue;
      }
      const char* colour = character.missing_from_font
                               ? EXCLUDED_COLOUR
                               : deviation_colour(placement->deviation, style.colour_reference);
      append_tick(by_colour[colour], x, geometry.tick_top(r + 1), TICK * geometry.size);
    }
  }
  const double stroke = geometry.size * 0.04;
  markup.raw("<path stroke=\"")
      .raw(SCREEN_COLOUR)
      .raw("\" stroke-width=\"")
      .coordinate(stroke)
      .raw("\" d=\"")
      .raw(screen.str())
      .raw("\"/>");
  for (auto& [colour, path] : by_colour) {
    markup.raw("<path stroke=\"")
        .raw(colour)
        .raw("\" stroke-width=\"")
        .coordinate(stroke * 1.5)
        .raw("\" d=\"")
        .raw(path.str())
        .raw("\"/>");
  }
}

// Leaves the text element open: the caller writes the content and must close it with </text>.
void append_label(Markup& markup, double x, double y, double size) {
  markup.raw("<text x=\"")
      .coordinate(x)
      .raw("\" y=\"")
      .coordinate(y)
      .raw("\" font-size=\"")
      .coordinate(size)
      .raw("\">");
}

void append_tick_names(Markup& markup, std::span<const ReaderInfo> readers,
                       const Geometry& geometry) {
  const double x = geometry.margin + geometry.row_width + geometry.size * 0.3;
  const double size = LABEL * geometry.size;
  // Runs one past the reader count because row 0 is the screen's; hence the - 1 when a reader is
  // looked up.
  for (std::size_t tick_row = 0; tick_row <= readers.size(); ++tick_row) {
    append_label(markup, x, geometry.tick_top(tick_row) + TICK * geometry.size, size);
    if (tick_row == 0) {
      markup.raw("screen");
    } else {
      // The name comes from the input, so it goes through text() and not raw().
      markup.text(readers[tick_row - 1].name);
    }
    markup.raw("</text>");
  }
}

void append_worst_marker(Markup& markup, const ReportRow& row, const RowWorst& worst,
                         std::span<const ReaderInfo> readers, const Geometry& geometry) {
  if (!has_worst_character(row, worst)) {
    return;
  }
  const ReportCharacter& character = row.characters[worst.character];
  if (!std::isfinite(character.screen_x)) {
    return;
  }
  const double x = geometry.margin + static_cast<double>(character.screen_x);
  const double half = 0.12 * geometry.size;
  // A triangle pointing down at the character: its flat edge is at 0.05 font sizes and its tip at
  // 0.35, just above the glyph band that starts at TOP. The title inside the path gives it a
  // tooltip.
  markup.raw("<path class=\"worst\" fill=\"#d73027\" d=\"M")
      .coordinate(x - half)
      .raw(" ")
      .coordinate(0.05 * geometry.size)
      .raw("H")
      .coordinate(x + half)
      .raw("L")
      .coordinate(x)
      .raw(" ")
      .coordinate((TOP - 0.05) * geometry.size)
      .raw("Z\"><title>worst: ");
  markup.text(character.text).raw(" at ").figure(character.screen_x).raw(" pt, ");
  // An index outside the readers only drops the name; the deviation is still stated.
  if (worst.reader < readers.size()) {
    markup.text(readers[worst.reader].name).raw(" ");
  }
  markup.raw("deviation ").figure(*worst.deviation).raw(" pt</title></path>");
}

void append_scale(Markup& markup, std::size_t reader_count, const Geometry& geometry,
                  const PictureStyle& style) {
  const double length = scale_bar_length(geometry.row_width);
  const double y = geometry.tick_top(reader_count + 1) + 0.1 * geometry.size;
  // One path draws the bar and both end caps: after the left cap is drawn downwards, the relative
  // move lands at the lower end of the right cap, which is why that one is drawn upwards.
  markup.raw("<path stroke=\"#000\" stroke-width=\"")
      .coordinate(geometry.size * 0.04)
      .raw("\" d=\"M")
      .coordinate(geometry.margin)
      .raw(" ")
      .coordinate(y)
      .raw("h")
      .coordinate(length)
      .raw("M")
      .coordinate(geometry.margin)
      .raw(" ")
      .coordinate(y - 0.08 * geometry.size)
      .raw("v")
      .coordinate(0.16 * geometry.size)
      .raw("m")
      .coordinate(length)
      .raw(" 0v")
      .coordinate(-0.16 * geometry.size)
      .raw("\"/>");
  append_label(markup, geometry.margin + length + 0.3 * geometry.size, y + 0.1 * geometry.size,
               LABEL * geometry.size);
  markup.plain_number(static_cast<float>(length))
      .raw(" pt \xC2\xB7 reader ticks: deviation \xC3\x97")
      .plain_number(static_cast<float>(style.exaggeration))
      .raw("</text>");
}

}  // namespace

PictureSize append_row_picture(Markup& markup, GlyphOutlines& outlines, const ReportRow& row,
                               const RowWorst& worst, std::span<const ReaderInfo> readers,
                               const PictureStyle& style) {
  // Written as negated comparisons so that NaN, for which every ordering comparison is false, also
  // ends up in the note.
  if (!(row.font_size > 0.0F) || !(row.font_size <= MAX_FONT_SIZE)) {
    markup.raw("<p class=\"note\">No picture: font size ").number(row.font_size).raw(".</p>");
    return {};
  }
  Geometry geometry;
  geometry.size = static_cast<double>(row.font_size);
  geometry.margin = 0.3 * geometry.size;
  const double scale = geometry.size / outlines.units_per_em();
  for (const ReportCharacter& character : row.characters) {
    if (std::isfinite(character.screen_x)) {
      geometry.row_width = std::max(geometry.row_width, glyph_end(outlines, character, scale));
    }
  }
  geometry.baseline = (TOP + ASCENT) * geometry.size;
  // The scale bar's statement decides the width of short rows. At size 12 a 30 pt row needs 30 +
  // 48 = 78 for its names but 10 + 108 = 118 for bar and statement, giving 121.6 with the margin.
  geometry.width =
      geometry.margin + std::max(geometry.row_width + LABEL_GUTTER * geometry.size,
                                 scale_bar_length(geometry.row_width) + STATEMENT * geometry.size);
  geometry.height = geometry.tick_top(readers.size() + 1) + 0.4 * geometry.size;

  // The smaller factor wins. At size 12 the glyph height asks for 2.5 px per pt; a picture wider
  // than 640 pt would then pass 1600 px, so its width sets the factor instead.
  const double px_per_pt = std::min(GLYPH_HEIGHT_PX / geometry.size, MAX_WIDTH_PX / geometry.width);
  const PictureSize size{std::ceil(geometry.width * px_per_pt),
                         std::ceil(geometry.height * px_per_pt)};
  markup.raw("<svg class=\"picture\" width=\"")
      .coordinate(size.width)
      .raw("\" height=\"")
      .coordinate(size.height)
      .raw("\" viewBox=\"0 0 ")
      .coordinate(geometry.width)
      .raw(" ")
      .coordinate(geometry.height)
      .raw("\">");
  // Drawn before the glyphs because SVG paints in document order; later it would cover them.
  if (has_worst_character(row, worst)) {
    const ReportCharacter& character = row.characters[worst.character];
    if (std::isfinite(character.screen_x)) {
      markup.raw("<rect fill=\"#fde0dd\" x=\"")
          .coordinate(geometry.margin + static_cast<double>(character.screen_x))
          .raw("\" y=\"")
          .coordinate(TOP * geometry.size)
          .raw("\" width=\"")
          .coordinate(std::max(
              glyph_end(outlines, character, scale) - static_cast<double>(character.screen_x),
              0.1 * geometry.size))
          .raw("\" height=\"")
          .coordinate((ASCENT + DESCENT) * geometry.size)
          .raw("\"/>");
    }
  }
  append_glyphs(markup, outlines, row, geometry);
  append_ticks(markup, row, readers.size(), geometry, style);
  append_tick_names(markup, readers, geometry);
  append_worst_marker(markup, row, worst, readers, geometry);
  append_scale(markup, readers.size(), geometry, style);
  markup.raw("</svg>");
  return size;
}

}  // namespace text_export_report
