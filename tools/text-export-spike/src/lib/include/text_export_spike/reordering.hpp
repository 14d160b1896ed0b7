#pragma once

// Whether a reader may show a row in another visual order than the screen's: the on-screen
// layout keeps logical order, while an SVG reader applies the bidirectional algorithm. Such a
// row's distances are a difference of order, not of numbers, and say so beside its figures.

#include <optional>
#include <string>
#include <string_view>

namespace text_export_spike {

/// Why a reader may reorder UTF-8 `text`, naming the bidirectional controls and the
/// right-to-left characters (strong right-to-left or Arabic letters) it holds, each once, in
/// order of first occurrence; nothing for text without either.
[[nodiscard]] std::optional<std::string> reordering_reason(std::string_view text);

}  // namespace text_export_spike
