#pragma once

// A real browser as a reader: Debian's chromium, headless, driven over its remote-debugging
// pipe (no port is opened), with a temporary profile and no network. How it reads, and what its
// time limits mean: browser_reader.hpp.

#include <array>
#include <memory>
#include <string_view>
#include <variant>

#include <text_export_spike/browser_reader.hpp>

namespace text_export_spike {

struct ChromiumOptions : BrowserOptions {
  /// Debian's /usr/bin/chromium is a shell launcher that reads settings from /etc/chromium.d,
  /// so the reader starts the program behind it.
  ChromiumOptions() { executable = "/usr/lib/chromium/chromium"; }
};

using ChromiumReader = BrowserReader;

/// Starts the browser. Fails, with a message that names the Debian package "chromium", when the
/// browser is not installed, or with the reason when it does not start or answer. The browser
/// is killed when the calling thread ends: make the reader in a thread that outlives it.
[[nodiscard]] std::variant<std::unique_ptr<ChromiumReader>, ReaderFailure> make_chromium_reader(
    const ChromiumOptions& options = {});

/// What the browser does differently from the built-in reader, each measured by the readers'
/// tests; ready to show beside its results.
inline constexpr std::array<std::string_view, 3> CHROMIUM_DIFFERENCES = {
    "positions are quantized to 1/64 px",
    "textLength spreads the difference over the gaps between clusters (a ligature or a base "
    "with its combining marks is one cluster), not between characters",
    "characters missing from the embedded font are drawn from another font, with its advances",
};

}  // namespace text_export_spike
