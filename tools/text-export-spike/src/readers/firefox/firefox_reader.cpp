#include <text_export_spike/firefox_reader.hpp>

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <text_export_spike/base64.hpp>
#include <text_export_spike/chromium_reader.hpp>
#include <text_export_spike/readers/child_process.hpp>

#include "bidi_connection.hpp"
#include "browser_setup.hpp"
#include "page_reading.hpp"
#include "page_script.hpp"
#include "shared_style.hpp"

namespace text_export_spike {
namespace {

using firefox::BidiConnection;
using firefox::CallError;
using readers::ChildProcess;
using readers::Clock;
using readers::TemporaryDirectory;
using Json = nlohmann::json;

constexpr std::string_view PACKAGE_HINT = "install the Debian package \"firefox-esr\"";
// The channel on which the browser's standard error comes, the only place it tells its port.
constexpr std::size_t STANDARD_ERROR = 0;

std::vector<std::string> browser_arguments(const FirefoxOptions& options,
                                           const std::filesystem::path& profile) {
  return {
      options.executable.string(),
      "--headless",
      "--no-remote",
      "--new-instance",
      "--profile",
      profile.string(),
      // Port 0: the browser takes a free loopback port and names it on its standard error.
      "--remote-debugging-port=0",
      "about:blank",
  };
}

std::string why(const CallError& error, std::chrono::milliseconds limit) {
  return error.kind == CallError::Kind::timed_out ? "no answer within " + seconds_text(limit)
                                                  : error.message;
}

using Chunk = std::vector<std::pair<std::size_t, std::string>>;

class Browser final : public FirefoxReader {
 public:
  Browser(FirefoxOptions options, TemporaryDirectory profile, ChildProcess child)
      : options_(std::move(options)),
        profile_(std::move(profile)),
        child_(std::move(child)),
        probe_advance_per_em_(embedded_advance_per_em(FONT_PROBE)) {}

  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  ~Browser() override {
    if (!failure_ && connection_) {
      // A polite close lets the browser end its content processes itself; stop() then kills
      // whatever is left of the group.
      const auto deadline = Clock::now() + std::chrono::seconds(5);
      (void)connection_->call("browser.close", Json::object(), deadline);
      (void)child_.wait_for_end(deadline);
    }
    connection_.reset();
    child_.stop();
    profile_.remove();
  }

  // Waits for the browser to name its port, connects and opens a session; the reader is of no
  // use when any of it fails.
  std::optional<std::string> connect() {
    const auto deadline = Clock::now() + options_.start_time_limit;
    std::string standard_error;
    std::optional<std::uint16_t> port;
    while (!(port = firefox::listening_port(standard_error))) {
      const readers::WaitEnd got = child_.receive(STANDARD_ERROR, standard_error, deadline);
      if (got == readers::WaitEnd::timed_out) {
        return fail("firefox did not start: it named no remote-control port within " +
                    seconds_text(options_.start_time_limit))
            .message;
      }
      if (got != readers::WaitEnd::done) {
        return fail("firefox did not start: it ended before it named a remote-control port")
            .message;
      }
    }
    auto opened = BidiConnection::open(*port, deadline);
    if (std::holds_alternative<std::string>(opened)) {
      return fail("firefox did not start: " + std::get<std::string>(opened)).message;
    }
    connection_.emplace(std::move(std::get<BidiConnection>(opened)));
    auto session = call("session.new", {{"capabilities", Json::object()}}, deadline);
    if (std::holds_alternative<CallError>(session)) {
      return fail("firefox did not start a session: " +
                  why(std::get<CallError>(session), options_.start_time_limit))
          .message;
    }
    const Json& capabilities = std::get<Json>(session).value("capabilities", Json::object());
    if (const auto version = capabilities.find("browserVersion");
        version != capabilities.end() && version->is_string()) {
      version_ = version->get<std::string>();
    }
    // Every request a page starts is held until the connection answers it.
    for (const auto& [method, params] :
         {std::pair<const char*, Json>{"session.subscribe",
                                       {{"events", {"network.beforeRequestSent"}}}},
          std::pair<const char*, Json>{"network.addIntercept",
                                       {{"phases", {"beforeRequestSent"}}}}}) {
      auto done = call(method, params, deadline);
      if (std::holds_alternative<CallError>(done)) {
        return fail("firefox cannot hold the pages' requests: " +
                    why(std::get<CallError>(done), options_.start_time_limit))
            .message;
      }
    }
    return std::nullopt;
  }

  [[nodiscard]] ReaderIdentity identity() const override { return {"firefox", version_}; }
  [[nodiscard]] pid_t browser_process() const override { return child_.pid(); }
  [[nodiscard]] std::filesystem::path profile_directory() const override { return profile_.path(); }

