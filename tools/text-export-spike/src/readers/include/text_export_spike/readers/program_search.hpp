#pragma once

// Where a program a reader runs is found when the user names none: fixed paths first, then names
// on PATH.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text_export_spike::readers {

/// Where a program is looked for: each fixed path in order,
/// then each name in each folder of PATH in order. Both empty: the reader runs no program.
struct ProgramSearch {
  std::vector<std::filesystem::path> fixed;
  std::vector<std::string> on_path;

  [[nodiscard]] bool empty() const { return fixed.empty() && on_path.empty(); }
};

/// The first program of `search` that exists and may be run, with `path_variable` as the value
/// of PATH (folders separated by ':'); nothing when none is found. Only absolute folders are
/// searched: an empty or relative one would run whatever the current directory holds.
[[nodiscard]] std::optional<std::filesystem::path> find_program(const ProgramSearch& search,
                                                                std::string_view path_variable);

}  // namespace text_export_spike::readers
