#pragma once

// An exported SVG document as readers take it: a head that many documents share (the svg start
// tag and the style that embeds the font, some 200 kB) and the document's own bytes after it.
// Making a document then copies only its own part, and a reader that lays many documents out can
// handle a head once, knowing it by identity.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace text_export_spike {

class Document {
 public:
  Document() = default;
  /// A document held whole, sharing nothing.
  Document(std::string text) : rest_(std::move(text)) {}
  Document(const char* text) : rest_(text) {}
  /// `head` followed by `rest`; a null head is an empty one.
  Document(std::shared_ptr<const std::string> head, std::string rest)
      : head_(std::move(head)), rest_(std::move(rest)) {}

  /// The shared head, or null for a document held whole. Documents whose heads are the same
  /// object have the same head; ones with different objects may still have equal heads.
  [[nodiscard]] const std::shared_ptr<const std::string>& head() const { return head_; }
  [[nodiscard]] std::string_view head_text() const {
    return head_ ? std::string_view(*head_) : std::string_view();
  }
  /// The document's own bytes, after the head.
  [[nodiscard]] std::string_view rest() const { return rest_; }

  /// The whole document: the head followed by the rest.
  [[nodiscard]] std::string text() const;
  [[nodiscard]] std::size_t size() const { return head_text().size() + rest_.size(); }

 private:
  std::shared_ptr<const std::string> head_;
  std::string rest_;
};

/// The whole text of each document, in order, for a reader that hands documents on as strings.
[[nodiscard]] std::vector<std::string> whole_texts(std::span<const Document> documents);

}  // namespace text_export_spike
