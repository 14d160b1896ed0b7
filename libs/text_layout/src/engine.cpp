/*
 * Turns a layout request into a block of placed rows. The text is decoded into characters and
 * split into paragraphs; each paragraph is shaped, wrapped into rows and recorded as row plans,
 * which build_block then places. Finished blocks, shaped paragraphs and sized fonts sit in three
 * caches stamped with one shared pass number, and starting a pass drops what the pass before it
 * left untouched. Font names are checked before the state is built, so later code can rely on each
 * bound name having a loaded font.
 */
#include <text_layout/engine.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <utf8/utf8.hpp>

#include "block_builder.hpp"
#include "cache_key.hpp"
#include "float_policy.hpp"
#include "fonts.hpp"
#include "pass_cache.hpp"
#include "request_key.hpp"
#include "rows.hpp"
#include "shaper.hpp"
#include "utf8_offsets.hpp"

namespace text_layout {
namespace {

// Index into State::families, which has exactly two slots.
std::size_t family_slot(FontFamily family) {
  return family == FontFamily::Proportional ? 0 : 1;
}

// The request's text as characters, each with the section that holds its first byte.
struct DecodedText {
  std::vector<char32_t> chars;
  std::vector<std::uint32_t> section_of;
  std::vector<std::size_t> section_begin;  // first character of each section
  std::vector<std::size_t> section_end;
};

// One forward walk is enough because sections cover the text in order without gaps. A character
// goes to the section holding its first byte: if a two-byte character is split over sections [0,
// 1) and [1, 2), its offset 0 is below 1, so section 0 takes it and section 1 becomes the empty
// character range [1, 1).
DecodedText decode(const LayoutRequest& request) {
  DecodedText text;
  std::vector<std::size_t> offsets;
  text.chars = detail::decode_utf8_with_offsets(request.text(), offsets);
  const auto& sections = request.sections();
  text.section_of.assign(text.chars.size(), 0);
  text.section_begin.assign(sections.size(), 0);
  text.section_end.assign(sections.size(), 0);
  std::size_t c = 0;
  for (std::uint32_t s = 0; s < sections.size(); ++s) {
    text.section_begin[s] = c;
    while (c < text.chars.size() && offsets[c] < sections[s].end) {
      text.section_of[c] = s;
      ++c;
    }
    text.section_end[s] = c;
  }
  return text;
}

// Characters [begin, end) between line feeds.
struct Paragraph {
  std::size_t begin;
  std::size_t end;
};

// The result is never empty: empty text gives {0, 0}, and a trailing line feed opens one more
// empty paragraph, so "a\n" gives {0, 1} and {2, 2}. The line feed itself belongs to no paragraph.
std::vector<Paragraph> paragraphs_of(const std::vector<char32_t>& chars, bool break_on_newline) {
  std::vector<Paragraph> out;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (break_on_newline && chars[i] == U'\n') {
      out.push_back(Paragraph{begin, i});
      begin = i + 1;
    }
  }
  out.push_back(Paragraph{begin, chars.size()});
  return out;
}

}  // namespace

struct Engine::State final : detail::FontSource {
  State(const EngineOptions& engine_options, const FontSet& font_set) : options(engine_options) {
    std::vector<std::pair<std::string_view, detail::LoadedFont*>> by_name;
    for (const auto& [name, data] : font_set.fonts()) {
      // Each font has its own heap allocation, so the raw pointers in by_name and families stay
      // valid while this vector grows.
      fonts.push_back(std::make_unique<detail::LoadedFont>(library.get(), data));
      by_name.emplace_back(name, fonts.back().get());
    }
    for (const FontFamily family : {FontFamily::Proportional, FontFamily::Monospace}) {
      for (const std::string& name : font_set.family(family)) {
        const auto found = std::find_if(by_name.begin(), by_name.end(),
                                        [&name](const auto& entry) { return entry.first == name; });
        // The lookup result is dereferenced unchecked; Engine::create has already refused any
        // family name that is not registered.
        families[family_slot(family)].push_back(found->second);
      }
    }
  }

  std::span<detail::LoadedFont* const> family(FontFamily which) override {
    return families[family_slot(which)];
  }

