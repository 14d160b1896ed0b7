#include "text/text_layout.hpp"

#include <hb.h>
#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "fonts/loaded_face.hpp"
#include "text/shaping.hpp"
#include "values/transform_parser.hpp"

namespace svg_reader {
namespace {

/// The positioning values that apply to one character.
struct CharPosition {
  std::optional<double> x;
  std::optional<double> y;
  double dx = 0;
  double dy = 0;
  double rotate = 0;
};

/// One typographic character: a cluster of characters drawn by one or more glyphs. A long text
/// holds one per character while it is laid out, so the indices that count characters (and runs
/// and glyphs, which a run of characters makes a bounded number of) are held narrow.
struct Cluster {
  double x = 0;
  double y = 0;
  double advance = 0;  // pen movement, spacing included
  double rotate = 0;
  double horizontal_scale = 1;
  std::size_t element = 0;  // that of its first character, whose paint and visibility it takes
  std::uint32_t first_char = 0;
  std::uint32_t end_char = 0;
  std::uint32_t run = 0;
  std::uint32_t glyph_begin = 0;  // into the glyphs of its run
  std::uint32_t glyph_end = 0;
  bool chunk_start = false;
};

struct ShapedRun {
  ShapingRun run;
  std::vector<ShapedGlyph> glyphs;
  double scale = 0;  // user units per font unit
};

// SVG 2 §11.8.3 step "resolve character positioning": each element's lists apply to its
// characters in order; descendants, which come later in pre-order, override their ancestors.
std::vector<CharPosition> resolve_positions(const CollectedText& text) {
  std::vector<CharPosition> positions(text.chars.size());
  for (const TextContentElement& element : text.elements) {
    const std::size_t count = element.end_char - element.first_char;
    for (std::size_t i = 0; i < count; ++i) {
      CharPosition& position = positions[element.first_char + i];
      if (i < element.x.size()) {
        position.x = element.x[i];
      }
      if (i < element.y.size()) {
        position.y = element.y[i];
      }
      if (i < element.dx.size()) {
        position.dx = element.dx[i];
      }
      if (i < element.dy.size()) {
        position.dy = element.dy[i];
      }
      if (!element.rotate.empty()) {
        // The last rotation goes on for the characters that the list does not reach.
        position.rotate = element.rotate[std::min(i, element.rotate.size() - 1)];
      }
    }
  }
  return positions;
}

bool is_mark_or_joiner(char32_t code_point) {
  const hb_unicode_general_category_t category =
      hb_unicode_general_category(hb_unicode_funcs_get_default(), code_point);
  return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_FORMAT;
}

// CSS Text 3 §8.1 word-separator characters.
bool is_word_separator(char32_t code_point) {
  return code_point == 0x20 || code_point == 0xA0 || code_point == 0x1361 ||
         code_point == 0x10100 || code_point == 0x10101 || code_point == 0x1039F ||
         code_point == 0x1091F;
}

constexpr std::size_t kNoFace = std::numeric_limits<std::size_t>::max();

/// The face of every character: its element's matched face when that face has the glyph, else
/// the first face that has it. Marks and joiners stay with the character before them.
std::vector<std::size_t> choose_faces(const CollectedText& text, const Options& options) {
  const FontDatabase& fonts = options.font_database();
  std::vector<std::size_t> element_faces;
  element_faces.reserve(text.elements.size());
  for (const TextContentElement& element : text.elements) {
    element_faces.push_back(fonts.match(font_query(element.style, options)).value_or(kNoFace));
  }
  std::vector<std::size_t> faces(text.chars.size(), kNoFace);
  for (std::size_t i = 0; i < text.chars.size(); ++i) {
    const TextChar& c = text.chars[i];
    const std::size_t primary = element_faces[c.element];
    if (primary == kNoFace || fonts.face(primary)->has_glyph(c.code_point)) {
      faces[i] = primary;
    } else if (i > 0 && text.chars[i - 1].element == c.element && is_mark_or_joiner(c.code_point)) {
      faces[i] = faces[i - 1];
    } else {
      faces[i] = fonts.face_with_glyph(c.code_point).value_or(primary);
    }
  }
  return faces;
}

/// Whether characters of the two styles may share a shaping run: everything that shaping reads
/// is the same. Paint, visibility and the positioning attributes are not among it.
bool shapes_alike(const ComputedStyle& a, const ComputedStyle& b) {
  return a.font_families == b.font_families && a.font_size == b.font_size &&
         a.font_weight == b.font_weight && a.font_style == b.font_style &&
         a.font_stretch == b.font_stretch && a.letter_spacing == b.letter_spacing &&
         a.word_spacing == b.word_spacing && a.kerning == b.kerning && a.language == b.language;
}

bool is_real_script(hb_script_t script) {
  return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}

/// Runs break where the face, the script or the font style changes and where a text chunk
/// starts. A change of element alone does not break them: CSS Text 3 §8.3 keeps shaping across
/// element boundaries when the formatting does not change, so "A<tspan>V</tspan>" keeps its
/// kerning and "of<tspan>f</tspan>ice" its "ffi" ligature. A change of script does, as in every
/// browser: "TΔ" is a Latin run and a Greek one, with no kerning between them. Common and
/// Inherited characters (spaces, digits, punctuation, marks) take the script of the run they
/// are in, or at its start that of the first character with a script of its own.
std::vector<ShapingRun> split_runs(const CollectedText& text, const std::vector<std::size_t>& faces,
                                   const std::vector<CharPosition>& positions) {
  std::vector<ShapingRun> runs;
  hb_script_t run_script = HB_SCRIPT_COMMON;
  for (std::size_t i = 0; i < text.chars.size(); ++i) {
    const std::size_t element = text.chars[i].element;
    const hb_script_t script =
        hb_unicode_script(hb_unicode_funcs_get_default(), text.chars[i].code_point);
    const bool starts_run =
        runs.empty() || faces[i] != runs.back().face || positions[i].x || positions[i].y ||
        (is_real_script(script) && is_real_script(run_script) && script != run_script) ||
        (element != runs.back().element &&
         !shapes_alike(text.elements[element].style, text.elements[runs.back().element].style));
    if (starts_run) {
      runs.push_back(ShapingRun{i, i + 1, element, faces[i]});
      run_script = script;
    } else {
      runs.back().end_char = i + 1;
      if (!is_real_script(run_script)) {
        run_script = script;
      }
    }
  }
  return runs;
}

std::string language_of(const ComputedStyle& style, const Options& options) {
  if (!style.language.empty()) {
    return style.language;
  }
  return options.languages.empty() ? std::string() : options.languages.front();
}

std::vector<ShapedRun> shape_runs(const CollectedText& text, const std::vector<ShapingRun>& runs,
                                  const Options& options) {
  std::vector<ShapedRun> shaped;
  shaped.reserve(runs.size());
  const bool fits_harfbuzz = text.utf8.size() < static_cast<std::size_t>(INT_MAX);
  for (const ShapingRun& run : runs) {
    ShapedRun result{run, {}, 0};
    if (run.face != kNoFace && fits_harfbuzz) {
      const LoadedFace& face = *options.font_database().face(run.face);
      const ComputedStyle& style = text.elements[run.element].style;
      result.glyphs = shape_run(text, run, face, language_of(style, options));
      result.scale = style.font_size / static_cast<double>(face.units_per_em);
    }
    shaped.push_back(std::move(result));
  }
  return shaped;
}

/// The typographic characters in order, each at its position on one unbroken line (SVG 2
/// §11.8.3 steps up to "adjust positions: dx, dy"). Absolute positions are left for later: SVG 2
/// resolves them only after textLength.
std::vector<Cluster> place_clusters(const CollectedText& text, const std::vector<ShapedRun>& runs,
                                    const std::vector<CharPosition>& positions) {
  std::size_t glyph_count = 0;
  for (const ShapedRun& shaped : runs) {
    glyph_count += shaped.glyphs.size();
  }
  std::vector<Cluster> clusters;
  clusters.reserve(glyph_count);
  double pen_x = 0;
  double shift_x = 0;
  double shift_y = 0;
  // SVG 2 adds the dx and dy of every addressable character to the shift, also of those inside
  // a cluster (the "i" of an "fi" ligature, a combining mark): their own position is not drawn,
  // but everything after them moves. Taking only a cluster's first character lost them.
  std::size_t unshifted_char = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const ShapedRun& shaped = runs[r];
    const ComputedStyle& style = text.elements[shaped.run.element].style;
    std::size_t g = 0;
    while (g < shaped.glyphs.size()) {
      Cluster cluster;
      cluster.run = static_cast<std::uint32_t>(r);
      cluster.glyph_begin = static_cast<std::uint32_t>(g);
      cluster.first_char = shaped.glyphs[g].cluster_char;
      double glyph_advance = 0;
      while (g < shaped.glyphs.size() && shaped.glyphs[g].cluster_char == cluster.first_char) {
        glyph_advance += static_cast<double>(shaped.glyphs[g].x_advance);
        ++g;
      }
      cluster.glyph_end = static_cast<std::uint32_t>(g);
      const std::size_t next =
          g < shaped.glyphs.size() ? shaped.glyphs[g].cluster_char : shaped.run.end_char;
      cluster.end_char = static_cast<std::uint32_t>(
          std::clamp(next, std::size_t{cluster.first_char} + 1, shaped.run.end_char));

      cluster.element = text.chars[cluster.first_char].element;

      for (; unshifted_char <= cluster.first_char; ++unshifted_char) {
        shift_x += positions[unshifted_char].dx;
        shift_y += positions[unshifted_char].dy;
      }
      const CharPosition& position = positions[cluster.first_char];
      cluster.chunk_start = clusters.empty() || position.x.has_value() || position.y.has_value();
      cluster.x = pen_x + shift_x;
      cluster.y = shift_y;
      cluster.rotate = position.rotate;
      cluster.advance = glyph_advance * shaped.scale + style.letter_spacing;
      for (std::size_t c = cluster.first_char; c < cluster.end_char; ++c) {
        if (is_word_separator(text.chars[c].code_point)) {
          cluster.advance += style.word_spacing;
        }
      }
      pen_x += cluster.advance;
      clusters.push_back(cluster);
    }
  }
  return clusters;
}

/// Left and right ends of what clusters [begin, end) cover.
std::pair<double, double> extent(const std::vector<Cluster>& clusters, std::size_t begin,
                                 std::size_t end) {
  double left = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
  for (std::size_t k = begin; k < end; ++k) {
    const double far = clusters[k].x + clusters[k].advance;
    left = std::min({left, clusters[k].x, far});
    right = std::max({right, clusters[k].x, far});
  }
  return {left, right};
}

/// Shifts that move every cluster from some index on. They are registered where they start and
/// applied by sweeps over ranges, so that each textLength costs the clusters of its own element
/// rather than all that follow it. They run on through later text chunks; an absolute position
/// cancels them later, where SVG 2 resolves it.
class PendingShifts {
 public:
  explicit PendingShifts(std::size_t clusters) : shifts_(clusters + 1, 0) {}

