#include <text_export_spike/readers/child_process.hpp>

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

namespace text_export_spike::readers {
namespace {

std::string errno_text(std::string_view what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

std::string end_text(int status) {
  if (WIFEXITED(status)) {
    return "exited with status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return "ended";
}

// Milliseconds left until `deadline`, rounded up so that a wait never ends just before it.
int milliseconds_until(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) {
    return 0;
  }
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

// Waits until `fd` is ready for `events`; false when the deadline passed first.
std::variant<bool, int> ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    const int waited = ::poll(&entry, 1, milliseconds_until(deadline));
    if (waited > 0) {
      return true;
    }
    if (waited < 0 && errno != EINTR) {
      return errno;
    }
    if (waited == 0 && Clock::now() >= deadline) {
      return false;
    }
  }
}

void close_quietly(int fd) {
  if (fd >= 0) {
    ::close(fd);
  }
}

// What the child needs to enter a network of its own, made before the fork.
struct NetworkPlan {
  std::string uid_map;
  std::string gid_map;
};

// Async-signal-safe, as everything the child calls.
bool write_whole(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// A network namespace of the child's own, holding only its loopback interface, up. A process
// with the right to (root, as a rule) makes one directly; any other makes a user namespace with
// it, in which it maps only itself.
bool enter_private_network(const NetworkPlan& plan) {
  if (::unshare(CLONE_NEWNET) != 0 && (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0 ||
                                       !write_whole("/proc/self/setgroups", "deny") ||
                                       !write_whole("/proc/self/uid_map", plan.uid_map) ||
                                       !write_whole("/proc/self/gid_map", plan.gid_map))) {
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  ifreq request{};
  std::memcpy(request.ifr_name, "lo", 3);
  bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  ::close(fd);
  return up;
}

// Hands the parent a TCP socket made in the child's network: one byte that says whether that
// network is the child's own ('P') or the machine's ('S'), with the socket when there is one.
void send_network_socket(int report, bool private_network) {
  const int made = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  char kind = private_network ? 'P' : 'S';
  iovec part{&kind, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (made >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &made, sizeof made);
  }
  (void)::sendmsg(report, &message, MSG_NOSIGNAL);
  if (made >= 0) {
    ::close(made);
  }
}

// What `send_network_socket` sent: whether the network is the child's own, and the socket.
std::pair<bool, int> receive_network_socket(int report) {
  char kind = 0;
  iovec part{&kind, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got = 0;
  do {
    got = ::recvmsg(report, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  int fd = -1;
  if (got == 1) {
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
        std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
      }
    }
  }
  return {got == 1 && kind == 'P', fd};
}

// Only async-signal-safe calls from here on: the parent may have other threads. Writes errno to
// `report` when the program cannot be started.
[[noreturn]] void become_child(const std::vector<char*>& argv, char* const* environment,
                               const std::vector<int>& child_ends,
                               const std::vector<ChildChannel>& channels, int report,
                               const NetworkPlan* network) {
  // Dies with the parent, so that nothing outlives a crashed reader. Linux sends this signal
  // when the thread that forked ends, not the process: see `start`.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::setpgid(0, 0);
  // The mask survives exec: a program that blocks the signals it waits for must not hand that
  // on to the browser.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (network != nullptr) {
    send_network_socket(report, enter_private_network(*network));
  }
  const int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    if (null_fd > 2) {
      ::close(null_fd);
    }
  }
  // First move every end above the wanted numbers, so that no dup2 overwrites an end still needed.
  std::size_t index = 0;
  int moved[16];
  for (; index < child_ends.size() && index < 16; ++index) {
    moved[index] = ::fcntl(child_ends[index], F_DUPFD, 64);
  }
  for (index = 0; index < child_ends.size() && index < 16; ++index) {
    if (moved[index] < 0 || ::dup2(moved[index], channels[index].child_fd) < 0) {
      const int error = errno;
      (void)!::write(report, &error, sizeof error);
      ::_exit(127);
    }
    ::close(moved[index]);
  }
  ::execve(argv[0], argv.data(), environment);
  const int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

std::variant<TemporaryDirectory, std::string> TemporaryDirectory::create(std::string_view prefix) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    base = "/tmp";
  }
  std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return errno_text("cannot create a temporary directory in " + base.string(), errno);
  }
  return TemporaryDirectory(std::filesystem::path(pattern));
}

TemporaryDirectory::TemporaryDirectory(TemporaryDirectory&& other) noexcept
    : path_(std::exchange(other.path_, {})) {}

TemporaryDirectory& TemporaryDirectory::operator=(TemporaryDirectory&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TemporaryDirectory::~TemporaryDirectory() {
  remove();
}

void TemporaryDirectory::remove() {
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
  }
}

namespace {

// Whether this process still starts children, and the lock that keeps a start (from the fork
// to the child's own group) apart from a program's last stop: a thread that forks just after that
// stop looked for children would leave a browser running once the program has gone. As
// process-wide as the children themselves.
struct ChildStarts {
  std::shared_mutex mutex;
  bool refused = false;
};

ChildStarts& child_starts() {
  static ChildStarts starts;
  return starts;
}

// This process's environment with `settings` ("NAME=value") replacing or adding variables.
std::vector<std::string> child_environment(const std::vector<std::string>& settings) {
  std::vector<std::string> result;
  const auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view name = name_of(*entry);
    bool replaced = false;
    for (const std::string& setting : settings) {
      replaced = replaced || name_of(setting) == name;
    }
    if (!replaced) {
      result.emplace_back(*entry);
    }
  }
  result.insert(result.end(), settings.begin(), settings.end());
  return result;
}

}  // namespace

