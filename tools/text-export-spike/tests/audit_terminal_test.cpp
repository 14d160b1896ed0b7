// What the program draws on a terminal: colour in the summary on standard output, the progress
// bar on standard error. Each run gets a pseudo-terminal of its own for one of the two streams
// and a file for the other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audit_process.hpp"
#include "audit_program.hpp"
#include "browsers_required.hpp"

namespace {

namespace fs = std::filesystem;
using namespace audit_program;

constexpr const char* GREEN = "\033[32m";
constexpr const char* RED = "\033[1;31m";
constexpr const char* ESCAPE = "\033[";

enum class Stream { Output, Error };

struct TerminalRun {
  std::optional<int> status;
  /// What the program wrote on the terminal.
  std::string terminal;
  /// What it wrote on the other stream, to a file.
  std::string other;
};

// A pseudo-terminal that passes bytes as they are written (no "\n" to "\r\n").
struct PseudoTerminal {
  PseudoTerminal() {
    termios raw{};
    ::cfmakeraw(&raw);
    winsize size{};
    size.ws_col = 400;
    size.ws_row = 24;
    if (::openpty(&controller, &terminal, name, &raw, &size) != 0) {
      controller = terminal = -1;
    }
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    for (const int fd : {controller, terminal}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }

  int controller = -1;
  int terminal = -1;
  char name[256] = {};
};

// Runs the program with `stream` on a new pseudo-terminal, reading it as the program writes so
// that the program never waits on a full terminal.
TerminalRun run_on_terminal(const fs::path& dir, const std::vector<std::string>& arguments,
                            Stream stream, const std::vector<std::string>& environment = {},
                            const std::vector<std::string>& unset = {}) {
  PseudoTerminal pty;
  EXPECT_GE(pty.controller, 0) << "openpty: " << std::strerror(errno);
  if (pty.controller < 0) {
    return {};
  }
  const fs::path other = dir / "other-stream.txt";
  const fs::path terminal(pty.name);
  std::string drawn;
  TerminalRun got;
  {
    audit_process::AuditProcess program(
        TEXT_EXPORT_AUDIT, arguments, "/dev/null", stream == Stream::Output ? terminal : other,
        stream == Stream::Error ? terminal : other, environment, unset);
    // Once the program (and whatever it started) is gone, reading the terminal ends.
    ::close(pty.terminal);
    pty.terminal = -1;
    std::thread reader([&drawn, fd = pty.controller] {
      char buffer[4096];
      for (;;) {
        const ssize_t got_bytes = ::read(fd, buffer, sizeof buffer);
        if (got_bytes > 0) {
          drawn.append(buffer, static_cast<std::size_t>(got_bytes));
        } else if (got_bytes == 0 || errno != EINTR) {
          return;
        }
      }
    });
    const auto end = program.wait(std::chrono::seconds(120));
    EXPECT_TRUE(end.has_value()) << "the program did not end";
    if (end) {
      got.status = end->status;
    }
    reader.join();
  }
  got.terminal = std::move(drawn);
  got.other = slurp(other);
  return got;
}

TEST_F(Audit, ColourOnATerminalOnlyAndNotWhenAskedOff) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  // A bound every reader passes, and one the built-in reader exceeds.
  const std::vector<std::string> passing{"-q", "--threshold", "5", file};
  const std::vector<std::string> failing{"-q", "--threshold", "0", file};
  const std::vector<std::string> colour_on{"TERM=xterm"};
  const std::vector<std::string> no_color{"NO_COLOR"};

  const TerminalRun passed = run_on_terminal(dir_, passing, Stream::Output, colour_on, no_color);
  EXPECT_EQ(passed.status, 0) << passed.other;
  EXPECT_NE(passed.terminal.find(std::string("threshold 5 pt: ") + GREEN + "passed\033[0m;"),
            std::string::npos)
      << passed.terminal;
  EXPECT_NE(passed.terminal.find(std::string("threshold 5: ") + GREEN + "passed\033[0m\n"),
            std::string::npos)
      << passed.terminal;
  EXPECT_EQ(passed.terminal.find(RED), std::string::npos) << passed.terminal;

