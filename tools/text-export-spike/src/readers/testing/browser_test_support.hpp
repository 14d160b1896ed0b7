#pragma once

// What the tests of every browser reader need: whether a missing browser is a failure (under CI)
// or a skip, the embedded font's own advances to compare positions with, and the processes a
// reader left behind.

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace text_export_spike::testing {

/// True under CI (CI=true), where a browser that is not installed fails the tests.
[[nodiscard]] bool in_ci();

/// The embedded font's advance of `text` per unit of font size, as HarfBuzz shapes it.
[[nodiscard]] double advance_per_em(std::string_view text);

/// Processes still alive (zombies are not) in the group `group` or naming `profile` in their
/// command line, one line each.
[[nodiscard]] std::vector<std::string> live_processes(pid_t group,
                                                      const std::filesystem::path& profile);

}  // namespace text_export_spike::testing
