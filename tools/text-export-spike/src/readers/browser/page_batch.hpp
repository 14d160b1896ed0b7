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

#include "transport.hpp"

namespace text_export_spike::browser {

class PageBatch {
 public:
  /// `transport` must outlive the batch; `name` is the browser's, for messages.
  PageBatch(std::string_view name, const BrowserOptions& options, Transport& transport);

  /// One reading per document, or the failure (naming the documents and the reason) when the
  /// browser cannot go on.
  [[nodiscard]] std::variant<std::vector<DocumentReading>, ReaderFailure> read(
      std::span<const std::string> documents);

 private:
  struct Member {
    std::size_t index;  // in the batch
    std::string body;   // the document without its style
  };
  using Chunk = std::vector<Member>;

  std::optional<ReaderFailure> read_chunk(const std::string& style, const Chunk& chunk,
                                          std::vector<DocumentReading>& readings,
                                          bool retried = false);
  std::variant<nlohmann::json, CallError> read_together(const std::string& style,
                                                        const Chunk& chunk,
                                                        readers::Clock::time_point deadline);
  std::variant<nlohmann::json, CallError> read_alone(const std::string& document,
                                                     readers::Clock::time_point deadline);
  std::variant<PageId, CallError> page_for(const std::string& style,
                                           readers::Clock::time_point deadline);
  void forget_page(const std::string& style, readers::Clock::time_point deadline);

  std::string name_;
  BrowserOptions options_;
  Transport& transport_;
  std::string probe_arguments_;
  std::unordered_map<std::string, PageId> pages_;  // by the style they declare
};

}  // namespace text_export_spike::browser
