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

/// How the browser draws the embedded font's glyphs, as the ink measurement models them:
/// FreeType's light hinting up to 256 pixels an em, larger glyphs unhinted (drawn as paths).
/// Measured on the recorded scene's rows at 8 device pixels a point: with this model every
/// glyph scores above 0.99 and its baseline lands within 0.02 pt of the document's; without
/// hinting, the baselines of glyphs at up to 16 pt are found up to 0.11 pt off.
inline constexpr ink_measure::InkOptions CHROMIUM_INK_MODEL{ink_measure::Hinting::Light, 256.0,
                                                            ink_measure::InkOptions{}.least_score,
                                                            ink_measure::InkOptions{}.search_ems};

/// What the browser does differently from the built-in reader, each measured by the readers'
/// tests; ready to show beside its results.
inline constexpr std::array<std::string_view, 3> CHROMIUM_DIFFERENCES = {
    "positions are quantized to 1/64 px",
    "textLength spreads the difference over the gaps between clusters (a ligature or a base "
    "with its combining marks is one cluster), not between characters",
    "characters missing from the embedded font are drawn from another font, with its advances",
};

}  // namespace text_export_spike