  [[nodiscard]] ReadResult read(std::span<const std::string> documents) override {
    if (failure_) {
      return ReaderFailure{*failure_};
    }
    std::vector<DocumentReading> readings(documents.size());
    // Documents by shared style, in the order each style first appears.
    std::vector<std::string> styles;
    std::unordered_map<std::string, Chunk> groups;
    for (std::size_t i = 0; i < documents.size(); ++i) {
      if (!chromium::is_utf8(documents[i])) {
        readings[i] = problem_reading("the document is not valid UTF-8");
        continue;
      }
      chromium::SplitDocument split = options_.one_page_per_document
                                          ? chromium::SplitDocument{{}, documents[i]}
                                          : chromium::split_style(documents[i]);
      auto [group, added] = groups.try_emplace(split.style);
      if (added) {
        styles.push_back(split.style);
      }
      group->second.emplace_back(i, std::move(split.body));
    }
    const std::size_t per_page =
        options_.one_page_per_document ? 1 : std::max<std::size_t>(1, options_.documents_per_page);
    for (const std::string& style : styles) {
      const Chunk& members = groups.at(style);
      for (std::size_t first = 0; first < members.size(); first += per_page) {
        const std::size_t count = std::min(per_page, members.size() - first);
        const Chunk chunk(members.begin() + static_cast<std::ptrdiff_t>(first),
                          members.begin() + static_cast<std::ptrdiff_t>(first + count));
        if (auto failed = read_chunk(style, chunk, readings)) {
          return fail(*failed);
        }
      }
    }
    return readings;
  }

 private:
  ReaderFailure fail(const std::string& message) {
    std::string full = message;
    connection_.reset();
    child_.stop();
    if (const auto end = child_.ended()) {
      full += " (firefox " + *end + "; it was stopped and its profile removed)";
    }
    profile_.remove();
    failure_ = full;
    return ReaderFailure{full};
  }

  // What the browser wrote to its standard error since the last call is read and dropped, so
  // that it never blocks on a full channel.
  void drain_standard_error() {
    std::string ignored;
    while (child_.receive(STANDARD_ERROR, ignored, Clock::now()) == readers::WaitEnd::done) {
      ignored.clear();
    }
  }

  std::variant<Json, CallError> call(std::string_view method, Json params,
                                     Clock::time_point deadline) {
    drain_standard_error();
    return connection_->call(method, std::move(params), deadline);
  }

  // Reads `chunk`, every document of which declares `style`, into `readings`. Returns a
  // message when the browser cannot go on.
  std::optional<std::string> read_chunk(const std::string& style, const Chunk& chunk,
                                        std::vector<DocumentReading>& readings) {
    const auto deadline = Clock::now() + options_.batch_time_limit;
    auto answer = options_.one_page_per_document ? read_alone(chunk.front().second, deadline)
                                                 : read_together(style, chunk, deadline);
    if (std::holds_alternative<CallError>(answer)) {
      const CallError& error = std::get<CallError>(answer);
      if (error.kind == CallError::Kind::refused) {
        forget_page(style, deadline);
        if (chunk.size() > 1) {
          // One document brought the page down: each is read again alone to find which.
          for (const auto& member : chunk) {
            if (auto failed = read_chunk(style, {member}, readings)) {
              return failed;
            }
          }
          return std::nullopt;
        }
        readings[chunk.front().first] =
            problem_reading("the browser could not lay the document out: " + error.message);
        return std::nullopt;
      }
      return "firefox failed while reading " + documents_text(chunk.front().first, chunk.size()) +
             ": " + why(error, options_.batch_time_limit);
    }
    const Json& value = std::get<Json>(answer);
    if (options_.one_page_per_document) {
      readings[chunk.front().first] = reading_of(value);
      return std::nullopt;
    }
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      readings[chunk[i].first] =
          value.is_array() && i < value.size()
              ? reading_of(value[i])
              : problem_reading("the browser gave no reading of the document");
    }
    return std::nullopt;
  }

  // The value of `function` called with `arguments` (JSON text) in the page `context`. The page
  // hands it back as JSON text, which keeps the answer plain; an exception in the page is
  // refused.
  std::variant<Json, CallError> evaluate(const std::string& context, std::string_view function,
                                         const std::string& arguments, Clock::time_point deadline) {
    std::string expression = "(async () => JSON.stringify(await (";
    expression.append(function).append(")(").append(arguments).append(")))()");
    auto answer = call("script.evaluate",
                       {{"expression", std::move(expression)},
                        {"target", {{"context", context}}},
                        {"awaitPromise", true},
                        {"resultOwnership", "none"}},
                       deadline);
    if (std::holds_alternative<CallError>(answer)) {
      return answer;
    }
    const Json& result = std::get<Json>(answer);
    if (result.value("type", std::string()) == "exception") {
      const Json details = result.value("exceptionDetails", Json::object());
      return CallError{CallError::Kind::refused,
                       details.value("text", std::string("an exception"))};
    }
    const Json value = result.value("result", Json::object());
    if (value.value("type", std::string()) != "string") {
      return Json();
    }
    Json parsed = Json::parse(value.value("value", std::string()), nullptr, false);
    return parsed.is_discarded() ? Json() : parsed;
  }

