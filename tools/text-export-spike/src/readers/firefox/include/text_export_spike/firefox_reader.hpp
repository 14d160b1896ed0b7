#pragma once

// A real browser as a reader: Debian's firefox-esr, headless, driven through WebDriver BiDi on
// a loopback port it picks at start, with a temporary profile and no other network. One browser
// serves every batch the reader is given; documents that share a style (and so the embedded
// font) are read many to a page, the font loaded once per page.

#include <sys/types.h>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <variant>

#include <text_export_spike/reader.hpp>

namespace text_export_spike {

struct FirefoxOptions {
  std::filesystem::path executable = "/usr/bin/firefox-esr";
  /// How long the browser may take to start, and to read one page's worth of documents.
  std::chrono::milliseconds start_time_limit{60'000};
  std::chrono::milliseconds batch_time_limit{60'000};
  /// Documents laid out in one page at a time.
  std::size_t documents_per_page = 200;
  /// Loads every document as a page of its own, as a browser opens an exported file: the
  /// reference the batched way is checked against, and far slower.
  bool one_page_per_document = false;
};

/// The Firefox reader. Besides the contract it tells which process and profile it uses, so that
/// a caller can watch them.
class FirefoxReader : public Reader {
 public:
  [[nodiscard]] virtual pid_t browser_process() const = 0;
  [[nodiscard]] virtual std::filesystem::path profile_directory() const = 0;
};

/// Starts the browser. Fails, with a message that names the Debian package "firefox-esr", when
/// the browser is not installed, or with the reason when it does not start or answer.
[[nodiscard]] std::variant<std::unique_ptr<FirefoxReader>, ReaderFailure> make_firefox_reader(
    const FirefoxOptions& options = {});

}  // namespace text_export_spike
