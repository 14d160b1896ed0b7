#pragma once

// A browser reader's life, whatever the browser: the program started with a fresh profile,
// connected to within the start time limit, its pages read in batches, and on any failure, or
// when the reader goes away, the browser and everything it started killed and reaped and the
// profile removed. A browser names only how it is started and spoken to.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <text_export_spike/browser_reader.hpp>
#include <text_export_spike/readers/child_process.hpp>

#include "transport.hpp"

namespace text_export_spike::browser {

/// A browser ready for pages.
struct Connection {
  std::unique_ptr<Transport> transport;
  std::string version;
};

class Launcher {
 public:
  Launcher() = default;
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;
  virtual ~Launcher() = default;

  /// The browser's name in messages and in the reader's identity ("chromium").
  [[nodiscard]] virtual std::string_view name() const = 0;
  /// The Debian package that installs it.
  [[nodiscard]] virtual std::string_view package() const = 0;
  /// What it does differently from the built-in reader, for the reader's identity.
  [[nodiscard]] virtual std::span<const std::string_view> differences() const = 0;

  /// Fills the fresh profile before the browser starts; the message says why it could not.
  [[nodiscard]] virtual std::optional<std::string> prepare_profile(
      const std::filesystem::path& profile) const;
  /// The browser's command line, the descriptors it talks on, the variables set for it (on top
  /// of the home, XDG and temporary directories that every browser gets inside its profile).
  [[nodiscard]] virtual std::vector<std::string> arguments(
      const BrowserOptions& options, const std::filesystem::path& profile) const = 0;
  [[nodiscard]] virtual std::vector<readers::ChildChannel> channels() const = 0;
  /// Whether the browser runs in a network of its own (see `ChildProcess::start`): for one
  /// that is spoken to over a port rather than a pipe.
  [[nodiscard]] virtual bool private_network() const;
  [[nodiscard]] virtual std::vector<std::string> environment(
      const std::filesystem::path& profile) const;

  /// Speaks to the started browser until it is ready for pages, or says why it is not; a
  /// message about a command that ran out of time names `limit`.
  [[nodiscard]] virtual std::variant<Connection, std::string> connect(
      readers::ChildProcess& child, std::chrono::milliseconds limit,
      readers::Clock::time_point deadline) const = 0;
};

/// Starts the browser that `launcher` describes. Fails, with a message that names its Debian
/// package, when the program is not installed, or with the reason when it does not start or
/// answer within `options.start_time_limit`.
[[nodiscard]] std::variant<std::unique_ptr<BrowserReader>, ReaderFailure> launch(
    const Launcher& launcher, const BrowserOptions& options);

}  // namespace text_export_spike::browser
