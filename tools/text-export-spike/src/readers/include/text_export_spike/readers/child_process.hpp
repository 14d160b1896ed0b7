#pragma once

// What a reader that drives another program needs: a child started from an explicit argv (never
// through a shell) in a process group of its own, talking over socket pairs on descriptors of its
// choosing, with every wait bounded by a deadline, and a private temporary directory. Whatever
// happens, the owner's destructor kills the whole group, reaps the child and removes the
// directory.

#include <sys/types.h>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace text_export_spike::readers {

using Clock = std::chrono::steady_clock;

/// A directory made fresh under the system's temporary directory and removed, with everything
/// in it, when its owner goes away.
class TemporaryDirectory {
 public:
  /// A new, empty directory whose name starts with `prefix`; the message says why not.
  [[nodiscard]] static std::variant<TemporaryDirectory, std::string> create(
      std::string_view prefix);

  TemporaryDirectory(TemporaryDirectory&& other) noexcept;
  TemporaryDirectory& operator=(TemporaryDirectory&& other) noexcept;
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  /// Removes the directory now; later calls do nothing.
  void remove();

 private:
  explicit TemporaryDirectory(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

/// One descriptor the child inherits: `child_fd` is its number in the child, and the child
/// either reads from it (`child_reads`) or writes to it.
struct ChildChannel {
  int child_fd;
  bool child_reads;
};

/// How a wait on the child ended.
enum class WaitEnd { done, closed, timed_out, failed };

/// A running child process. Its standard input, output and error are /dev/null; the channels are
/// the only way to talk to it. Movable, not copyable.
class ChildProcess {
 public:
  /// Starts argv[0] (a path, not looked up in PATH) with exactly these arguments and channels,
  /// in this process's environment with the variables of `environment` ("NAME=value") set on
  /// top. The message says why it could not start (for example, the program does not exist).
  /// The child is killed when the calling thread ends (so that it never outlives a crashed
  /// program): start it from a thread that lives at least as long as the child is needed.
  /// With `private_network`, the child runs in a network of its own that holds only its
  /// loopback interface, which no other process on the machine can reach, where the system
  /// permits one (see `network_is_private`); `take_network_socket` gives a TCP socket made in
  /// that network, through which this process can connect to a port the child listens on.
  [[nodiscard]] static std::variant<ChildProcess, std::string> start(
      const std::vector<std::string>& argv, const std::vector<ChildChannel>& channels,
      const std::vector<std::string>& environment = {}, bool private_network = false);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  /// Writes all of `data` to channel `channel` (an index into the channels given to `start`).
  [[nodiscard]] WaitEnd send(std::size_t channel, std::string_view data,
                             Clock::time_point deadline);
  /// Appends what the child has written on channel `channel`, at least one byte unless the wait
  /// ends otherwise.
  [[nodiscard]] WaitEnd receive(std::size_t channel, std::string& into, Clock::time_point deadline);

  /// Kills the whole process group and reaps the child; later calls do nothing.
  void stop();
  /// Waits for the child to end by itself; false when the deadline passed first.
  [[nodiscard]] bool wait_for_end(Clock::time_point deadline);
  /// How the child ended ("exited with status 1", "killed by signal 9"), if it has ended; reaps
  /// it when it has.
  [[nodiscard]] std::optional<std::string> ended();

  [[nodiscard]] pid_t pid() const { return pid_; }
  /// Whether the child runs in a network of its own (asked for, and permitted).
  [[nodiscard]] bool network_is_private() const { return network_private_; }
  /// The unconnected TCP socket made in the child's network, which the caller then owns; -1
  /// when none was asked for, none could be made, or it was taken before.
  [[nodiscard]] int take_network_socket();

 private:
  ChildProcess(pid_t pid, std::vector<int> fds) : pid_(pid), fds_(std::move(fds)) {}
  void close_channels();

  pid_t pid_ = -1;
  std::vector<int> fds_;
  std::optional<std::string> end_;
  int network_socket_ = -1;
  bool network_private_ = false;
};

/// Kills the process group of every child of this process, with everything in it, and reaps
/// the children: what a program told to stop does with the programs its readers started, from
/// whichever thread took the signal. Waits a bounded time for each group to be gone.
void stop_every_child();

/// From now on, `ChildProcess::start` starts nothing and says that the program is stopping.
/// Returns once no start is between its fork and the child's own group, so that a
/// `stop_every_child` after it finds every child there will ever be.
void refuse_new_children();

}  // namespace text_export_spike::readers
