#pragma once

// A run told to stop (SIGINT, SIGTERM, SIGHUP) stops its readers' programs, removes every
// temporary file and directory it made, says so on standard error and exits with status
// 128 + the signal's number. Everything the browsers make goes into one temporary directory of
// the run's own, so that it goes with them.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include <text_export_audit/output_file.hpp>

namespace text_export_audit {

class Interruption {
 public:
  /// Takes the three signals away from every thread that the caller starts later, to a watcher
  /// thread of its own; makes this process the subreaper of everything it starts, so that a
  /// helper that leaves its browser stays within reach; and makes the run's temporary directory,
  /// which it names in TMPDIR for this process and the programs it starts. Call it before any
  /// other thread starts. The message says why not. `program` begins the message.
  [[nodiscard]] static std::variant<std::unique_ptr<Interruption>, std::string> begin(
      std::string_view program);

  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;
  /// Stops the watcher and every process the run still has (the helpers a browser left behind),
  /// removes the run's directory and gives the signals back: one that came in between ends the
  /// program as it would have without the watcher.
  ~Interruption();

  /// The temporary files the outputs are being written to, removed when a signal comes.
  [[nodiscard]] PendingFiles& pending_files() { return pending_; }
  [[nodiscard]] const std::filesystem::path& temporary_directory() const { return directory_; }

 private:
  Interruption(std::string program, std::filesystem::path directory, std::string old_tmpdir,
               bool had_tmpdir);
  void watch(const std::stop_token& stop);
  [[noreturn]] void end_run(int signal);

  std::string program_;
  std::filesystem::path directory_;
  std::string old_tmpdir_;
  bool had_tmpdir_;
  PendingFiles pending_;
  std::jthread watcher_;
};

}  // namespace text_export_audit
