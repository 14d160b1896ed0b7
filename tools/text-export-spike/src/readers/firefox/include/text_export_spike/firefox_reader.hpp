#pragma once

// A real browser as a reader: Debian's firefox-esr, headless, driven through WebDriver BiDi on
// a loopback port it picks at start, with a temporary profile and no other network. One browser
// serves every batch the reader is given; documents that share a style (and so the embedded
// font) are read many to a page, the font loaded once per page.

#include <sys/types.h>
#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>
#include <variant>

#include <text_export_spike/reader.hpp>

namespace text_export_spike {

struct FirefoxOptions {
  std::filesystem::path executable = "/usr/bin/firefox-esr";
  /// How long the browser may take to start (it takes tens of seconds on a loaded machine), and
  /// to read one page's worth of documents.
  std::chrono::milliseconds start_time_limit{120'000};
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

/// What the browser does differently from the built-in reader, each measured by the reader's
/// tests; ready to show beside its results.
inline constexpr std::array<std::string_view, 5> FIREFOX_DIFFERENCES = {
    "positions are quantized to 1/60 px",
    "textLength spreads the difference over the gaps between characters, not clusters: a "
    "combining mark and each character of a ligature take a gap of their own",
    "the characters of a ligature all start where the ligature starts",
    "no kerning between a space and the next word",
    "characters missing from the embedded font are drawn from another font, with its advances",
};

/// Starts the browser. Fails, with a message that names the Debian package "firefox-esr", when
/// the browser is not installed, or with the reason when it does not start or answer.
[[nodiscard]] std::variant<std::unique_ptr<FirefoxReader>, ReaderFailure> make_firefox_reader(
    const FirefoxOptions& options = {});

}  // namespace text_export_spike
