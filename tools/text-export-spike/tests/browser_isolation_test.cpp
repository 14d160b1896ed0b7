// Runs the built text-export-audit with both browsers as a child process and watches what the
// browsers touch: the network, the user's home, the temporary directory, and what a signal
// leaves behind.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <text_export_spike/chromium_reader.hpp>
#include <text_export_spike/firefox_reader.hpp>
#include <text_export_spike/readers/child_process.hpp>

#include "audit_process.hpp"
#include "browsers_required.hpp"

namespace {

namespace fs = std::filesystem;
using audit_process::AuditProcess;
using browsers_required::under_ci;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string text_op(const std::string& text) {
  return R"({"Text": {"rect": [[0, 0], [1, 1]], "anchor": ["Min", "Min"], "text": ")" + text +
         R"(", "font": [10, "Proportional"], "color": [0, 0, 0, 255]}})";
}

// A draw list of 3,000 labels: enough that the readers are still at work when a test acts.
void write_many_labels(const fs::path& path) {
  std::ofstream many(path);
  many << "[";
  for (int i = 0; i < 3000; ++i) {
    many << (i == 0 ? "" : ",\n") << text_op("Label number " + std::to_string(i));
  }
  many << "]";
}

// The XDG variables are taken away, so that every place a program writes to follows HOME.
const std::vector<std::string> XDG_VARIABLES{"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

class BrowserIsolation : public ::testing::Test {
 protected:
  void SetUp() override {
    // A short name: Chromium makes a Unix socket below the temporary directory, and such a
    // path may not be longer than 107 bytes.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::path(::testing::TempDir()) / ("iso-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(std::hash<std::string>()(name) % 1000));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "tmp");
    std::ofstream(dir_ / "labels.json") << "[" << text_op("Connector J2 (4-pin)") << ",\n"
                                        << text_op("Gain stage") << "]";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the audit with both browsers on the test's labels, with a home and a temporary
  // directory of the test's own, to the end; `wrapper` goes before the program.
  audit_process::End run_both(const std::vector<std::string>& wrapper = {},
                              const std::vector<std::string>& more_environment = {}) {
    std::vector<std::string> words = wrapper;
    words.insert(words.end(), {TEXT_EXPORT_AUDIT, "-q", "--reader", "builtin,chromium,firefox",
                               (dir_ / "labels.json").string()});
    std::vector<std::string> variables = environment();
    variables.insert(variables.end(), more_environment.begin(), more_environment.end());
    AuditProcess audit(words.front(), {words.begin() + 1, words.end()}, "/dev/null",
                       dir_ / "stdout", dir_ / "stderr", variables, XDG_VARIABLES);
    const auto end = audit.wait(std::chrono::seconds(600));
    EXPECT_TRUE(end.has_value()) << "the audit did not end";
    return end.value_or(audit_process::End{});
  }

  std::vector<std::string> environment() const {
    return {"HOME=" + (dir_ / "home").string(), "TMPDIR=" + (dir_ / "tmp").string()};
  }

  fs::path dir_;
};

// Whether an address strace printed is this machine's loopback.
bool loopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

// The network calls of a trace made with `strace -f -yy` that reach beyond the machine, or try
// to: a stream socket connected to another address; a socket connected to another machine's
// name server (a lookup, even where the network refuses it); any datagram sent to another
// address. A datagram socket connected to another address but never sent on stays on the
// machine: connect() on it only asks the kernel for a route (Chromium does so to learn whether
// IPv6 is reachable), as does a route request over netlink (Firefox's, for a fixed public
// address).
std::vector<std::string> leaving_the_machine(const std::string& trace) {
  const std::regex address(R"re((?:inet_addr\("|inet_pton\(AF_INET6?, ")([^"]+)")re");
  const std::regex peer(
      R"re(<(?:UDP|UDPv6|TCP|TCPv6):\[[^>]*->\[?([0-9a-fA-F.:]+?)\]?:[0-9]+\]>)re");
  std::vector<std::string> found;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    // A netlink message asks the kernel; the addresses in it are what it asks about.
    if (line.find("<NETLINK:") != std::string::npos) {
      continue;
    }
    const bool datagram = line.find("<UDP") != std::string::npos;
    if (line.find("connect(") != std::string::npos) {
      // A name server's port is a lookup under way, whether or not the network lets it out.
      const bool name_server = line.find("htons(53)") != std::string::npos;
      if (std::regex_search(line, match, address) && !loopback(match[1]) &&
          (!datagram || name_server)) {
        found.push_back(line);
      }
      continue;
    }
    if (std::regex_search(line, match, peer) && !loopback(match[1])) {
      found.push_back(line);
    } else if (std::regex_search(line, match, address) && !loopback(match[1])) {
      found.push_back(line);
    }
  }
  return found;
}