  // The hinting mode is not part of the key, so begin_pass has to clear this cache when hinting
  // changes. The returned reference survives later insertions because the map holds pointers, but
  // it ends when begin_pass drops the entry.
  detail::SizedFont& sized(const detail::LoadedFont& font, std::int64_t pixels_26_6) override {
    detail::CacheKey key;
    // The address can stand for the font because loaded fonts neither move nor die before the
    // state does.
    key.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&font)));
    key.add(static_cast<std::uint64_t>(pixels_26_6));
    std::string bytes = std::move(key).take();
    if (auto* found = sized_fonts.find(bytes, pass)) {
      return **found;
    }
    return *sized_fonts.insert(
        std::move(bytes),
        std::make_unique<detail::SizedFont>(font, pixels_26_6, options.font_hinting), pass);
  }

  std::shared_ptr<const detail::ShapedParagraph> shape(std::span<const char32_t> chars,
                                                       std::span<const detail::SectionSpan> spans,
                                                       bool reuse) {
    // Without reuse the paragraph cache is neither read nor filled, and the result lives just as
    // long as its holders.
    if (!reuse) {
      return std::make_shared<const detail::ShapedParagraph>(shaper.shape(chars, spans, *this));
    }
    std::string key = detail::paragraph_key(chars, spans, options.font_hinting);
    if (auto* found = paragraphs.find(key, pass)) {
      return *found;
    }
    return paragraphs.insert(
        std::move(key),
        std::make_shared<const detail::ShapedParagraph>(shaper.shape(chars, spans, *this)), pass);
  }

  // The family's first font sets the line for the whole section, even where characters fall back
  // to another font. At 1024/64 = 16 pixels, with 1000 units per em, ascender 800, descender -200
  // and gap 100, the scale is 0.016, giving ascent 12.8, descent 3.2 and height 17.6.
  [[nodiscard]] std::vector<detail::LineMetrics> line_metrics(const LayoutRequest& request,
                                                              double ppp) {
    std::vector<detail::LineMetrics> out;
    out.reserve(request.sections().size());
    for (const FormatSection& section : request.sections()) {
      const TextFormat& format = section.format;
      const auto fonts_of_family = family(format.family);
      const double pixels = static_cast<double>(detail::font_pixels_26_6(format.size, ppp)) / 64.0;
      detail::LineMetrics line{.valign = format.valign};
      if (!fonts_of_family.empty()) {
        const detail::FontUnitsMetrics& units = fonts_of_family.front()->metrics();
        const double scale = pixels / units.units_per_em;
        line.ascent = units.ascender * scale;
        line.descent = -units.descender * scale;
        line.height = (units.ascender - units.descender + units.line_gap) * scale;
      }
      // A line height from the format replaces the height alone; ascent and descent stay those of
      // the font. With an empty family and no format height, all three stay 0.
      line.height = detail::line_height_pixels(format.line_height, ppp).value_or(line.height);
      out.push_back(line);
    }
    return out;
  }

  // The sections that touch a paragraph, clipped to it, indexed from `first`.
  [[nodiscard]] std::vector<detail::SectionSpan> section_spans(const LayoutRequest& request,
                                                               const DecodedText& text,
                                                               Paragraph paragraph,
                                                               std::uint32_t first,
                                                               double ppp) const {
    std::vector<detail::SectionSpan> spans;
    // An empty paragraph has no last character, so the lookup of end - 1 below must not run.
    if (paragraph.begin == paragraph.end) {
      return spans;
    }
    const std::uint32_t last = text.section_of[paragraph.end - 1];
    // A section without characters still gets a zero-length span, so that span i always describes
    // section first + i; skipping it would shift the indices that are later added to
    // first_section.
    for (std::uint32_t s = first; s <= last; ++s) {
      const FormatSection& section = request.sections()[s];
      // With sections covering characters [0, 3) and [3, 8), paragraph [2, 5) gets the spans [0,
      // 1) and [1, 3), relative to its own start.
      const std::size_t begin = std::clamp(text.section_begin[s], paragraph.begin, paragraph.end);
      const std::size_t end = std::clamp(text.section_end[s], paragraph.begin, paragraph.end);
      // A section that continues from an earlier paragraph must not have its leading space added
      // again.
      const bool starts_here = text.section_begin[s] >= paragraph.begin && begin < end;
      spans.push_back(detail::SectionSpan{
          .begin = begin - paragraph.begin,
          .end = end - paragraph.begin,
          .family = section.format.family,
          .font_pixels_26_6 = detail::font_pixels_26_6(section.format.size, ppp),
          .letter_spacing = detail::length_pixels(section.format.extra_letter_spacing, ppp),
          .leading_space = starts_here ? detail::length_pixels(section.leading_space, ppp) : 0.0,
      });
    }
    return spans;
  }

  // The glyph that ends a cut row, and the row shortened so that the glyph fits.
  void mark_overflow(const LayoutRequest& request, double max_width, double ppp,
                     std::vector<std::shared_ptr<const detail::ShapedParagraph>>& keep,
                     detail::RowPlan& plan) {
    // The caller must have checked that an overflow character is set and that the plan is the last
    // one kept.
    char32_t mark = *request.wrap.overflow_character;
    if (!utf8::is_scalar_value(mark) || mark == U'\n') {
      mark = utf8::REPLACEMENT;
    }
    const detail::ShapedParagraph& paragraph = *plan.paragraph;
    // The mark takes the format of the row's last character before shortening, and keeps it even
    // if the shortening then removes that whole section from the row.
    const std::uint32_t section = plan.span.end > plan.span.begin
                                      ? plan.first_section + paragraph.section[plan.span.end - 1]
                                      : plan.empty_section.value_or(0);
    const TextFormat& format = request.sections()[section].format;
    const std::array<char32_t, 1> chars{mark};
    const std::array<detail::SectionSpan, 1> spans{detail::SectionSpan{
        .begin = 0,
        .end = 1,
        .family = format.family,
        .font_pixels_26_6 = detail::font_pixels_26_6(format.size, ppp),
        .letter_spacing = detail::length_pixels(format.extra_letter_spacing, ppp),
        .leading_space = 0.0,
    }};
    // This may reallocate the vector that also owns plan.paragraph, but that moves just the shared
    // pointers, so the paragraph reference above stays valid.
    keep.push_back(shape(chars, spans, true));
    const double advance = keep.back()->slot[1];
    std::size_t end = detail::visible_end(paragraph, plan.span);
    // Drops characters from the end until text and mark fit together. With a limit of 50 and a
    // mark of 8, a width of 47 fails (55) and 41 passes (49). The negated comparison also keeps
    // shortening if a width is NaN, and a mark wider than the limit ends up alone in the row.
    while (end > plan.span.begin &&
           !(detail::span_width(paragraph, plan.span.begin, end) + advance <= max_width)) {
      end = detail::visible_end(paragraph, detail::RowSpan{plan.span.begin, end - 1});
    }
    plan.span.end = end;
    plan.overflow = detail::OverflowMark{mark, advance, section};
  }

  std::shared_ptr<const LaidOutBlock> lay_out(LayoutRequest request, double ppp, bool reuse) {
    const DecodedText text = decode(request);
    const std::vector<detail::LineMetrics> metrics = line_metrics(request, ppp);
    const double max_width = detail::wrap_width_pixels(request.wrap.max_width, ppp);
    const std::uint32_t max_rows = request.wrap.max_rows;

    // Owns the paragraphs that the plans point to with raw pointers, so it has to outlive the
    // build_block call.
    std::vector<std::shared_ptr<const detail::ShapedParagraph>> shaped;
    std::vector<detail::RowPlan> plans;
    bool cut = false;
    for (const Paragraph paragraph : paragraphs_of(text.chars, request.break_on_newline)) {
      // Catches a limit used up exactly at a paragraph's end: with two rows allowed, "a\nb\nc" is
      // cut here, before "c" is shaped. The check inside the row loop handles a limit reached
      // within a paragraph.
      if (plans.size() >= max_rows) {
        cut = true;
        break;
      }
      std::optional<std::uint32_t> empty_section;
      // An empty paragraph takes the section of the line feed that ends it or, at the end of the
      // text, of the line feed before it. Empty text uses the last section, if there is one. For a
      // paragraph with characters this is the section of its first one, from which the spans are
      // indexed.
      if (paragraph.begin < text.chars.size()) {
        empty_section = text.section_of[paragraph.begin];
      } else if (paragraph.begin > 0) {
        empty_section = text.section_of[paragraph.begin - 1];
      } else if (!request.sections().empty()) {
        empty_section = static_cast<std::uint32_t>(request.sections().size() - 1);
      }
      const std::uint32_t first = empty_section.value_or(0);
      const auto spans = section_spans(request, text, paragraph, first, ppp);
      const std::span<const char32_t> chars(text.chars.data() + paragraph.begin,
                                            paragraph.end - paragraph.begin);
      shaped.push_back(shape(chars, spans, reuse));
      const auto rows =
          detail::wrap_paragraph(*shaped.back(), max_width, request.wrap.break_anywhere);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        if (plans.size() >= max_rows) {
          cut = true;
          break;
        }
        plans.push_back(detail::RowPlan{
            .paragraph = shaped.back().get(),
            .first_section = first,
            .empty_section = empty_section,
            .span = rows[r],
            .ends_paragraph = r + 1 == rows.size(),
            .overflow = std::nullopt,
        });
      }
      if (cut) {
        break;
      }
    }
    // A limit of 0 rows sets cut but leaves no plan, hence the check before back().
    if (cut && !plans.empty() && request.wrap.overflow_character) {
      mark_overflow(request, max_width, ppp, shaped, plans.back());
    }
    // Everything still needed from the request is read here, because the request is moved into
    // build_block below.
    const detail::BlockSettings settings{
        .pixels_per_point = ppp,
        .subpixel_placement = options.subpixel_placement,
        .max_width = max_width,
        .first_row_min_height = detail::height_pixels(request.first_row_min_height, ppp),
        .halign = request.halign,
        .justify = request.justify,
        .round_output_to_pixels = request.round_output_to_pixels,
        .keep_trailing_whitespace_for_alignment = request.keep_trailing_whitespace_for_alignment,
    };
    return std::make_shared<const LaidOutBlock>(
        detail::build_block(std::move(request), plans, metrics, settings));
  }

  EngineOptions options;
  // Declared ahead of the fonts because their construction uses it and members are destroyed in
  // reverse order.
  detail::FreeTypeLibrary library;
  std::vector<std::unique_ptr<detail::LoadedFont>> fonts;
  std::array<std::vector<detail::LoadedFont*>, 2> families;
  // Sized fonts go before the fonts they size, and both before the library.
  detail::PassCache<std::string, std::unique_ptr<detail::SizedFont>> sized_fonts;
  detail::PassCache<std::string, std::shared_ptr<const detail::ShapedParagraph>> paragraphs;
  detail::PassCache<std::string, std::shared_ptr<const LaidOutBlock>> blocks;
  detail::Shaper shaper;
  // Stamped on cache entries when they are inserted or found; begin_pass advances it.
  std::uint64_t pass = 0;
};

