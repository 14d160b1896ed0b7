#include <text_export_audit/interruption.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <text_export_spike/readers/child_process.hpp>
#include <text_export_spike/write_all.hpp>

namespace text_export_audit {
namespace {

// Asks the watcher to look at its stop token.
int wake_signal() {
  return SIGRTMIN;
}

sigset_t watched_signals() {
  sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, SIGINT);
  ::sigaddset(&set, SIGTERM);
  ::sigaddset(&set, SIGHUP);
  ::sigaddset(&set, wake_signal());
  return set;
}

std::string_view signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

// Removes `path` and everything in it, again when a reader's own clean-up removes part of it at
// the same time (one remove_all stops at the first entry that the other took away first).
void remove_tree(const std::filesystem::path& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (!std::filesystem::exists(path, error) && !error) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::variant<std::unique_ptr<Interruption>, std::string> Interruption::begin(
    std::string_view program) {
  // Blocked before anything of the run exists (its directory first), so that a signal that
  // comes as soon as the directory shows is waited for, not taken by its default action.
  const sigset_t set = watched_signals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  const auto refuse = [&set](std::string message) {
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return message;
  };
  // The crash handlers that both browsers start leave their process group and their parent
  // (a session of their own, adopted by init), out of reach of the readers' clean-up, and write
  // into the profile. As the subreaper of whatever it starts, the run adopts them instead, so
  // that they are stopped with the other children.
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    return refuse(std::string("cannot adopt the readers' helpers: ") + std::strerror(errno));
  }
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    base = "/tmp";
  }
  std::string pattern = (base / (std::string(program) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    const std::string reason = std::strerror(errno);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    return refuse("cannot create a temporary directory in " + base.string() + ": " + reason);
  }
  const char* old = std::getenv("TMPDIR");
  // Set before any other thread runs, so that no thread reads the environment meanwhile.
  ::setenv("TMPDIR", pattern.c_str(), 1);
  return std::unique_ptr<Interruption>(
      new Interruption(std::string(program), pattern, old != nullptr ? old : "", old != nullptr));
}

// The signals are blocked in every thread and taken by one watcher with sigwaitinfo, rather
// than caught by a handler: the clean-up kills and reaps processes, removes directories and
// takes a lock, none of which a handler may do. The watcher is woken to stop by a real-time
// signal sent to it alone, so that it holds no descriptor or flag that others share.
Interruption::Interruption(std::string program, std::filesystem::path directory,
                           std::string old_tmpdir, bool had_tmpdir)
    : program_(std::move(program)),
      directory_(std::move(directory)),
      old_tmpdir_(std::move(old_tmpdir)),
      had_tmpdir_(had_tmpdir) {
  // begin() has blocked the signals in this thread, which every later thread inherits.
  watcher_ = std::jthread([this](const std::stop_token& stop) { watch(stop); });
}

Interruption::~Interruption() {
  watcher_.request_stop();
  ::pthread_kill(watcher_.native_handle(), wake_signal());
  watcher_.join();
  // What the readers' own clean-up could not reach: helpers that left their browser's group.
  text_export_spike::readers::stop_every_child();
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  remove_tree(directory_);
  if (had_tmpdir_) {
    ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  const sigset_t set = watched_signals();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void Interruption::watch(const std::stop_token& stop) {
  const sigset_t set = watched_signals();
  while (!stop.stop_requested()) {
    const int signal = ::sigwaitinfo(&set, nullptr);
    if (signal > 0 && signal != wake_signal()) {
      end_run(signal);
    }
  }
}

void Interruption::end_run(int signal) {
  // Never released: no output makes a temporary file after this, and none made before is
  // missing from the list.
  pending_.mutex.lock();
  // The other threads go on for a moment and see their readers fail as the browsers go: what
  // they would print (a reader's failure, the summary) is not the run's result.
  const int message_fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd >= 0) {
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
  }
  // The programs first, so that none of them writes into a directory that is being removed;
  // the readers' threads go on until the exit, and must start no new browser meanwhile.
  text_export_spike::readers::refuse_new_children();
  text_export_spike::readers::stop_every_child();
  remove_tree(directory_);
  for (const std::string& path : pending_.paths) {
    ::unlink(path.c_str());
  }
  // A progress bar may be on the line; the message starts a clean one.
  const std::string erase = ::isatty(message_fd) != 0 ? "\r\033[K" : "";
  const std::string message =
      erase + program_ + ": interrupted by " + std::string(signal_name(signal)) + "\n";
  (void)text_export_spike::write_all(message_fd, message);
  ::_exit(128 + signal);
}

}  // namespace text_export_audit
