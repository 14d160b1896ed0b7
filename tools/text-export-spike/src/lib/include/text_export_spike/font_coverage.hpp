#pragma once

// Which characters the embedded font draws, so that the audit leaves out the clusters whose
// glyph is the missing-glyph box in both layouts. Pure functions over the embedded font; never
// fail, whatever the bytes.

#include <string>
#include <string_view>

namespace text_export_spike {

/// Whether the embedded font draws `c`: with a glyph of its own, or from the parts of its
/// canonical decomposition, each drawn in turn. Default-ignorable characters (variation selectors,
/// joiners) draw nothing in any font and always count as covered.
[[nodiscard]] bool embedded_font_covers(char32_t c);

/// The characters of UTF-8 `text` that the embedded font lacks, in order, each as often as it
/// occurs.
[[nodiscard]] std::u32string characters_missing_from_font(std::string_view text);

}  // namespace text_export_spike