TEST(LeavingTheMachine, TellsTheCallsThatReachAnotherMachine) {
  struct Case {
    std::string line;
    bool leaves;
  };
  const std::vector<Case> cases{
      {R"(7 connect(62<UDP:[303429]>, {sa_family=AF_INET, sin_port=htons(53), sin_addr=inet_addr("10.255.255.53")}, 16) = -1 ENETUNREACH)",
       true},
      {R"(7 sendmmsg(62<UDP:[192.0.2.2:60864->10.255.255.53:53]>, [{msg_hdr={}}], 2, MSG_NOSIGNAL) = 2)",
       true},
      {R"(7 connect(18<UDPv6:[291453]>, {sa_family=AF_INET6, sin6_port=htons(443), inet_pton(AF_INET6, "2001:4860:4860::8888", &sin6_addr), sin6_scope_id=0}, 28) = 0)",
       false},
      {R"(7 connect(9<TCP:[1]>, {sa_family=AF_INET, sin_port=htons(443), sin_addr=inet_addr("93.184.216.34")}, 16) = -1 EINPROGRESS)",
       true},
      {R"(7 connect(9<TCPv6:[1]>, {sa_family=AF_INET6, sin6_port=htons(443), inet_pton(AF_INET6, "2a00:1450::1", &sin6_addr)}, 28) = 0)",
       true},
      {R"(7 sendto(5<UDP:[2]>, "x", 1, 0, {sa_family=AF_INET, sin_port=htons(53), sin_addr=inet_addr("8.8.8.8")}, 16) = 1)",
       true},
      {R"(7 sendmsg(8<UDPv6:[[::1]:5000->[2001:db8::1]:443]>, {msg_name=NULL}, 0) = 3)", true},
      {R"(7 connect(9<TCP:[1]>, {sa_family=AF_INET, sin_port=htons(4444), sin_addr=inet_addr("127.0.0.1")}, 16) = 0)",
       false},
      {R"(7 sendto(9<TCP:[127.0.0.1:5->127.0.0.1:4444]>, "x", 1, 0, NULL, 0) = 1)", false},
      {R"(7 connect(3<UNIX:[7]>, {sa_family=AF_UNIX, sun_path="/run/dbus"}, 110) = 0)", false},
      {R"(7 sendmsg(27<NETLINK:[ROUTE:31413]>, {msg_iov=[{iov_base=[{nlmsg_type=RTM_GETROUTE}, [{nla_type=RTA_DST}, inet_addr("23.219.91.27")]]}]}, 0) = 36)",
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leaving_the_machine(c.line).size(), c.leaves ? 1u : 0u) << c.line;
  }
}

