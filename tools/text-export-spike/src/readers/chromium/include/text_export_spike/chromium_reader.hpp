#pragma once

// A real browser as a reader: Debian's chromium, headless, driven over its remote-debugging
// pipe (no port is opened), with a temporary profile and no network. One browser serves every
// batch the reader is given; documents that share a style (and so the embedded font) are read
// many to a page, the font loaded once per page.

#include <sys/types.h>
#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include <text_export_spike/reader.hpp>

namespace text_export_spike {

struct ChromiumOptions {
  /// The browser program itself: Debian's /usr/bin/chromium is a shell launcher that reads
  /// settings from /etc/chromium.d, so the reader starts the program behind it.
  std::filesystem::path executable = "/usr/lib/chromium/chromium";
  /// How long the browser may take to start, and to read one page's worth of documents.
  std::chrono::milliseconds start_time_limit{30'000};
  std::chrono::milliseconds batch_time_limit{60'000};
  /// Documents laid out in one page at a time.
  std::size_t documents_per_page = 200;
  /// Loads every document as a page of its own, as a browser opens an exported file: the
  /// reference the batched way is checked against, and far slower.
  bool one_page_per_document = false;
};

/// The Chromium reader. Besides the contract it tells which process and profile it uses, so
/// that a caller can watch them.
class ChromiumReader : public Reader {
 public:
  [[nodiscard]] virtual pid_t browser_process() const = 0;
  [[nodiscard]] virtual std::filesystem::path profile_directory() const = 0;
};

/// Starts the browser. Fails, with a message that names the Debian package "chromium", when the
/// browser is not installed, or with the reason when it does not start or answer.
[[nodiscard]] std::variant<std::unique_ptr<ChromiumReader>, ReaderFailure> make_chromium_reader(
    const ChromiumOptions& options = {});

/// What the browser does differently from the built-in reader, each measured by the reader's
/// tests; ready to show beside its results.
inline constexpr std::array<std::string_view, 3> CHROMIUM_DIFFERENCES = {
    "positions are quantized to 1/64 px",
    "textLength spreads the difference over the gaps between clusters (a ligature or a base "
    "with its combining marks is one cluster), not between characters",
    "characters missing from the embedded font are drawn from another font, with its advances",
};

/// The probe text the reader lays out to tell whether the embedded font was used, and its
/// advance in the embedded font per unit of font size (shaped with HarfBuzz, no hinting).
inline constexpr std::string_view FONT_PROBE = "Hamburgefonstiv";
[[nodiscard]] double font_probe_advance_per_em();

}  // namespace text_export_spike
