#include <text_export_spike/readers/child_process.hpp>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <variant>

namespace text_export_spike::readers {
namespace {

using namespace std::chrono_literals;

// What /usr/bin/env prints on the channel that stands in for its standard output.
std::string environment_of_child(const std::vector<std::string>& settings) {
  auto started = ChildProcess::start({"/usr/bin/env"}, {{1, false}}, settings);
  if (std::holds_alternative<std::string>(started)) {
    ADD_FAILURE() << std::get<std::string>(started);
    return {};
  }
  ChildProcess& child = std::get<ChildProcess>(started);
  std::string output;
  // One deadline covers both the reads and the wait for the exit, so the two together get 30
  // seconds.
  const auto deadline = Clock::now() + 30s;
  while (child.receive(0, output, deadline) == WaitEnd::done) {
  }
  EXPECT_TRUE(child.wait_for_end(deadline));
  EXPECT_EQ(child.ended(), "exited with status 0");
  // The leading newline lets a search for "\nNAME=value\n" match the first variable printed as
  // well.
  return "\n" + output;
}

TEST(ChildProcess, SetsTheGivenVariablesOnTopOfItsOwnEnvironment) {
  ASSERT_EQ(::setenv("TEXT_EXPORT_KEPT", "kept", 1), 0);
  ASSERT_EQ(::setenv("TEXT_EXPORT_REPLACED", "old", 1), 0);
  const std::string output =
      environment_of_child({"TEXT_EXPORT_REPLACED=new", "TEXT_EXPORT_ADDED=a=b"});
  EXPECT_NE(output.find("\nTEXT_EXPORT_KEPT=kept\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\nTEXT_EXPORT_REPLACED=new\n"), std::string::npos) << output;
  // Catches an environment that holds both the old and the new entry.
  EXPECT_EQ(output.find("TEXT_EXPORT_REPLACED=old"), std::string::npos) << output;
  EXPECT_NE(output.find("\nTEXT_EXPORT_ADDED=a=b\n"), std::string::npos) << output;
}

TEST(ChildProcess, KeepsItsOwnEnvironmentWhenGivenNone) {
  ASSERT_EQ(::setenv("TEXT_EXPORT_KEPT", "kept", 1), 0);
  const std::string output = environment_of_child({});
  EXPECT_NE(output.find("\nTEXT_EXPORT_KEPT=kept\n"), std::string::npos) << output;
}

// What the child wrote on its only channel until it closed it.
std::string output_of(ChildProcess& child) {
  std::string output;
  const auto deadline = Clock::now() + 30s;
  while (child.receive(0, output, deadline) == WaitEnd::done) {
  }
  return output;
}

// A program that blocks the signals it waits for itself starts browsers that take them.
TEST(ChildProcess, StartsTheChildWithNoSignalBlocked) {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  sigset_t before;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  // grep rather than a shell, which clears its mask itself.
  auto started = ChildProcess::start({"/bin/grep", "SigBlk", "/proc/self/status"}, {{1, false}});
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_TRUE(std::holds_alternative<ChildProcess>(started)) << std::get<std::string>(started);
  ChildProcess& child = std::get<ChildProcess>(started);
  EXPECT_EQ(output_of(child), "SigBlk:\t0000000000000000\n");
}

// Every child and what it started are gone, whichever thread started them; the owner's own stop
// later finds nothing left to do. As in the audit, this process adopts what its children leave
// (a subreaper), so that the orphaned helper is its own to reap, not init's at init's pace.
TEST(StopEveryChild, KillsEveryChildsGroupAndReapsIt) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << std::strerror(errno);
  std::vector<ChildProcess> children;
  std::vector<std::string> helpers;
  std::thread other([&] {
    auto started =
        ChildProcess::start({"/bin/sh", "-c", "sleep 300 & echo $! >&3; wait"}, {{3, false}});
    ASSERT_TRUE(std::holds_alternative<ChildProcess>(started));
    children.push_back(std::move(std::get<ChildProcess>(started)));
    std::string line;
    const auto deadline = Clock::now() + 30s;
    while (line.find('\n') == std::string::npos &&
           children.back().receive(0, line, deadline) == WaitEnd::done) {
    }
    helpers.push_back(line);
    stop_every_child();
  });
  other.join();
  ASSERT_EQ(children.size(), 1u);
  ASSERT_EQ(helpers.size(), 1u);
  const pid_t helper = static_cast<pid_t>(std::stol(helpers.front()));
  EXPECT_NE(::kill(helper, 0), 0) << "the child's helper " << helper << " still runs";
  EXPECT_NE(::kill(-children.front().pid(), 0), 0);
  EXPECT_TRUE(children.front().wait_for_end(Clock::now() + 5s));
  children.front().stop();
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Once a stopping program refuses new children, a reader's thread that goes on meanwhile starts
// nothing that would outlive the program. In a process of its own, as the refusal is for good.
TEST(StopEveryChild, NothingStartsOnceChildrenAreRefused) {
  EXPECT_EXIT(
      {
        refuse_new_children();
        auto started = ChildProcess::start({"/bin/sleep", "300"}, {});
        const bool refused =
            std::holds_alternative<std::string>(started) &&
            std::get<std::string>(started) == "cannot start /bin/sleep: the program is stopping";
        std::_Exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A child in a network of its own listens on its loopback: the socket made in that network
// reaches it, one made in this process's network does not.
TEST(ChildProcess, RunsInANetworkOfItsOwnThatOnlyItsSocketReaches) {
  auto started = ChildProcess::start({"/usr/bin/python3", "-c",
                                      "import socket\n"
                                      "s = socket.socket()\n"
                                      "s.bind(('127.0.0.1', 0))\n"
                                      "s.listen()\n"
                                      "print(s.getsockname()[1], flush=True)\n"
                                      "c, _ = s.accept()\n"
                                      "c.sendall(b'inside')\n"},
                                     {{1, false}}, {}, true);
  ASSERT_TRUE(std::holds_alternative<ChildProcess>(started)) << std::get<std::string>(started);
  ChildProcess& child = std::get<ChildProcess>(started);
  if (!child.network_is_private()) {
    GTEST_SKIP() << "this system permits no network namespace of a process's own";
  }
  const int inside = child.take_network_socket();
  ASSERT_GE(inside, 0);
  EXPECT_EQ(child.take_network_socket(), -1);
  std::string line;
  const auto deadline = Clock::now() + 30s;
  while (line.find('\n') == std::string::npos &&
         child.receive(0, line, deadline) == WaitEnd::done) {
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(line)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  const int outside = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(outside, 0);
  EXPECT_NE(::connect(outside, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << "the child's port is reachable from the machine's network";
  ::close(outside);

  ASSERT_EQ(::connect(inside, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  char answer[16] = {};
  EXPECT_EQ(::recv(inside, answer, sizeof answer, MSG_WAITALL), 6);
  EXPECT_EQ(std::string(answer), "inside");
  ::close(inside);
  EXPECT_TRUE(child.wait_for_end(Clock::now() + 30s));
}

}  // namespace
}  // namespace text_export_spike::readers
