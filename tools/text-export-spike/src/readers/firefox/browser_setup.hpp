#pragma once

// What the browser is started with and what it says when it is ready.

#include <cstdint>
#include <optional>
#include <string_view>

namespace text_export_spike::firefox {

/// The profile's user.js: every service that would reach the network by itself is off (updates,
/// telemetry, safe browsing, captive portal and connectivity checks, remote settings, studies,
/// prefetching, DNS over HTTPS), and pages print nothing to the browser's standard error.
[[nodiscard]] std::string_view profile_preferences();

/// The port of the line "WebDriver BiDi listening on ws://127.0.0.1:PORT" in what the browser
/// wrote to its standard error so far; nothing until the whole line has come.
[[nodiscard]] std::optional<std::uint16_t> listening_port(std::string_view standard_error);

}  // namespace text_export_spike::firefox
