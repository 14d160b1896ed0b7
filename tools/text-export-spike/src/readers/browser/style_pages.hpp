#pragma once

// The pages a browser reader keeps open, one per style that its documents declare: the style is
// installed, and its fonts loaded, once per page.

#include <string>
#include <unordered_map>
#include <variant>

#include "transport.hpp"

namespace text_export_spike::browser {

class StylePages {
 public:
  /// `transport` must outlive the pages.
  explicit StylePages(Transport& transport) : transport_(transport) {}
  StylePages(const StylePages&) = delete;
  StylePages& operator=(const StylePages&) = delete;

  struct Page {
    PageId id;
    /// Opened by this call: the caller may set it up before its first use.
    bool opened = false;
  };

  /// The page that declares `style` (none when empty), opened when there is none yet.
  [[nodiscard]] std::variant<Page, CallError> page_for(const std::string& style,
                                                       readers::Clock::time_point deadline);
  /// Closes the page of `style`, if there is one, so that the next page_for opens a fresh one.
  void forget(const std::string& style, readers::Clock::time_point deadline);
  /// Closes every page.
  void forget_all(readers::Clock::time_point deadline);

 private:
  Transport& transport_;
  std::unordered_map<std::string, PageId> pages_;  // by the style they declare
};

}  // namespace text_export_spike::browser