std::variant<ChildProcess, std::string> ChildProcess::start(
    const std::vector<std::string>& argv, const std::vector<ChildChannel>& channels,
    const std::vector<std::string>& environment, bool private_network) {
  if (argv.empty()) {
    return std::string("no program to start");
  }
  if (channels.size() > 16) {
    return std::string("too many channels for one child");
  }
  std::vector<int> parent_ends;
  std::vector<int> child_ends;
  auto close_all = [&] {
    for (const int fd : parent_ends) {
      close_quietly(fd);
    }
    for (const int fd : child_ends) {
      close_quietly(fd);
    }
  };
  for (std::size_t i = 0; i < channels.size(); ++i) {
    // A socket pair rather than a pipe: a write to a child that has gone returns EPIPE through
    // MSG_NOSIGNAL instead of raising SIGPIPE in the whole program.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      const int error = errno;
      close_all();
      return errno_text("cannot create a channel to the child", error);
    }
    parent_ends.push_back(pair[0]);
    child_ends.push_back(pair[1]);
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
  }
  // Packets, so that the network socket's message and an exec error stay apart.
  int report[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, report) != 0) {
    const int error = errno;
    close_all();
    return errno_text("cannot create a channel to the child", error);
  }
  std::optional<NetworkPlan> network;
  if (private_network) {
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    network = NetworkPlan{uid + " " + uid + " 1\n", gid + " " + gid + " 1\n"};
  }

  std::vector<std::string> arguments = argv;
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  // Made before the fork: the child may only make async-signal-safe calls.
  std::vector<std::string> variables = child_environment(environment);
  std::vector<char*> variable_pointers;
  for (std::string& variable : variables) {
    variable_pointers.push_back(variable.data());
  }
  variable_pointers.push_back(nullptr);

  std::shared_lock starting(child_starts().mutex);
  if (child_starts().refused) {
    close_quietly(report[0]);
    close_quietly(report[1]);
    close_all();
    return std::string("cannot start " + argv[0] + ": the program is stopping");
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    become_child(pointers, variable_pointers.data(), child_ends, channels, report[1],
                 network ? &*network : nullptr);
  }
  const int fork_error = errno;
  close_quietly(report[1]);
  for (int& fd : child_ends) {
    close_quietly(fd);
    fd = -1;
  }
  if (pid < 0) {
    close_quietly(report[0]);
    close_all();
    return errno_text("cannot start " + argv[0], fork_error);
  }
  // Both sides set the group, so that it exists before the parent can signal it.
  ::setpgid(pid, pid);
  starting.unlock();

  const auto [network_private, network_socket] =
      private_network ? receive_network_socket(report[0]) : std::pair<bool, int>{false, -1};
  int exec_error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close_quietly(report[0]);
  ChildProcess child(pid, std::move(parent_ends));
  child.network_socket_ = network_socket;
  child.network_private_ = network_private;
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    child.stop();
    return errno_text("cannot start " + argv[0], exec_error);
  }
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      fds_(std::exchange(other.fds_, {})),
      end_(std::exchange(other.end_, std::nullopt)),
      network_socket_(std::exchange(other.network_socket_, -1)),
      network_private_(other.network_private_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = std::exchange(other.pid_, -1);
    fds_ = std::exchange(other.fds_, {});
    end_ = std::exchange(other.end_, std::nullopt);
    network_socket_ = std::exchange(other.network_socket_, -1);
    network_private_ = other.network_private_;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  stop();
}

void ChildProcess::close_channels() {
  for (int& fd : fds_) {
    close_quietly(fd);
    fd = -1;
  }
  close_quietly(std::exchange(network_socket_, -1));
}

