#pragma once

// The readers' tests' shared steps, each reporting through GoogleTest.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <browser_test_support.hpp>

/// Skips the test with the reason where the browser is not installed, or fails it under CI,
/// where every browser must be.
#define SPIKE_REQUIRE_BROWSER(browser)                                         \
  do {                                                                         \
    if (const auto why_not = ::text_export_spike::testing::missing(browser)) { \
      if (::text_export_spike::testing::in_ci()) {                             \
        FAIL() << (browser).name << " is required under CI: " << *why_not;     \
      }                                                                        \
      GTEST_SKIP() << *why_not;                                                \
    }                                                                          \
  } while (false)

namespace text_export_spike::testing {

/// A browser in a test's description: its name.
inline void PrintTo(const BrowserCase& browser, std::ostream* out) {
  *out << browser.name;
}

/// The browser's reader with `options`, or nothing with a failure recorded.
inline std::unique_ptr<BrowserReader> start(const BrowserCase& browser,
                                            const BrowserOptions& options) {
  MadeBrowser made = browser.make(options);
  if (const auto* failure = std::get_if<ReaderFailure>(&made)) {
    ADD_FAILURE() << failure->message;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<BrowserReader>>(made));
}

/// Every reading, or none with a failure recorded.
inline std::vector<DocumentReading> read_all(Reader& reader, std::span<const Document> documents) {
  ReadResult result = reader.read(documents);
  if (const auto* failure = std::get_if<ReaderFailure>(&result)) {
    ADD_FAILURE() << failure->message;
    return {};
  }
  return std::get<std::vector<DocumentReading>>(std::move(result));
}

/// The same for documents held whole.
inline std::vector<DocumentReading> read_all(Reader& reader,
                                             const std::vector<std::string>& documents) {
  return read_all(reader, std::vector<Document>(documents.begin(), documents.end()));
}

}  // namespace text_export_spike::testing
