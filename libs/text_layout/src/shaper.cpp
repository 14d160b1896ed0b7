/*
 * Turns a paragraph's characters and section spans into pen positions, slots and break flags. Each
 * section is cut into runs of one font and one script, HarfBuzz shapes a run, and the glyphs of
 * each cluster are then spread over its characters. One pen passes by reference through all these
 * steps, so sections must come in text order. The buffer, code points and glyph advances are
 * members shared between the steps, and each run overwrites the buffer and advances of the one
 * before.
 */
#include "shaper.hpp"

#include <algorithm>
#include <new>

#include <hb-ot.h>
#include <unicode/uchar.h>

#include "stream_safe.hpp"

namespace text_layout::detail {
namespace {

// A character that continues the grapheme cluster before it; no row may start there.
bool extends_grapheme(char32_t c) {
  const auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
  return kind == U_GCB_EXTEND || kind == U_GCB_SPACING_MARK || kind == U_GCB_ZWJ;
}

// Punctuation, digits and marks carry no script of their own and join the run around them instead
// of splitting it.
bool is_real_script(hb_script_t script) {
  return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}

// The first font of the family that has a glyph for `c`, else the family's first font.
LoadedFont* font_for(std::span<LoadedFont* const> family, char32_t c) {
  // The null pointer travels in the Run to shape_run, which then places the characters without
  // glyphs.
  if (family.empty()) {
    return nullptr;
  }
  const auto found = std::find_if(family.begin(), family.end(),
                                  [c](const LoadedFont* font) { return font->has_glyph(c); });
  return found == family.end() ? family.front() : *found;
}

// HarfBuzz scales positions by the font scale; 2^16 per pixel keeps kerning exact enough.
constexpr double HB_UNITS_PER_PIXEL = 65536.0;

}  // namespace

Shaper::Shaper() : buffer_(hb_buffer_create()) {
  // HarfBuzz reports a failed creation through an inert buffer, not a null pointer.
  if (hb_buffer_allocation_successful(buffer_) == 0) {
    hb_buffer_destroy(buffer_);
    throw std::bad_alloc();
  }
}

Shaper::~Shaper() {
  hb_buffer_destroy(buffer_);
}

ShapedParagraph Shaper::shape(std::span<const char32_t> chars,
                              std::span<const SectionSpan> sections, FontSource& fonts) {
  const std::size_t n = chars.size();
  ShapedParagraph out;
  out.chars.assign(chars.begin(), chars.end());
  out.section.assign(n, 0);
  out.slot.assign(n + 1, 0.0);
  out.pen.assign(n, 0.0);
  out.whitespace.assign(n, false);
  out.cluster_before.assign(n + 1, false);
  line_breaks_.find(chars, out.line_break_before);
  // HarfBuzz takes 32-bit integers, a type distinct from char32_t. The whole paragraph is kept so
  // that each run can be shaped with its surroundings.
  code_points_.assign(chars.begin(), chars.end());
  for (std::size_t i = 0; i < n; ++i) {
    out.whitespace[i] = u_isUWhiteSpace(static_cast<UChar32>(chars[i])) != 0;
    // A first guess from the characters alone; place_cluster later clears the flags that fall
    // inside a shaping cluster.
    out.cluster_before[i] = i > 0 && !extends_grapheme(chars[i]);
  }

  double pen = 0.0;
  for (std::uint32_t index = 0; index < sections.size(); ++index) {
    const SectionSpan& section = sections[index];
    if (section.begin >= section.end) {
      continue;
    }
    const double room_start = pen;
    pen += section.leading_space;
    const auto family = fonts.family(section.family);
    std::size_t run_begin = section.begin;
    LoadedFont* run_font = font_for(family, chars[run_begin]);
    hb_script_t run_script = hb_unicode_script(hb_unicode_funcs_get_default(), chars[run_begin]);
    StreamSafeCuts cuts;
    // Goes one step past the last character so that the section's final run is shaped by the same
    // branch as the others.
    for (std::size_t i = section.begin; i <= section.end; ++i) {
      bool ends_run = i == section.end;
      LoadedFont* font = nullptr;
      hb_script_t script = HB_SCRIPT_COMMON;
      if (!ends_run) {
        out.section[i] = index;
        font = font_for(family, chars[i]);
        script = hb_unicode_script(hb_unicode_funcs_get_default(), chars[i]);
        ends_run = font != run_font ||
                   (is_real_script(script) && is_real_script(run_script) && script != run_script);
        // The cut test stands first so that || cannot skip it: its count is right only if it sees
        // each character of the section.
        ends_run = cuts.cut_before(chars[i]) || ends_run;
      }
      if (ends_run && i > run_begin) {
        shape_run(Run{run_begin, i, run_font, run_script}, section, fonts, out, pen);
        run_begin = i;
        run_font = font;
        run_script = script;
      } else if (is_real_script(script) && !is_real_script(run_script)) {
        // A run that opens with neutral characters takes the first real script it meets: in "(abc"
        // the parenthesis is shaped as Latin.
        run_script = script;
      }
    }
    // Shaping set this slot to the pen after the leading space; the slot must begin before it.
    // With the pen at 40 and a leading space of 10, the slot is 40 and the character's pen 50.
    out.slot[section.begin] = room_start;
  }
  out.slot[n] = pen;
  return out;
}

void Shaper::shape_run(const Run& run, const SectionSpan& section, FontSource& fonts,
                       ShapedParagraph& out, double& pen) {
  // Without a font or a size there are no glyphs to measure, and only letter spacing moves the
  // pen.
  if (run.font == nullptr || section.font_pixels_26_6 == 0) {
    for (std::size_t i = run.begin; i < run.end; ++i) {
      out.pen[i] = pen;
      out.slot[i] = pen;
      pen += section.letter_spacing;
    }
    return;
  }
  hb_font_t* font = run.font->hb_font();
  // 26.6 pixels times 2^10 gives 2^16 units per pixel; MAX_FONT_PIXELS keeps this within int.
  const int scale = static_cast<int>(section.font_pixels_26_6 * 1024);
  // The scale stays on the shared font, so each run sets it anew. For 16 pixels, 1024 in 26.6
  // form, it is 1048576, or 16 * 65536.
  hb_font_set_scale(font, scale, scale);
  hb_buffer_clear_contents(buffer_);
  // Passing the whole text with an offset and a length lets HarfBuzz see the characters around the
  // run, and makes cluster values indices into the paragraph rather than the run.
  hb_buffer_add_utf32(buffer_, code_points_.data(), static_cast<int>(code_points_.size()),
                      static_cast<unsigned>(run.begin), static_cast<int>(run.end - run.begin));
  // One direction for all scripts keeps cluster values rising from glyph to glyph, which the
  // grouping below relies on.
  hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer_, run.script);
  // No language: the process locale must not change the layout (locl, ligatures).
  hb_buffer_set_language(buffer_, HB_LANGUAGE_INVALID);
  // Marks keep clusters of their own, so that each gets its own glyph.
  hb_buffer_set_cluster_level(buffer_, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  hb_shape(font, buffer_, nullptr, 0);

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, &count);
  SizedFont& sized = fonts.sized(*run.font, section.font_pixels_26_6);
  glyph_advances_.resize(count);
  for (unsigned g = 0; g < count; ++g) {
    const hb_codepoint_t glyph = infos[g].codepoint;
    const hb_position_t shaped = positions[g].x_advance;
    const hb_position_t nominal = hb_font_get_glyph_h_advance(font, glyph);
    // FreeType gives the base advance and HarfBuzz only the change made by shaping, such as
    // kerning. With 9 from FreeType, 524288 nominal and 491520 shaped, the result is 9 - 0.5 = 8.5
    // pixels. A shaped advance of 0 stays 0, or a mark without width would pick up the difference
    // between the two measurements.
    glyph_advances_[g] =
        shaped == 0
            ? 0.0
            : sized.advance(glyph) + static_cast<double>(shaped - nominal) / HB_UNITS_PER_PIXEL;
  }
  unsigned first = 0;
  while (first < count) {
    unsigned end = first + 1;
    while (end < count && infos[end].cluster == infos[first].cluster) {
      ++end;
    }
    const std::size_t first_char = infos[first].cluster;
    // A cluster reaches up to the next cluster's first character; the last one reaches the run's
    // end.
    const std::size_t end_char = end < count ? infos[end].cluster : run.end;
    place_cluster(run, section, first, end, first_char, std::max(first_char, end_char), out, pen);
    first = end;
  }
}

