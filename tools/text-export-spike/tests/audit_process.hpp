#pragma once

// The built text-export-audit started as a child process of the test, as a user's shell would,
// so that a test can signal it and give it an environment of its own.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace audit_process {

/// How a started program ended: its exit status, or the signal that killed it.
struct End {
  std::optional<int> status;
  std::optional<int> signal;
  /// The largest resident set the program had, in kilobytes, as the system counted it.
  long peak_kilobytes = 0;
};

/// The program started with `arguments` and standard input, output and error on the given
/// files; `environment` ("NAME=value") is set on top of the test's own, `unset` names variables
/// taken away. Killed and reaped when it goes out of scope.
class AuditProcess {
 public:
  AuditProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& input, const std::filesystem::path& output,
               const std::filesystem::path& error, const std::vector<std::string>& environment,
               const std::vector<std::string>& unset = {});
  AuditProcess(const AuditProcess&) = delete;
  AuditProcess& operator=(const AuditProcess&) = delete;
  ~AuditProcess();

  [[nodiscard]] pid_t pid() const { return pid_; }
  void signal(int number) const;
  /// Waits for the end, at most `limit`; nothing when it has not ended by then.
  [[nodiscard]] std::optional<End> wait(std::chrono::seconds limit);

 private:
  pid_t pid_ = -1;
};

/// Whether `path` is a directory with nothing in it.
[[nodiscard]] bool empty_directory(const std::filesystem::path& path);
/// Every file and directory below `path`, for a failure's message.
[[nodiscard]] std::string listing(const std::filesystem::path& path);
/// The command lines (words joined by spaces) of the processes whose command line mentions
/// `text`.
[[nodiscard]] std::vector<std::string> processes_mentioning(const std::string& text);

}  // namespace audit_process
