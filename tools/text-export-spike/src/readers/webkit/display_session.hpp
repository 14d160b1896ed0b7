#pragma once

// How WebKit is started: WebKitGTK draws only on a display, so the reader's one child is a short
// fixed script that starts a private X server (Xvfb, on a display it picks itself, reachable only
// through its abstract socket in the reader's own network: no TCP, no socket file), the settings
// daemon that tells GTK how to hint and smooth glyphs, and then becomes the WebDriver service,
// which starts the browser. Every program of the script dies with the script's process: the
// helpers by their parent-death signal, the browser when its display goes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text_export_spike::webkit {

/// The programs of one session, each a path (never looked up in PATH).
struct SessionPrograms {
  std::filesystem::path driver;
  std::filesystem::path browser;
  std::filesystem::path x_server;
  std::filesystem::path settings_daemon;
};

/// The settings daemon's file: light hinting (under a bare X server GTK hints "medium", and WebKit
/// then rounds every advance to a device pixel) and greyscale antialiasing, as a desktop without
/// subpixel colour gives them.
[[nodiscard]] std::string_view display_settings();

/// The script's command line: the script, then its arguments (the profile, which holds the
/// settings file and the display's fifo, the driver, the X server, the settings daemon, the
/// driver's port), none of which the script ever reads as code. The browser is the driver's to
/// start, named in the session it is asked for. The screen is made large enough for the largest
/// page a browser reader shows at `device_scale`.
[[nodiscard]] std::vector<std::string> session_arguments(const SessionPrograms& programs,
                                                         const std::filesystem::path& profile,
                                                         std::uint16_t port, int device_scale);

/// The environment the session runs in, on top of the reader's private places: the device scale
/// of every window (GTK's, a whole number), X11 for GTK, and no session bus or accessibility bus
/// to look for, which would start daemons of their own that outlive the reader.
[[nodiscard]] std::vector<std::string> session_environment(const std::filesystem::path& profile,
                                                           int device_scale);

/// The descriptor, in the session, on which the script says that the display is up.
inline constexpr int READY_FD = 3;

/// What the script says when the display is up: "DISPLAY PORT" on a line.
struct SessionReady {
  unsigned display = 0;
  std::uint16_t port = 0;
};

/// The script's line in what it wrote so far; nothing until a whole, well-formed line has come.
[[nodiscard]] std::optional<SessionReady> session_ready(std::string_view output);

/// A loopback TCP port that is free now: the driver is told it, and it is free in a network of
/// the reader's own as well. Nothing when none could be had.
[[nodiscard]] std::optional<std::uint16_t> free_loopback_port();

}  // namespace text_export_spike::webkit