  void add(std::size_t from, double shift) { shifts_[from] += shift; }

  /// Moves the clusters of [begin, end) by the shifts registered among them; what is still
  /// running at `end` goes on from there.
  void apply(std::vector<Cluster>& clusters, std::size_t begin, std::size_t end) {
    double running = 0;
    for (std::size_t k = begin; k < end; ++k) {
      running += shifts_[k];
      shifts_[k] = 0;
      clusters[k].x += running;
    }
    shifts_[end] += running;
  }

 private:
  std::vector<double> shifts_;
};

// SVG 2 §11.8.3 step "apply textLength": innermost elements first. "spacing" spreads the
// difference over the gaps between the n typographic characters, so the first one stays and the
// last one ends at the given length; "spacingAndGlyphs" scales positions and glyphs horizontally.
// Characters after the element move with its end.
void apply_text_lengths(const CollectedText& text, std::vector<Cluster>& clusters) {
  PendingShifts pending(clusters.size());
  for (auto element = text.elements.rbegin(); element != text.elements.rend(); ++element) {
    if (!element->text_length) {
      continue;
    }
    const auto first =
        std::partition_point(clusters.begin(), clusters.end(),
                             [&](const Cluster& c) { return c.first_char < element->first_char; });
    const auto last = std::partition_point(
        first, clusters.end(), [&](const Cluster& c) { return c.first_char < element->end_char; });
    const auto begin = static_cast<std::size_t>(first - clusters.begin());
    const auto end = static_cast<std::size_t>(last - clusters.begin());
    if (begin == end) {
      continue;
    }
    // The element's own characters take the shifts of the elements inside it first.
    pending.apply(clusters, begin, end);
    const auto [left, right] = extent(clusters, begin, end);
    const double natural = right - left;
    const double wanted = *element->text_length;
    double shift_after = 0;
    if (element->spacing_and_glyphs) {
      if (natural > 0) {
        const double factor = wanted / natural;
        for (std::size_t k = begin; k < end; ++k) {
          clusters[k].x = left + (clusters[k].x - left) * factor;
          clusters[k].advance *= factor;
          clusters[k].horizontal_scale *= factor;
        }
        shift_after = wanted - natural;
      }
    } else {
      const std::size_t count = end - begin;
      const double gap = count > 1 ? (wanted - natural) / static_cast<double>(count - 1) : 0;
      for (std::size_t k = begin; k < end; ++k) {
        clusters[k].x += static_cast<double>(k - begin) * gap;
      }
      shift_after = static_cast<double>(count - 1) * gap;
    }
    pending.add(end, shift_after);
  }
  pending.apply(clusters, 0, clusters.size());
}

// SVG 2 §11.8.3 step "adjust positions: x, y": a character with an absolute x or y goes there
// (plus its own dx or dy), and everything after it moves by as much, up to the next absolute
// value on that axis. This comes after textLength, which worked on the unbroken line: so in
// <text x="10 100" textLength="150">ab</text> the "b" stays at 100, where resolving chunks first
// and spreading over them put it at 151.
void apply_absolute_positions(const std::vector<CharPosition>& positions,
                              std::vector<Cluster>& clusters) {
  double shift_x = 0;
  double shift_y = 0;
  for (Cluster& cluster : clusters) {
    const CharPosition& position = positions[cluster.first_char];
    if (position.x) {
      shift_x = *position.x + position.dx - cluster.x;
    }
    if (position.y) {
      shift_y = *position.y + position.dy - cluster.y;
    }
    cluster.x += shift_x;
    cluster.y += shift_y;
  }
}

// SVG 2 §11.8.3 step "apply anchoring": each chunk moves so that its anchor (the leftmost
// extent, the middle or the rightmost extent) lands on the position of its first character.
void apply_anchoring(const CollectedText& text, std::vector<Cluster>& clusters) {
  std::size_t begin = 0;
  while (begin < clusters.size()) {
    std::size_t end = begin + 1;
    while (end < clusters.size() && !clusters[end].chunk_start) {
      ++end;
    }
    const auto [left, right] = extent(clusters, begin, end);
    const double anchor = clusters[begin].x;
    double shift = 0;
    switch (text.elements[clusters[begin].element].style.text_anchor) {
      case TextAnchor::Start:
        shift = anchor - left;
        break;
      case TextAnchor::Middle:
        shift = anchor - (left + right) / 2;
        break;
      case TextAnchor::End:
        shift = anchor - right;
        break;
    }
    for (std::size_t k = begin; k < end; ++k) {
      clusters[k].x += shift;
    }
    begin = end;
  }
}

/// Glyphs grouped into spans: consecutive clusters of one element and face make one span. Hidden
/// characters keep their place and index but draw nothing; so do glyphs that absurd values pushed
/// out of the range of a float.
std::vector<Span> emit_spans(const CollectedText& text, const std::vector<ShapedRun>& runs,
                             const std::vector<Cluster>& clusters) {
  std::vector<Span> spans;
  std::vector<PositionedGlyph> glyphs;
  glyphs.reserve(clusters.size());  // most texts are one span of one glyph per cluster
  const auto flush = [&](const Cluster& last) {
    if (!glyphs.empty()) {
      const ComputedStyle& style = text.elements[last.element].style;
      spans.emplace_back(runs[last.run].run.face, style.font_size, fill_of(style), stroke_of(style),
                         std::move(glyphs));
      glyphs.clear();
    }
  };
  for (std::size_t k = 0; k < clusters.size(); ++k) {
    const Cluster& cluster = clusters[k];
    const ShapedRun& shaped = runs[cluster.run];
    if (k > 0) {
      const Cluster& previous = clusters[k - 1];
      if (previous.element != cluster.element || runs[previous.run].run.face != shaped.run.face) {
        flush(previous);
      }
    }
    if (!text.elements[cluster.element].style.visible) {
      continue;
    }
    const Transform origin =
        Transform::translate(cluster.x, cluster.y) * Transform::rotate(cluster.rotate);
    const double scale = shaped.scale * cluster.horizontal_scale;
    double within = 0;
    for (std::size_t g = cluster.glyph_begin; g < cluster.glyph_end; ++g) {
      const ShapedGlyph& glyph = shaped.glyphs[g];
      const Transform transform =
          origin *
          Transform::translate(within + static_cast<double>(glyph.x_offset) * scale,
                               -static_cast<double>(glyph.y_offset) * shaped.scale) *
          Transform::scale(scale, -shaped.scale);
      within += static_cast<double>(glyph.x_advance) * scale;
      if (!values::fits_float(transform)) {
        continue;
      }
      std::string cluster_text;
      if (g == cluster.glyph_begin) {
        const std::size_t begin = text.chars[cluster.first_char].byte_begin;
        cluster_text = text.utf8.substr(begin, text.chars[cluster.end_char - 1].byte_end - begin);
      }
      glyphs.emplace_back(glyph.id, cluster.first_char, std::move(cluster_text), transform);
    }
  }
  if (!clusters.empty()) {
    flush(clusters.back());
  }
  return spans;
}

}  // namespace

TextLayout layout_text(const pugi::xml_node& element, const ComputedStyle& style,
                       const StyleOf& style_of, const Viewport& viewport, const Options& options,
                       std::size_t character_limit) {
  const CollectedText text =
      collect_text(element, style, style_of, viewport, options, character_limit);
  if (text.chars.empty() || text.chars.size() > character_limit) {
    return TextLayout{std::nullopt, text.chars.size()};
  }
  std::vector<ShapedRun> runs;
  std::vector<Cluster> clusters;
  {
    // Let go of before the glyphs are made, where a long text's layout takes the most memory.
    const std::vector<CharPosition> positions = resolve_positions(text);
    runs = shape_runs(text, split_runs(text, choose_faces(text, options), positions), options);
    clusters = place_clusters(text, runs, positions);
    apply_text_lengths(text, clusters);
    apply_absolute_positions(positions, clusters);
  }
  apply_anchoring(text, clusters);
  return TextLayout{Text(element.attribute("id").value(), emit_spans(text, runs, clusters)),
                    text.chars.size()};
}

}  // namespace svg_reader
