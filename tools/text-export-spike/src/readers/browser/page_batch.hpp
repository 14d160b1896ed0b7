#pragma once

// The reading of a batch of documents in a browser's pages, whatever the browser: documents
// grouped by the style they declare, many to a page that declares it once, each page's answer
// read back into one reading per document.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <text_export_spike/browser_reader.hpp>

#include "shared_style.hpp"
#include "style_pages.hpp"
#include "transport.hpp"

namespace text_export_spike::browser {

class PageBatch {
 public:
  /// `transport` must outlive the batch; `name` is the browser's, for messages.
  PageBatch(std::string_view name, const BrowserOptions& options, Transport& transport);

  /// One reading per document, or the failure (naming the documents and the reason) when the
  /// browser cannot go on.
  [[nodiscard]] std::variant<std::vector<DocumentReading>, ReaderFailure> read(
      std::span<const Document> documents);

 private:
  using Member = StyledMember;
  using Chunk = std::vector<Member>;

  std::optional<ReaderFailure> read_chunk(const std::string& style, const Chunk& chunk,
                                          std::vector<DocumentReading>& readings,
                                          bool retried = false);
  // The page script's answer as JSON text (readings_of).
  std::variant<std::string, CallError> read_together(const std::string& style, const Chunk& chunk,
                                                     readers::Clock::time_point deadline);
  std::variant<std::string, CallError> read_alone(const std::string& document,
                                                  readers::Clock::time_point deadline);

  std::string name_;
  BrowserOptions options_;
  Transport& transport_;
  std::string probe_arguments_;
  StylePages pages_;
  // The style of the last documents read, which the next batch's are likely to declare too.
  std::string last_style_;
};

}  // namespace text_export_spike::browser
