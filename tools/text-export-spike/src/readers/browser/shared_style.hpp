#pragma once

// Documents that declare the same style (the exported documents all declare the embedded font
// in one <style> element) are read in one page that declares it once, so the browser loads the
// font once instead of once per document.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <text_export_spike/document.hpp>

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

/// A document of a batch with its style taken out: its index in the batch, and its body.
struct StyledMember {
  std::size_t index = 0;
  std::string body;
};

/// The documents of a batch that declare one style.
struct StyleGroup {
  std::string style;
  std::vector<StyledMember> members;
};

/// The documents of a batch grouped by the style they declare (split_style), in the order each
/// style first appears; with `keep_whole` every document stays whole, in the group of no style.
/// Documents that share a head (Document::head) whose style was found verbatim are matched by
/// that identity, without comparing the style's bytes again.
/// A page takes only well-formed UTF-8 (it is sent as JSON): the indices of the other
/// documents go to `not_utf8` instead. `likely_style`, when not empty, is a style that the first
/// documents are likely to declare (the last batch's): they are matched against it as against the
/// style of a document before them, which spares splitting the first in full.
[[nodiscard]] std::vector<StyleGroup> group_by_style(std::span<const Document> documents,
                                                     bool keep_whole,
                                                     std::vector<std::size_t>& not_utf8,
                                                     const std::string& likely_style = {});

}  // namespace text_export_spike::browser
