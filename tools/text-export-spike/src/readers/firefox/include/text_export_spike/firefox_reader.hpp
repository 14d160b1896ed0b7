#pragma once

// A real browser as a reader: Debian's firefox-esr, headless, driven through WebDriver BiDi on
// a loopback port it picks at start, with a temporary profile and no other network. How it
// reads, and what its time limits mean: browser_reader.hpp.

#include <array>
#include <memory>
#include <string_view>
#include <variant>

#include <text_export_spike/browser_reader.hpp>

namespace text_export_spike {

struct FirefoxOptions : BrowserOptions {
  FirefoxOptions() { executable = "/usr/bin/firefox-esr"; }
};

using FirefoxReader = BrowserReader;

/// What the browser does differently from the built-in reader, each measured by the readers'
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
/// the browser is not installed, or with the reason when it does not start or answer. The
/// browser is killed when the calling thread ends: make the reader in a thread that outlives it.
[[nodiscard]] std::variant<std::unique_ptr<FirefoxReader>, ReaderFailure> make_firefox_reader(
    const FirefoxOptions& options = {});

}  // namespace text_export_spike
