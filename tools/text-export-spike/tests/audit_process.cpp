/*
 * Starts a child program with its own environment and standard streams, waits for it under a time
 * limit, and inspects directories and /proc. The constructor spawns the child and keeps its id in
 * pid_, which the other methods share; a positive value means a child not yet reaped. wait() reaps
 * it, returns an End and sets pid_ to -1, which leaves the destructor nothing to kill. The free
 * functions keep no state.
 */
#include "audit_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace audit_process {

AuditProcess::AuditProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& input, const std::filesystem::path& output,
                           const std::filesystem::path& error,
                           const std::vector<std::string>& environment,
                           const std::vector<std::string>& unset) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    // An entry without '=' yields npos, so the whole entry counts as the name.
    const std::string name = variable.substr(0, variable.find('='));
    bool dropped = false;
    for (const std::string& gone : unset) {
      dropped = dropped || gone == name;
    }
    for (const std::string& setting : environment) {
      // An inherited variable that is set anew is dropped first, or the child would get the name
      // twice: with A=1 inherited and "A=2" given, only A=2 is passed.
      dropped = dropped || setting.substr(0, setting.find('=')) == name;
    }
    if (!dropped) {
      variables.push_back(variable);
    }
  }
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of `words`, which must therefore not change before the
  // spawn; the null pointer marks the end of the list.
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : variables) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // O_NONBLOCK is left off: a FIFO as input blocks the program until a writer comes, as it
  // would in a shell.
  posix_spawn_file_actions_addopen(&files, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int failed =
      ::posix_spawn(&pid_, program.c_str(), &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  // posix_spawn returns the error number itself rather than -1.
  if (failed != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + program);
  }
}

AuditProcess::~AuditProcess() {
  // SIGKILL cannot be caught or ignored, so the blocking waitpid ends, and it leaves no zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void AuditProcess::signal(int number) const {
  ::kill(pid_, number);
}

std::optional<End> AuditProcess::wait(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    struct rusage usage {};
    // wait4 also gives the resource usage of this one child. With WNOHANG it returns 0 while the
    // child still runs, and the loop polls again.
    const pid_t waited = ::wait4(pid_, &status, WNOHANG, &usage);
    if (waited == pid_) {
      // Once reaped, the id may be given to another process, which the destructor must not kill.
      pid_ = -1;
      End end;
      end.peak_kilobytes = usage.ru_maxrss;
      if (WIFEXITED(status)) {
        end.status = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
      }
      return end;
    }
    // Checked after the poll, so a limit of zero still looks once.
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

bool empty_directory(const std::filesystem::path& path) {
  // The order matters: is_empty throws for a path that does not exist.
  return std::filesystem::is_directory(path) && std::filesystem::is_empty(path);
}

std::string listing(const std::filesystem::path& path) {
  std::string text;
  std::error_code error;
  // A path that cannot be opened gives an end iterator, hence an empty text.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
    text += entry.path().string() + "\n";
  }
  return text;
}

std::vector<std::string> processes_mentioning(const std::string& text) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only the entries of /proc named by digits alone are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    // Read with the system's calls: a process that ends while its command line is read fails
    // the read (ESRCH), which a stream turns into an exception; it mentions nothing any more.
    const int fd = ::open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    std::string command;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
      command.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // The kernel separates the words with NUL bytes; as spaces, a `text` that spans two words can
    // match too.
    std::replace(command.begin(), command.end(), '\0', ' ');
    if (command.find(text) != std::string::npos) {
      found.push_back(command);
    }
  }
  return found;
}

}  // namespace audit_process