void Shaper::place_cluster(const Run& run, const SectionSpan& section, unsigned first_glyph,
                           unsigned end_glyph, std::size_t first_char, std::size_t end_char,
                           ShapedParagraph& out, double& pen) {
  const std::size_t chars = end_char - first_char;
  const unsigned glyphs = end_glyph - first_glyph;
  double advance = 0.0;
  for (unsigned g = first_glyph; g < end_glyph; ++g) {
    advance += glyph_advances_[g];
  }
  // A ligature's carets (GDEF), one fewer than its characters, when the font has them.
  std::vector<hb_position_t> carets;
  if (glyphs == 1 && chars > 1) {
    carets.resize(chars - 1);
    // Passed in as the capacity and overwritten with the number stored. The return value is the
    // font's total, so too few carets means falling back to an even split.
    auto stored = static_cast<unsigned>(carets.size());
    const hb_codepoint_t glyph = hb_buffer_get_glyph_infos(buffer_, nullptr)[first_glyph].codepoint;
    const unsigned available = hb_ot_layout_get_ligature_carets(
        run.font->hb_font(), HB_DIRECTION_LTR, glyph, 0, &stored, carets.data());
    if (available < carets.size()) {
      carets.clear();
    }
  }
  double glyph_pen = 0.0;
  for (std::size_t j = 0; j < chars; ++j) {
    // The default is an even split: 12 pixels over 3 characters gives 0, 4 and 8. Equal counts of
    // glyphs and characters use each glyph's own advance instead, and a ligature with carets uses
    // those, held within its width.
    double offset = advance * static_cast<double>(j) / static_cast<double>(chars);
    if (glyphs == chars) {
      offset = glyph_pen;
      glyph_pen += glyph_advances_[first_glyph + j];
    } else if (!carets.empty() && j > 0) {
      offset = std::clamp(static_cast<double>(carets[j - 1]) / HB_UNITS_PER_PIXEL, 0.0, advance);
    }
    const std::size_t i = first_char + j;
    out.pen[i] = pen + offset + static_cast<double>(j) * section.letter_spacing;
    out.slot[i] = out.pen[i];
    // A row starting here would tear the cluster's glyphs apart.
    if (j > 0) {
      out.cluster_before[i] = false;
    }
  }
  // Letter spacing follows each character, also those inside a ligature and the last one.
  pen += advance + static_cast<double>(chars) * section.letter_spacing;
}

}  // namespace text_layout::detail