// Nothing the browsers do reaches another machine: no name lookup, no connection.
TEST_F(BrowserIsolation, NothingLeavesTheMachine) {
  REQUIRE_BROWSERS();
  if (::access("/usr/bin/strace", X_OK) != 0) {
    if (under_ci()) {
      FAIL() << "/usr/bin/strace is required under CI";
    }
    GTEST_SKIP() << "/usr/bin/strace is missing; install the Debian package \"strace\"";
  }
  const fs::path trace = dir_ / "trace";
  // A sanitized build's leak check cannot run under a tracer; everything else of it still does.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string no_leak_check = std::string("ASAN_OPTIONS=") +
                                    (sanitizer != nullptr ? std::string(sanitizer) + ":" : "") +
                                    "detect_leaks=0";
  const auto end = run_both({"/usr/bin/strace", "-f", "-yy", "-qq", "-o", trace.string(), "-e",
                             "trace=connect,sendto,sendmsg,sendmmsg"},
                            {no_leak_check});
  ASSERT_EQ(end.status, 0) << slurp(dir_ / "stderr");
  const std::string traced = slurp(trace);
  ASSERT_NE(traced.find("connect("), std::string::npos) << "the trace holds no connect";
  for (const std::string& line : leaving_the_machine(traced)) {
    ADD_FAILURE() << "leaves the machine: " << line;
  }
}

// Crash reports, caches, dconf and downloads stay in the browsers' profiles.
TEST_F(BrowserIsolation, TheHomeDirectoryIsLeftUntouched) {
  REQUIRE_BROWSERS();
  const auto end = run_both();
  ASSERT_EQ(end.status, 0) << slurp(dir_ / "stderr");
  EXPECT_TRUE(audit_process::empty_directory(dir_ / "home"))
      << audit_process::listing(dir_ / "home");
  EXPECT_TRUE(audit_process::empty_directory(dir_ / "tmp")) << audit_process::listing(dir_ / "tmp");
}

// A signal while both browsers read: they are stopped, their profiles and temporary files go,
// and the program says why it stopped.
TEST_F(BrowserIsolation, ASignalStopsTheBrowsersAndRemovesEverythingTheyMade) {
  REQUIRE_BROWSERS();
  // Enough rows that the browsers are still reading when the signal comes.
  write_many_labels(dir_ / "many.json");
  AuditProcess audit(TEXT_EXPORT_AUDIT,
                     {"-q", "--reader", "builtin,chromium,firefox", "--compare-exports",
                      (dir_ / "many.json").string()},
                     "/dev/null", dir_ / "stdout", dir_ / "stderr", environment(), XDG_VARIABLES);
  const std::string tmp = (dir_ / "tmp").string();
  // Both browsers are well under way once each has written the first file of its profile
  // (and started its crash handler, which leaves the browser's process group).
  const auto started = [&](const std::string& prefix, const std::string& file) {
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(tmp, error);
         entry != fs::recursive_directory_iterator(); entry.increment(error)) {
      if (entry.depth() >= 1) {
        entry.disable_recursion_pending();  // profiles lie in the run's directory or in tmp
      }
      if (entry->path().filename().string().rfind(prefix, 0) == 0 &&
          fs::exists(entry->path() / file, error)) {
        return true;
      }
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!started("text-export-chromium-", "Local State") ||
         !started("text-export-firefox-", "compatibility.ini")) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the browsers did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  audit.signal(SIGINT);
  const auto end = audit.wait(std::chrono::seconds(60));
  ASSERT_TRUE(end.has_value()) << "the audit did not end";
  EXPECT_EQ(end->signal, std::nullopt);
  EXPECT_EQ(end->status, 130);
  EXPECT_EQ(slurp(dir_ / "stderr"), "text-export-audit: interrupted by SIGINT\n");
  EXPECT_TRUE(audit_process::empty_directory(dir_ / "tmp")) << audit_process::listing(dir_ / "tmp");
  EXPECT_TRUE(audit_process::empty_directory(dir_ / "home"))
      << audit_process::listing(dir_ / "home");
  for (const std::string& command : audit_process::processes_mentioning(tmp)) {
    ADD_FAILURE() << "still runs: " << command;
  }
}