  const TerminalRun exceeded = run_on_terminal(dir_, failing, Stream::Output, colour_on, no_color);
  EXPECT_EQ(exceeded.status, 1) << exceeded.other;
  EXPECT_NE(exceeded.terminal.find(std::string("threshold 0 pt: ") + RED + "exceeded by\033[0m "),
            std::string::npos)
      << exceeded.terminal;
  EXPECT_NE(exceeded.terminal.find(std::string("threshold 0: ") + RED + "EXCEEDED\033[0m\n"),
            std::string::npos)
      << exceeded.terminal;

  // Every way of asking for none gives the same summary as a pipe does, without escapes.
  const Outcome piped = run(failing);
  ASSERT_EQ(piped.status, 1) << piped.err;
  EXPECT_EQ(piped.out.find(ESCAPE), std::string::npos) << piped.out;
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::string> environment;
  };
  const std::vector<Case> plain{
      {"NO_COLOR set", {}, {"NO_COLOR=1", "TERM=xterm"}},
      {"a dumb terminal", {}, {"TERM=dumb"}},
      {"--color never", {"--color", "never"}, {"TERM=xterm"}},
  };
  for (const Case& c : plain) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), failing.begin(), failing.end());
    const TerminalRun got = run_on_terminal(dir_, arguments, Stream::Output, c.environment);
    EXPECT_EQ(got.status, 1) << c.what << got.other;
    EXPECT_EQ(got.terminal, piped.out) << c.what;
  }
  // NO_COLOR that is set but empty asks for nothing.
  const TerminalRun empty_no_color =
      run_on_terminal(dir_, failing, Stream::Output, {"NO_COLOR=", "TERM=xterm"});
  EXPECT_NE(empty_no_color.terminal.find(RED), std::string::npos) << empty_no_color.terminal;

  // Asked for, colour goes down a pipe as well.
  std::vector<std::string> always{"--color", "always"};
  always.insert(always.end(), failing.begin(), failing.end());
  const Outcome forced = run(always);
  EXPECT_NE(forced.out.find(std::string(RED) + "EXCEEDED"), std::string::npos) << forced.out;

  const Outcome wrong = run({"--color", "sometimes", file});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("--color"), std::string::npos) << wrong.err;
}

TEST_F(Audit, TheProgressBarNamesEveryReaderOnATerminalAndNotWhenQuiet) {
  REQUIRE_BROWSERS();
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const std::vector<std::string> arguments{"--reader", "builtin,chromium,firefox", "--jobs", "1",
                                           file};
  const TerminalRun shown = run_on_terminal(dir_, arguments, Stream::Error);
  EXPECT_EQ(shown.status, 0) << shown.terminal;
  const std::string& drawn = shown.terminal;
  EXPECT_NE(drawn.find("laying out 1/7 labels\033[K"), std::string::npos) << drawn;
  // The readers start from nothing and end with all their rows, each named.
  EXPECT_NE(drawn.find("] builtin 0/5 rows, chromium 0/5 rows, firefox 0/5 rows\033[K"),
            std::string::npos)
      << drawn;
  EXPECT_NE(drawn.find("] builtin 5/5 rows, chromium 5/5 rows, firefox 5/5 rows\033[K"),
            std::string::npos)
      << drawn;
  // Every line is drawn over the last on one terminal line, and the bar erases itself, so that
  // the line is clear for what follows.
  EXPECT_EQ(drawn.find('\n'), std::string::npos) << drawn;
  ASSERT_GE(drawn.size(), 4u);
  EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\033[K");
  EXPECT_NE(shown.other.find("audited: 7 labels"), std::string::npos) << shown.other;

  // Quiet draws nothing, whatever the readers.
  const TerminalRun quiet = run_on_terminal(dir_, {"--quiet", file}, Stream::Error);
  EXPECT_EQ(quiet.status, 0) << quiet.terminal;
  EXPECT_EQ(quiet.terminal, "");
  EXPECT_NE(quiet.other.find("audited: 7 labels"), std::string::npos) << quiet.other;
}

}  // namespace
