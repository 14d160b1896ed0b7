#pragma once

// Pictures of a batch of documents in a browser's pages, whatever the browser: documents grouped
// by the style they declare, laid out one under the other in a page at the asked device scale,
// as many to a picture as its size allows, and each document's text cut out of the picture.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <text_export_spike/browser_reader.hpp>

#include "shared_style.hpp"
#include "style_pages.hpp"
#include "transport.hpp"

namespace text_export_spike::browser {

class PagePictures {
 public:
  /// `transport` must outlive the pictures; `name` is the browser's, for messages.
  PagePictures(std::string_view name, const BrowserOptions& options, Transport& transport);

  /// One picture per document, or a message (naming the documents and the reason) when the
  /// browser cannot go on.
  [[nodiscard]] std::variant<std::vector<DocumentPicture>, std::string> draw(
      std::span<const Document> documents, double scale);

 private:
  // Draws `members` (from `first` on) in the page, as many as one picture holds; returns how
  // many, or the message that ends the batch.
  std::variant<std::size_t, std::string> draw_some(const std::string& style,
                                                   std::span<const StyledMember> members,
                                                   std::vector<DocumentPicture>& pictures);

  // The window every page is shown in at the current scale.
  [[nodiscard]] View view() const;

  std::string name_;
  BrowserOptions options_;
  Transport& transport_;
  StylePages pages_;
  double scale_ = 0.0;  // of every page open
};

}  // namespace text_export_spike::browser