// A signal while Inkscape writes its PDFs: it is stopped with everything it started, its folders
// and the embedded font's go, and the user's home is untouched.
TEST_F(BrowserIsolation, ASignalStopsInkscapeAndRemovesEverythingItMade) {
  if (::access("/usr/bin/inkscape", X_OK) != 0) {
    if (browsers_required::under_ci()) {
      FAIL() << "inkscape is required under CI: install the Debian package \"inkscape\"";
    }
    GTEST_SKIP() << "inkscape is not installed";
  }
  write_many_labels(dir_ / "many.json");
  AuditProcess audit(TEXT_EXPORT_AUDIT,
                     {"-q", "--reader", "builtin,inkscape", (dir_ / "many.json").string()},
                     "/dev/null", dir_ / "stdout", dir_ / "stderr", environment(), XDG_VARIABLES);
  const std::string tmp = (dir_ / "tmp").string();
  // Inkscape is under way once it has written the first PDF of its first call (its folder lies
  // in the run's directory or in tmp).
  const auto writing = [&] {
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(tmp, error);
         entry != fs::recursive_directory_iterator(); entry.increment(error)) {
      if (entry.depth() >= 1) {
        entry.disable_recursion_pending();
      }
      if (entry->path().filename().string().rfind("text-export-inkscape-", 0) == 0 &&
          fs::exists(entry->path() / "call-0" / "document-0.pdf", error)) {
        return true;
      }
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!writing()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "inkscape did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(audit_process::processes_mentioning(tmp).empty()) << "inkscape ended already";
  audit.signal(SIGINT);
  const auto end = audit.wait(std::chrono::seconds(60));
  ASSERT_TRUE(end.has_value()) << "the audit did not end";
  EXPECT_EQ(end->signal, std::nullopt);
  EXPECT_EQ(end->status, 130);
  EXPECT_EQ(slurp(dir_ / "stderr"), "text-export-audit: interrupted by SIGINT\n");
  EXPECT_TRUE(audit_process::empty_directory(dir_ / "tmp")) << audit_process::listing(dir_ / "tmp");
  EXPECT_TRUE(audit_process::empty_directory(dir_ / "home"))
      << audit_process::listing(dir_ / "home");
  for (const std::string& command : audit_process::processes_mentioning(tmp)) {
    ADD_FAILURE() << "still runs: " << command;
  }
}

// The port Firefox names in its profile while it runs, once it has named one.
std::optional<int> firefox_port(const fs::path& tmp) {
  const std::regex port(R"re("ws_port"\s*:\s*([0-9]+))re");
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(tmp, error);
       entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    if (entry.depth() >= 1) {
      entry.disable_recursion_pending();
    }
    const std::string named = slurp(entry->path() / "WebDriverBiDiServer.json");
    std::smatch match;
    if (std::regex_search(named, match, port)) {
      return std::stoi(match[1]);
    }
  }
  return std::nullopt;
}

// Whether a process of this machine's network reaches 127.0.0.1:`port`.
bool reachable(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Firefox's remote-control port takes no credential: while the audit reads, no other process of
// the machine can connect to it.
TEST_F(BrowserIsolation, NoOtherProcessReachesTheRemoteControlPort) {
  REQUIRE_BROWSERS();
  {
    auto probe = text_export_spike::readers::ChildProcess::start({"/bin/true"}, {}, {}, true);
    ASSERT_TRUE(std::holds_alternative<text_export_spike::readers::ChildProcess>(probe));
    if (!std::get<text_export_spike::readers::ChildProcess>(probe).network_is_private()) {
      GTEST_SKIP() << "this system permits no network namespace of a process's own, so the port "
                      "is on the machine's loopback (docs/readers.md says what remains)";
    }
  }
  write_many_labels(dir_ / "many.json");
  AuditProcess audit(
      TEXT_EXPORT_AUDIT,
      {"-q", "--reader", "firefox", "--compare-exports", (dir_ / "many.json").string()},
      "/dev/null", dir_ / "stdout", dir_ / "stderr", environment(), XDG_VARIABLES);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::optional<int> port;
  while (!(port = firefox_port(dir_ / "tmp"))) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "Firefox named no port";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(reachable(*port)) << "Firefox's port " << *port << " answers on this machine";
  audit.signal(SIGTERM);
  const auto end = audit.wait(std::chrono::seconds(60));
  ASSERT_TRUE(end.has_value());
  // Still reading when the signal came: the reader itself reached the port.
  EXPECT_EQ(end->status, 143) << slurp(dir_ / "stderr");
}

}  // namespace
