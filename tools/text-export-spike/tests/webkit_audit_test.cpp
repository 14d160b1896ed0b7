// The program with WebKit among its readers, end to end: an audit beside the built-in reader on a
// small draw list, in every output; and an audit killed outright (SIGKILL, which it cannot catch)
// in the middle of WebKit's reading, after which nothing of WebKit's session runs on. Where WebKit
// is not installed the tests skip themselves with the reason, except under CI (CI=true), where
// that is a failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <text_export_spike/webkit_reader.hpp>

#include "audit_process.hpp"
#include "audit_program.hpp"
#include "browsers_required.hpp"

namespace {

namespace fs = std::filesystem;
using namespace audit_program;

#define REQUIRE_WEBKIT()                                                              \
  do {                                                                                \
    if (::access(text_export_spike::WebKitOptions().executable.c_str(), X_OK) != 0) { \
      const std::string why =                                                         \
          "WebKitWebDriver is missing; install the Debian packages "                  \
          "\"webkit2gtk-driver\", \"xvfb\" and \"xsettingsd\"";                       \
      if (::browsers_required::under_ci()) {                                          \
        FAIL() << why;                                                                \
      }                                                                               \
      GTEST_SKIP() << why;                                                            \
    }                                                                                 \
  } while (false)

// A field of /proc/PID/stat after the command's name: the state, the parent, the group.
struct ProcessState {
  char state = 0;
  long parent = 0;
  long group = 0;
};

std::optional<ProcessState> state_of(const fs::path& process) {
  const std::string name = process.filename().string();
  if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;  // not a process
  }
  std::ifstream file(process / "stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), {});
  const std::size_t close = stat.rfind(')');
  ProcessState out;
  if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &out.state,
                                                &out.parent, &out.group) != 3) {
    return std::nullopt;
  }
  return out;
}

// Processes alive (zombies are not) in process group `group`, one line each.
std::vector<std::string> alive_in_group(long group) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const auto state = state_of(entry.path());
    if (state && state->group == group && state->state != 'Z') {
      std::ifstream file(entry.path() / "cmdline");
      const std::string command((std::istreambuf_iterator<char>(file)), {});
      found.push_back(entry.path().filename().string() + " " + command.substr(0, 80));
    }
  }
  return found;
}

// The group of the WebKit session that `audit` started: its child that became the driver.
std::optional<long> session_group(pid_t audit) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const auto state = state_of(entry.path());
    if (!state || state->parent != audit) {
      continue;
    }
    std::ifstream file(entry.path() / "cmdline");
    const std::string command((std::istreambuf_iterator<char>(file)), {});
    if (command.rfind("/usr/bin/WebKitWebDriver", 0) == 0) {
      return state->group;
    }
  }
  return std::nullopt;
}

TEST_F(Audit, WebKitBesideTheBuiltInReaderInEveryOutput) {
  REQUIRE_WEBKIT();
  const std::string list = draw_list("two.json", "[" + text_op("Connector J2 (4-pin)", "10") +
                                                     ",\n" + text_op("AV To Wave", "12") + "]");
  const std::string json = (dir_ / "out.json").string();
  const std::string junit = (dir_ / "out.xml").string();
  const std::string page = (dir_ / "out.html").string();
  // The plain text, which WebKit kerns as it draws it.
  const Outcome got = run({"--jobs", "2", "--reader", "builtin,webkit", "--export", "none",
                           "--json", json, "--junit", junit, "--report", page, "-q", list});
  ASSERT_EQ(got.status, 0) << got.err;
  const nlohmann::json doc = nlohmann::json::parse(slurp(json));
  EXPECT_TRUE(doc.at("reader_failures").empty()) << doc.at("reader_failures");
  bool named = false;
  for (const auto& reader : doc.at("readers")) {
    if (reader.at("name") == "webkit") {
      named = true;
      EXPECT_NE(reader.at("version").get<std::string>().find('.'), std::string::npos);
      // Unasked, its figures come from its pixels, its DOM beside them.
      EXPECT_EQ(reader.at("measure"), "both");
      EXPECT_EQ(reader.at("measured_by"), "its ink, its DOM beside");
    }
  }
  EXPECT_TRUE(named) << doc.at("readers");
  std::size_t compared = 0;
  for (const auto& cell : doc.at("summary").at("cells")) {
    if (cell.at("reader") == "webkit") {
      compared += cell.at("compared").get<std::size_t>();
    }
  }
  EXPECT_GT(compared, 20U);
  // Its DOM leaves out the kerning it draws ("AV", "To", "Wa"): a finding of its own, while the
  // row's figures are the ink's.
  const auto& webkit_cell = doc.at("summary").at("cells").at(1);
  ASSERT_EQ(webkit_cell.at("reader"), "webkit");
  ASSERT_FALSE(webkit_cell.at("ink").is_null());
  EXPECT_GT(webkit_cell.at("ink").at("disagreeing").get<std::size_t>(), 0U);
  EXPECT_LT(webkit_cell.at("deviation").at("max").get<float>(),
            webkit_cell.at("ink").at("dom_vs_ink").at("max").get<float>());
  EXPECT_NE(slurp(junit).find("none / webkit"), std::string::npos);
  EXPECT_NE(slurp(page).find("webkit"), std::string::npos);
}

TEST_F(Audit, KilledOutrightItLeavesNothingOfWebKitRunning) {
  REQUIRE_WEBKIT();
  std::string many = "[";
  for (int i = 0; i < 3000; ++i) {
    many += (i == 0 ? "" : ",\n") + text_op("Label number " + std::to_string(i), "10");
  }
  const std::string list = draw_list("many.json", many + "]");
  audit_process::AuditProcess audit(TEXT_EXPORT_AUDIT,
                                    {"-q", "--jobs", "2", "--reader", "webkit", list}, "/dev/null",
                                    dir_ / "stdout", dir_ / "stderr", {});
  std::optional<long> group;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!(group = session_group(audit.pid())) || alive_in_group(*group).size() < 4) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "WebKit did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The session reads: the driver, the X server, the settings daemon and the browser run.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  audit.signal(SIGKILL);
  const auto end = audit.wait(std::chrono::seconds(30));
  ASSERT_TRUE(end.has_value());
  ASSERT_EQ(end->signal, SIGKILL);
  std::vector<std::string> left;
  for (int attempt = 0; attempt < 100; ++attempt) {
    left = alive_in_group(*group);
    if (left.empty()) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
