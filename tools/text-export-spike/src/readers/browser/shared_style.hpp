#pragma once

// Documents that declare the same style (the exported documents all declare the embedded font
// in one <style> element) are read in one page that declares it once, so the browser loads the
// font once instead of once per document.

#include <string>
#include <string_view>

namespace text_export_spike::browser {

struct SplitDocument {
  /// The text of the document's style elements, joined; empty when it has none or when they
  /// cannot be taken out verbatim.
  std::string style;
  /// The document with the text of those style elements taken out (the elements stay, empty);
  /// the whole document when `style` is empty.
  std::string body;
};

/// Never fails: a document that is not well-formed XML comes back whole, for the browser to
/// refuse in its own words.
[[nodiscard]] SplitDocument split_style(std::string_view document);

}  // namespace text_export_spike::browser
