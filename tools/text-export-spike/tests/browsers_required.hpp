#pragma once

// For the program's tests that run both browsers: whether they can run here, and the one rule
// for when they cannot (under CI=true a missing browser fails the test, elsewhere it skips).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <text_export_spike/chromium_reader.hpp>
#include <text_export_spike/firefox_reader.hpp>

namespace browsers_required {

inline bool under_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

/// The reason the browsers cannot be run here, if any.
inline std::optional<std::string> browsers_missing() {
  for (const std::filesystem::path& browser : {text_export_spike::ChromiumOptions().executable,
                                               text_export_spike::FirefoxOptions().executable}) {
    if (::access(browser.c_str(), X_OK) != 0) {
      return browser.string() + " is missing; install the Debian packages \"chromium\" and " +
             "\"firefox-esr\"";
    }
  }
  return std::nullopt;
}

}  // namespace browsers_required

#define REQUIRE_BROWSERS()                                              \
  do {                                                                  \
    if (const auto missing = ::browsers_required::browsers_missing()) { \
      if (::browsers_required::under_ci()) {                            \
        FAIL() << *missing << " (required under CI)";                   \
      }                                                                 \
      GTEST_SKIP() << *missing;                                         \
    }                                                                   \
  } while (false)