// Reports the first unregistered name, looking through the proportional list before the monospace
// one.
std::variant<Engine, UnknownFontName> Engine::create(const EngineOptions& options, FontSet fonts) {
  for (const FontFamily family : {FontFamily::Proportional, FontFamily::Monospace}) {
    for (const std::string& name : fonts.family(family)) {
      if (!fonts.fonts().contains(name)) {
        return UnknownFontName{name};
      }
    }
  }
  return Engine(std::make_unique<State>(options, fonts));
}

// These members are defined here because State is complete only in this file, and destroying a
// unique_ptr needs the complete type. A moved-from engine has a null state_, so it may only be
// assigned to or destroyed.
Engine::Engine(std::unique_ptr<State> state) : state_(std::move(state)) {}
Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;
Engine::~Engine() = default;

void Engine::begin_pass(const EngineOptions& options) {
  State& state = *state_;
  // Must be computed before the options are overwritten. The other two options affect glyph images
  // alone, so changing them keeps the cached layouts.
  const bool positions_change = options.font_hinting != state.options.font_hinting ||
                                options.subpixel_placement != state.options.subpixel_placement;
  state.options = options;
  if (positions_change) {
    state.blocks.clear();
    state.paragraphs.clear();
    state.sized_fonts.clear();
  } else {
    // Runs before the pass number advances: when pass 5 ends, entries last used in 4 go and those
    // used in 5 stay. Advancing first would drop everything. A block hit does not touch the
    // paragraphs and sized fonts behind it, so these can be dropped while the block stays.
    state.blocks.drop_unused_since(state.pass);
    state.paragraphs.drop_unused_since(state.pass);
    state.sized_fonts.drop_unused_since(state.pass);
  }
  ++state.pass;
}

std::shared_ptr<const LaidOutBlock> Engine::layout(LayoutRequest request, float pixels_per_point,
                                                   bool split_paragraphs) {
  State& state = *state_;
  const double ppp = detail::density(pixels_per_point);
  // Built before the request is moved away. split_paragraphs is not in the key, so a cached block
  // is returned whichever way it was shaped.
  std::string key = detail::block_key(request, ppp);
  if (auto* found = state.blocks.find(key, state.pass)) {
    return *found;
  }
  auto block = state.lay_out(std::move(request), ppp, split_paragraphs);
  // The cache and the caller share ownership, so a block stays valid for its holder after the
  // cache drops it.
  state.blocks.insert(std::move(key), block, state.pass);
  return block;
}

const EngineOptions& Engine::options() const {
  return state_->options;
}

// Includes blocks from the previous pass that this pass has not asked for; they are counted until
// the next begin_pass.
std::size_t Engine::cached_block_count() const {
  return state_->blocks.size();
}

}  // namespace text_layout