int ChildProcess::take_network_socket() {
  return std::exchange(network_socket_, -1);
}

namespace {

// Waits until no process of the group `group` runs; false when the deadline passed first.
bool wait_until_gone(pid_t group, Clock::time_point deadline) {
  while (::kill(-group, 0) == 0) {
    if (Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The processes whose parent is this one, from /proc: every thread's children, including those
// of threads whose objects are out of reach.
std::vector<pid_t> children_of_this_process() {
  std::vector<pid_t> children;
  const pid_t self = ::getpid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...", where the name may hold spaces and parentheses.
    const std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) {
      continue;
    }
    std::istringstream rest(line.substr(name_end + 1));
    std::string state;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == self) {
      children.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return children;
}

}  // namespace

void refuse_new_children() {
  const std::unique_lock stopping(child_starts().mutex);
  child_starts().refused = true;
}

void stop_every_child() {
  // Rounds until none is left: a process that adopts orphans (a subreaper) gets the members of
  // a killed group as children of its own, and reaps them in the next round. Killed processes
  // go at once, but a loaded machine may take seconds to let them: the bound is generous, and
  // reached only when something will not go.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::vector<pid_t> groups;
  for (std::vector<pid_t> children = children_of_this_process();
       !children.empty() && Clock::now() < deadline; children = children_of_this_process()) {
    for (const pid_t child : children) {
      ::kill(-child, SIGKILL);
      ::kill(child, SIGKILL);
      groups.push_back(child);
    }
    for (const pid_t child : children) {
      pid_t waited = 0;
      do {
        waited = ::waitpid(child, nullptr, 0);
      } while (waited < 0 && errno == EINTR);
    }
  }
  // Members that another process adopted are gone only once it has reaped them.
  for (const pid_t group : groups) {
    (void)wait_until_gone(group, deadline);
  }
}

void ChildProcess::stop() {
  close_channels();
  if (pid_ <= 0) {
    return;
  }
  // The group outlives its leader: helpers the child started are killed even when the child
  // itself has already gone.
  ::kill(-pid_, SIGKILL);
  if (!end_) {
    int status = 0;
    pid_t waited = 0;
    do {
      waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    end_ = waited == pid_ ? end_text(status) : std::string("ended");
  }
  // A killed helper takes a moment to exit, longer on a loaded machine: the group is gone only
  // once none of it runs. Orphans are reaped by init, so the wait is bounded.
  (void)wait_until_gone(pid_, Clock::now() + std::chrono::seconds(2));
  pid_ = -1;
}

std::optional<std::string> ChildProcess::ended() {
  if (!end_ && pid_ > 0) {
    int status = 0;
    const pid_t waited = ::waitpid(pid_, &status, WNOHANG);
    if (waited == pid_) {
      end_ = end_text(status);
    } else if (waited < 0 && errno == ECHILD) {
      // Reaped elsewhere (a program told to stop reaps every child): gone all the same.
      end_ = "ended";
    }
  }
  return end_;
}

bool ChildProcess::wait_for_end(Clock::time_point deadline) {
  while (!ended()) {
    if (pid_ <= 0 || Clock::now() >= deadline) {
      return end_.has_value();
    }
    ::usleep(10'000);
  }
  return true;
}

WaitEnd ChildProcess::send(std::size_t channel, std::string_view data, Clock::time_point deadline) {
  if (channel >= fds_.size() || fds_[channel] < 0) {
    return WaitEnd::closed;
  }
  const int fd = fds_[channel];
  while (!data.empty()) {
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      data.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EPIPE || errno == ECONNRESET) {
      return WaitEnd::closed;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      return WaitEnd::failed;
    }
    const auto waited = ready(fd, POLLOUT, deadline);
    if (std::holds_alternative<int>(waited)) {
      return WaitEnd::failed;
    }
    if (!std::get<bool>(waited)) {
      return WaitEnd::timed_out;
    }
  }
  return WaitEnd::done;
}

WaitEnd ChildProcess::receive(std::size_t channel, std::string& into, Clock::time_point deadline) {
  if (channel >= fds_.size() || fds_[channel] < 0) {
    return WaitEnd::closed;
  }
  const int fd = fds_[channel];
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      return WaitEnd::done;
    }
    if (got == 0) {
      return WaitEnd::closed;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == ECONNRESET) {
      return WaitEnd::closed;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      return WaitEnd::failed;
    }
    const auto waited = ready(fd, POLLIN, deadline);
    if (std::holds_alternative<int>(waited)) {
      return WaitEnd::failed;
    }
    if (!std::get<bool>(waited)) {
      return WaitEnd::timed_out;
    }
  }
}

}  // namespace text_export_spike::readers