  std::variant<std::string, CallError> page_for(const std::string& style,
                                                Clock::time_point deadline) {
    if (const auto found = pages_.find(style); found != pages_.end()) {
      return found->second;
    }
    auto created = call("browsingContext.create", {{"type", "tab"}}, deadline);
    if (std::holds_alternative<CallError>(created)) {
      return std::get<CallError>(created);
    }
    const std::string context = std::get<Json>(created).value("context", std::string());
    if (!style.empty()) {
      auto installed =
          evaluate(context, chromium::INSTALL_STYLE_SCRIPT, Json(style).dump(), deadline);
      if (std::holds_alternative<CallError>(installed)) {
        (void)call("browsingContext.close", {{"context", context}}, deadline);
        return std::get<CallError>(installed);
      }
    }
    pages_.emplace(style, context);
    return context;
  }

  void forget_page(const std::string& style, Clock::time_point deadline) {
    const auto found = pages_.find(style);
    if (found == pages_.end()) {
      return;
    }
    (void)call("browsingContext.close", {{"context", found->second}}, deadline);
    pages_.erase(found);
  }

  std::string probe_arguments() const {
    return Json(std::string(FONT_PROBE)).dump() + "," + Json(probe_advance_per_em_).dump();
  }

  std::variant<Json, CallError> read_together(const std::string& style, const Chunk& chunk,
                                              Clock::time_point deadline) {
    auto page = page_for(style, deadline);
    if (std::holds_alternative<CallError>(page)) {
      return std::get<CallError>(page);
    }
    Json bodies = Json::array();
    for (const auto& member : chunk) {
      bodies.push_back(member.second);
    }
    return evaluate(std::get<std::string>(page), chromium::read_documents_script(),
                    bodies.dump() + "," + probe_arguments(), deadline);
  }

  // The document as a page of its own, as a browser opens an exported file.
  std::variant<Json, CallError> read_alone(const std::string& document,
                                           Clock::time_point deadline) {
    auto page = page_for({}, deadline);
    if (std::holds_alternative<CallError>(page)) {
      return std::get<CallError>(page);
    }
    const std::string& context = std::get<std::string>(page);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(document.data());
    auto navigated =
        call("browsingContext.navigate",
             {{"context", context},
              {"url", "data:image/svg+xml;base64," + base64_encode({bytes, document.size()})},
              {"wait", "complete"}},
             deadline);
    if (std::holds_alternative<CallError>(navigated)) {
      const CallError& error = std::get<CallError>(navigated);
      if (error.kind == CallError::Kind::refused) {
        return Json{{"refused", "the browser could not load the document: " + error.message}};
      }
      return navigated;
    }
    return evaluate(context, chromium::read_page_script(), probe_arguments(), deadline);
  }

  FirefoxOptions options_;
  TemporaryDirectory profile_;
  ChildProcess child_;
  std::optional<BidiConnection> connection_;
  double probe_advance_per_em_;
  std::string version_;
  std::unordered_map<std::string, std::string> pages_;
  std::optional<std::string> failure_;
};

}  // namespace

std::variant<std::unique_ptr<FirefoxReader>, ReaderFailure> make_firefox_reader(
    const FirefoxOptions& options) {
  if (::access(options.executable.c_str(), X_OK) != 0) {
    return ReaderFailure{"firefox is not installed (no " + options.executable.string() +
                         "): " + std::string(PACKAGE_HINT)};
  }
  auto profile = TemporaryDirectory::create("text-export-firefox-");
  if (std::holds_alternative<std::string>(profile)) {
    return ReaderFailure{"firefox cannot start: " + std::get<std::string>(profile)};
  }
  TemporaryDirectory& directory = std::get<TemporaryDirectory>(profile);
  {
    std::ofstream preferences(directory.path() / "user.js", std::ios::binary);
    preferences << firefox::profile_preferences();
    if (!preferences.flush()) {
      return ReaderFailure{"firefox cannot start: cannot write the profile's preferences in " +
                           directory.path().string()};
    }
  }
  // Firefox makes its cache directory under XDG_CACHE_HOME even for a profile of its own; kept
  // in the profile, it goes when the profile does.
  auto child = ChildProcess::start(browser_arguments(options, directory.path()), {{2, false}},
                                   {"XDG_CACHE_HOME=" + (directory.path() / "cache").string()});
  if (std::holds_alternative<std::string>(child)) {
    return ReaderFailure{"firefox cannot start: " + std::get<std::string>(child) + "; " +
                         std::string(PACKAGE_HINT)};
  }
  auto browser = std::make_unique<Browser>(options, std::move(directory),
                                           std::move(std::get<ChildProcess>(child)));
  if (auto failed = browser->connect()) {
    return ReaderFailure{*failed};
  }
  return std::unique_ptr<FirefoxReader>(std::move(browser));
}

}  // namespace text_export_spike
