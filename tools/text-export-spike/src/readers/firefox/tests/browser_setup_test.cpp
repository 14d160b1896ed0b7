/*
 * Checks two text-level pieces of the browser's set-up without starting a browser. A table of
 * standard error texts goes through listening_port, and the text from profile_preferences is cut
 * into lines that must each match one strict pattern. The two tests share no state, so either can
 * run alone.
 */
#include "browser_setup.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace text_export_spike::firefox {
namespace {

TEST(ListeningPort, IsReadOnlyFromTheWholeLine) {
  struct Case {
    const char* standard_error;
    std::optional<std::uint16_t> port;
  };
  // The bad ports sit at the edges of the range: 65536 is one more than std::uint16_t holds and
  // would wrap to 0 if it were narrowed unchecked.
  const Case cases[] = {
      {"WebDriver BiDi listening on ws://127.0.0.1:33661\n", 33661},
      {"*** You are running in headless mode.\nWebDriver BiDi listening on ws://127.0.0.1:9\n"
       "more\n",
       9},
      // Not yet the whole line: the rest of the number may still come.
      {"WebDriver BiDi listening on ws://127.0.0.1:336", std::nullopt},
      {"*** You are running in headless mode.\n", std::nullopt},
      {"", std::nullopt},
      {"WebDriver BiDi listening on ws://127.0.0.1:0\n", std::nullopt},
      {"WebDriver BiDi listening on ws://127.0.0.1:65536\n", std::nullopt},
      {"WebDriver BiDi listening on ws://127.0.0.1:12ab\n", std::nullopt},
      {"WebDriver BiDi listening on ws://127.0.0.1:\n", std::nullopt},
      // Only a loopback address is taken.
      {"WebDriver BiDi listening on ws://192.168.1.2:4444\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listening_port(c.standard_error), c.port) << c.standard_error;
  }
}

// A line the browser cannot parse would silently leave a service on, so each must be one
// well-formed preference, set once.
TEST(ProfilePreferences, AreWellFormedAndEachSetOnce) {
  const std::string text(profile_preferences());
  // A string value may hold no quote or backslash, so a preference that needs escaping does not
  // match.
  const std::regex line(
      R"re(user_pref\("([a-zA-Z0-9_.\-]+)", (true|false|-?[0-9]+|"[^"\\]*")\);)re");
  std::set<std::string> names;
  std::size_t start = 0;
  // An empty text never enters this loop; the expected names below are what fail then.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the last line has no end";
    const std::string one = text.substr(start, end - start);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(one, match, line)) << one;
    EXPECT_TRUE(names.insert(match[1]).second) << "set twice: " << match[1];
    start = end + 1;
  }
  for (const char* expected :
       {"toolkit.telemetry.enabled", "app.update.auto", "browser.safebrowsing.malware.enabled",
        "network.captive-portal-service.enabled", "services.settings.server",
        "devtools.console.stdout.content"}) {
    EXPECT_TRUE(names.count(expected)) << expected;
  }
}

}  // namespace
}  // namespace text_export_spike::firefox
