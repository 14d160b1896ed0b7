#pragma once

// What the tests and benchmarks of every browser reader need: each browser as a case of one
// table, whether a missing browser is a failure (under CI) or a skip, the embedded font's own
// advances to compare positions with, documents like the tool's, and the processes a reader left
// behind.

#include <sys/types.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <text_export_spike/browser_reader.hpp>

namespace text_export_spike::testing {

using MadeBrowser = std::variant<std::unique_ptr<BrowserReader>, ReaderFailure>;

/// One browser the readers drive.
struct BrowserCase {
  std::string name;     // as the reader names itself
  std::string package;  // the Debian package that installs it
  /// Its reader's default options (the program's path among them).
  BrowserOptions defaults;
  /// The grid its layout puts every glyph on, in px: its entry's in the list of readers.
  double position_unit;
  std::function<MadeBrowser(const BrowserOptions&)> make;
};

/// Chromium, Firefox and WebKit.
[[nodiscard]] std::vector<BrowserCase> browsers();

/// The one of `browsers()` named `name`; a name that is none of them is a fault of the caller.
[[nodiscard]] BrowserCase browser_named(std::string_view name);

/// For a test's name: the browser's name.
[[nodiscard]] std::string case_name(const BrowserCase& browser);

/// Why `browser` cannot run here (its program is missing, with the package to install); nothing
/// when it can.
[[nodiscard]] std::optional<std::string> missing(const BrowserCase& browser);

/// True under CI (CI=true), where a browser that is not installed fails the tests.
[[nodiscard]] bool in_ci();

/// The embedded font's advance of `text` per unit of font size, as HarfBuzz shapes it.
[[nodiscard]] double advance_per_em(std::string_view text);

/// A one-text document as the tool writes it: font size 10, the element at x = 10, y = 20, with
/// `length_attributes` (textLength, lengthAdjust) on the element.
[[nodiscard]] std::string text_document(std::string_view text, std::string_view length_attributes);

/// Processes still alive (zombies are not) in the group `group` or naming `profile` in their
/// command line, one line each.
[[nodiscard]] std::vector<std::string> live_processes(pid_t group,
                                                      const std::filesystem::path& profile);

}  // namespace text_export_spike::testing
