/*
 * Gives browser tests a table of cases, each pairing a browser's names, default options and
 * position unit with a function that makes its reader. That function first copies the shared
 * options into the browser's own option type, so one test body can drive every entry. Around the
 * table stand helpers that build small SVG documents, tell whether a browser is missing or the run
 * is in CI, and scan /proc for processes that are still running.
 */
#include "browser_test_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include <text_export_spike/chromium_reader.hpp>
#include <text_export_spike/firefox_reader.hpp>
#include <text_export_spike/reader_list.hpp>
#include <text_export_spike/svg_export.hpp>
#include <text_export_spike/webkit_reader.hpp>

namespace text_export_spike::testing {
namespace {

// Each browser's own options, with the shared settings of `options`.
template <class Options, class Make>
MadeBrowser make_with(const BrowserOptions& options, Make make) {
  Options own;
  // Assigns the base part alone, so the fields that only this browser has keep their defaults.
  static_cast<BrowserOptions&>(own) = options;
  return make(own);
}

// The grid of the reader of that name, as the list states it.
double position_unit(std::string_view name) {
  // The lookup is dereferenced unchecked, so `name` must be on the reader list.
  return reader_named(name)->behaviour.position_unit;
}

}  // namespace

std::vector<BrowserCase> browsers() {
  return {
      BrowserCase{"chromium", "chromium", ChromiumOptions(), position_unit("chromium"),
                  [](const BrowserOptions& options) {
                    return make_with<ChromiumOptions>(options, [](const ChromiumOptions& own) {
                      return make_chromium_reader(own);
                    });
                  }},
      BrowserCase{"firefox", "firefox-esr", FirefoxOptions(), position_unit("firefox"),
                  [](const BrowserOptions& options) {
                    return make_with<FirefoxOptions>(options, [](const FirefoxOptions& own) {
                      return make_firefox_reader(own);
                    });
                  }},
      BrowserCase{"webkit", "webkit2gtk-driver", WebKitOptions(), 1.0 / 512,
                  [](const BrowserOptions& options) {
                    return make_with<WebKitOptions>(
                        options, [](const WebKitOptions& own) { return make_webkit_reader(own); });
                  }},
  };
}

BrowserCase browser_named(std::string_view name) {
  for (BrowserCase& browser : browsers()) {
    if (browser.name == name) {
      // The vector is a temporary that lives for this loop only, so its element can be moved out.
      return std::move(browser);
    }
  }
  std::abort();
}

std::string case_name(const BrowserCase& browser) {
  return browser.name;
}

std::optional<std::string> missing(const BrowserCase& browser) {
  if (std::filesystem::exists(browser.defaults.executable)) {
    return std::nullopt;
  }
  return browser.name + " is not installed (" + browser.defaults.executable.string() +
         " is missing); install the Debian package \"" + browser.package + "\"";
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  // Only the exact value "true" counts; "1" or an unset variable gives false.
  return ci != nullptr && std::string_view(ci) == "true";
}

double advance_per_em(std::string_view text) {
  return embedded_advance_per_em(text);
}

std::string text_document(std::string_view text, std::string_view length_attributes) {
  return svg("<text x=\"10\" y=\"20\" font-size=\"10\" " + std::string(length_attributes) +
                 " xml:space=\"preserve\">" + std::string(text) + "</text>",
             200, 40);
}

std::vector<std::string> live_processes(pid_t group, const std::filesystem::path& profile) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat_file(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(stat_file)), {});
    // The command name stands in parentheses and may itself hold spaces or `)`, so the fields are
    // read after the last one: "42 (a) b) S 1 42" gives state S, parent 1 and group 42. A process
    // that ended meanwhile may leave nothing to read and is skipped.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
      continue;
    }
    char state = 0;
    long parent = 0;
    long process_group = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &process_group) !=
        3) {
      continue;
    }
    std::ifstream command_file(entry.path() / "cmdline");
    const std::string command((std::istreambuf_iterator<char>(command_file)), {});
    // The profile path also catches a process that has moved to another group. An empty path is
    // ruled out first, because it would be found in every command line.
    const bool ours = process_group == group ||
                      (!profile.empty() && command.find(profile.string()) != std::string::npos);
    // A zombie has already ended and only waits for its parent to collect it, so it is not live.
    if (ours && state != 'Z') {
      found.push_back(name + " " + state + " " + command.substr(0, 80));
    }
  }
  return found;
}

}  // namespace text_export_spike::testing
