#pragma once

// The leading bytes that many documents share, read once for all of them: a program that writes
// thousands of documents beginning with the same large style sheet (one that embeds a font runs
// to hundreds of kilobytes) has each parsed at the cost of its own bytes.

#include <memory>
#include <string_view>

namespace svg_reader {

class DocumentHead {
 public:
  /// Reads `text`, which must outlive this and every parse given it; it need not be a
  /// well-formed document on its own.
  explicit DocumentHead(std::string_view text);
  ~DocumentHead();
  DocumentHead(const DocumentHead&) = delete;
  DocumentHead& operator=(const DocumentHead&) = delete;

  [[nodiscard]] std::string_view text() const;

  /// What was read, for the reader's own use.
  struct Read;
  [[nodiscard]] const Read& read() const { return *read_; }

 private:
  std::unique_ptr<Read> read_;
};

}  // namespace svg_reader
