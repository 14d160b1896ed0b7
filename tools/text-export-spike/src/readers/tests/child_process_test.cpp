/*
 * Runs /usr/bin/env as a child process and checks which variables it prints. Each test first
 * changes this process's own environment, then starts the child with extra settings and searches
 * the collected output for whole lines. The order matters, because the child's environment builds
 * on this process's.
 */
#include <text_export_spike/readers/child_process.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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

}  // namespace
}  // namespace text_export_spike::readers
