#pragma once

// WebKit as a reader: Debian's WebKitGTK, its MiniBrowser driven by WebKitWebDriver (WebDriver
// over HTTP on a loopback port, in a network of the reader's own), drawing on a private X server
// with light hinting, in a temporary profile that holds its home, XDG and temporary folders. How
// it reads, and what its time limits mean: browser_reader.hpp.
//
// Its DOM leaves kerning and the spacingAndGlyphs stretch out although it draws both, so its
// positions are to be taken from what it draws (`draw`, measured as every browser's pictures);
// `read` gives its DOM, for comparison.

#include <array>
#include <filesystem>
#include <memory>
#include <string_view>
#include <variant>

#include <text_export_spike/browser_reader.hpp>

namespace text_export_spike {

struct WebKitOptions : BrowserOptions {
  WebKitOptions() { executable = "/usr/bin/WebKitWebDriver"; }
  /// The browser the driver starts (Debian's libwebkit2gtk-4.1-0 installs it here).
  std::filesystem::path browser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
  std::filesystem::path x_server = "/usr/bin/Xvfb";
  std::filesystem::path settings_daemon = "/usr/bin/xsettingsd";
  /// Device pixels per CSS pixel of every window, fixed when the browser starts (GTK's scale is
  /// a whole number): `draw` draws at this scale only, the default scale of the ink measurement.
  int device_scale = 8;
};

using WebKitReader = BrowserReader;

// WebKit draws the embedded font's glyphs with FreeType's light hinting (the session's display
// settings ask for it), as BROWSER_INK_MODEL models them.

/// What WebKit does differently from the built-in reader, each measured by the readers' tests;
/// ready to show beside its results.
inline constexpr std::array<std::string_view, 6> WEBKIT_DIFFERENCES = {
    "positions are quantized to 1/512 px",
    "its DOM leaves kerning out, which it draws: its positions are to be measured by ink",
    "its DOM leaves the spacingAndGlyphs stretch out, which it draws",
    "textLength spreads the difference over the gaps between characters: a combining mark takes "
    "a gap of its own",
    "no kerning between a space and the next word, in its DOM or its drawing",
    "characters missing from the embedded font are drawn from another font, with its advances",
};

/// Starts the session. Fails, with a message that names the Debian package to install, when a
/// program of it is not installed, or with the reason when it does not start or answer. Every
/// program of the session is killed when the calling thread ends: make the reader in a thread that
/// outlives it.
[[nodiscard]] std::variant<std::unique_ptr<WebKitReader>, ReaderFailure> make_webkit_reader(
    const WebKitOptions& options = {});

}  // namespace text_export_spike
