/*
 * Runs Firefox as a reader by giving the shared browser code a launcher and a transport. The
 * launcher writes the profile, supplies the command line and environment, then waits for the port
 * on standard error and opens a BiDi session. The transport turns page operations into BiDi
 * commands, all of which pass through its call method. Requests from pages are intercepted before
 * the transport is handed over, so no page is opened through it without that hold.
 */
#include <text_export_spike/firefox_reader.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bidi_connection.hpp"
#include "browser_pages.hpp"
#include "browser_setup.hpp"
#include "launch.hpp"
#include "page_reading.hpp"

namespace text_export_spike {
namespace {

using browser::CallError;
using browser::PageId;
using firefox::BidiConnection;
using readers::ChildProcess;
using readers::Clock;
using Json = nlohmann::json;

// The channel on which the browser's standard error comes, the only place it tells its port.
constexpr std::size_t STANDARD_ERROR = 0;

// Pages are the browser's top-level browsing contexts.
class BidiTransport final : public browser::Transport {
 public:
  // Takes over the connection but only refers to the child process, which must outlive the
  // transport because every command reads from it.
  BidiTransport(ChildProcess& child, BidiConnection connection)
      : child_(child), connection_(std::move(connection)) {}

  std::variant<Json, CallError> call(std::string_view method, Json params,
                                     Clock::time_point deadline) {
    // Emptied before each command, since a browser stuck writing to a full pipe could not answer.
    drain_standard_error();
    return connection_.call(method, std::move(params), deadline);
  }

  std::variant<PageId, CallError> open_page(Clock::time_point deadline) override {
    auto created = call("browsingContext.create", {{"type", "tab"}}, deadline);
    if (const auto* error = std::get_if<CallError>(&created)) {
      return *error;
    }
    // value() throws on anything but an object; BidiConnection::call ensures one by putting an
    // empty object in place of a missing result.
    return std::get<Json>(created).value("context", std::string());
  }

  void close_page(const PageId& page, Clock::time_point deadline) override {
    (void)call("browsingContext.close", {{"context", page}}, deadline);
  }

  // The page hands the value back as JSON text, which keeps the answer plain.
  std::variant<Json, CallError> evaluate(const PageId& page, std::string_view function,
                                         const std::string& arguments,
                                         Clock::time_point deadline) override {
    return evaluate_by_text(page, function, arguments, deadline);
  }

  std::variant<std::string, CallError> evaluate_text(const PageId& page, std::string_view function,
                                                     const std::string& arguments,
                                                     Clock::time_point deadline) override {
    // The function is wrapped, called and awaited inside the page. With function "(a) => a + 1"
    // and arguments "2" the expression is "(async () => JSON.stringify(await ((a) => a +
    // 1)(2)))()", and its answer is the string "3". The arguments are pasted in as source text, so
    // they must already be valid JavaScript.
    std::string expression = "(async () => JSON.stringify(await (";
    expression.append(function).append(")(").append(arguments).append(")))()");
    auto answer = call("script.evaluate",
                       {{"expression", std::move(expression)},
                        {"target", {{"context", page}}},
                        {"awaitPromise", true},
                        {"resultOwnership", "none"}},
                       deadline);
    if (auto* error = std::get_if<CallError>(&answer)) {
      return std::move(*error);
    }
    Json& result = std::get<Json>(answer);
    // An exception in the page is still a successful command for BiDi, so it arrives as a result
    // and is turned into a refusal here.
    if (result.value("type", std::string()) == "exception") {
      const Json details = result.value("exceptionDetails", Json::object());
      return CallError{CallError::Kind::refused,
                       details.value("text", std::string("an exception"))};
    }
    // JSON.stringify gives undefined for a function that returns nothing, so the answer then holds
    // no string. The text "null" stands in for it, as it is itself valid JSON.
    const auto value = result.find("result");
    if (value == result.end() || !value->is_object() ||
        value->value("type", std::string()) != "string") {
      return std::string("null");
    }
    const auto text = value->find("value");
    return text != value->end() && text->is_string() ? std::move(text->get_ref<std::string&>())
                                                     : std::string("null");
  }

  std::optional<CallError> navigate(const PageId& page, const std::string& url,
                                    Clock::time_point deadline) override {
    // With "complete" the answer comes only after the page has loaded. Requests the page starts
    // meanwhile are held, and it is the waiting call that answers them, so the load can finish.
    auto navigated = call("browsingContext.navigate",
                          {{"context", page}, {"url", url}, {"wait", "complete"}}, deadline);
    if (auto* error = std::get_if<CallError>(&navigated)) {
      return std::move(*error);
    }
    return std::nullopt;
  }

  std::optional<CallError> set_view(const PageId& page, const browser::View& view,
                                    Clock::time_point deadline) override {
    // The viewport is counted in CSS pixels and the ratio gives device pixels for each of them:
    // 800 by 600 at scale 2 is drawn as 1600 by 1200.
    auto set = call("browsingContext.setViewport",
                    {{"context", page},
                     {"viewport", {{"width", view.width}, {"height", view.height}}},
                     {"devicePixelRatio", view.scale}},
                    deadline);
    if (auto* error = std::get_if<CallError>(&set)) {
      return std::move(*error);
    }
    return std::nullopt;
  }

  std::variant<std::vector<std::uint8_t>, CallError> capture(const PageId& page,
                                                             const browser::Clip& clip,
                                                             Clock::time_point deadline) override {
    // The clip is measured from the viewport's corner, not the document's, so the wanted area has
    // to lie within the view set before. PNG keeps the pixels without loss.
    auto captured = call("browsingContext.captureScreenshot",
                         {{"context", page},
                          {"origin", "viewport"},
                          {"format", {{"type", "image/png"}}},
                          {"clip",
                           {{"type", "box"},
                            {"x", clip.x},
                            {"y", clip.y},
                            {"width", clip.width},
                            {"height", clip.height}}}},
                         deadline);
    if (auto* error = std::get_if<CallError>(&captured)) {
      return std::move(*error);
    }
    return browser::picture_of(std::get<Json>(captured));
  }

  // The browser may end before it answers: only a request it never took is refused.
  bool close_browser(Clock::time_point deadline) override {
    const auto answer = call("browser.close", Json::object(), deadline);
    const auto* error = std::get_if<CallError>(&answer);
    // A connection that closes during the call counts as success, because that is how a browser
    // that has already ended looks from here.
    return error == nullptr || error->kind != CallError::Kind::timed_out;
  }

 private:
  // What the browser wrote to its standard error since the last call is read and dropped, so
  // that it never blocks on a full channel.
  void drain_standard_error() {
    std::string ignored;
    // The deadline is the present moment, so the loop takes what is already waiting and stops as
    // soon as a receive does not end with done.
    while (child_.receive(STANDARD_ERROR, ignored, Clock::now()) == readers::WaitEnd::done) {
      ignored.clear();
    }
  }

  ChildProcess& child_;
  BidiConnection connection_;
};

class FirefoxLauncher final : public browser::Launcher {
 public:
  [[nodiscard]] std::string_view name() const override { return "firefox"; }
  [[nodiscard]] std::string_view package() const override { return "firefox-esr"; }
  [[nodiscard]] std::span<const std::string_view> differences() const override {
    return FIREFOX_DIFFERENCES;
  }

  [[nodiscard]] std::optional<std::string> prepare_profile(
      const std::filesystem::path& profile) const override {
    std::ofstream preferences(profile / "user.js", std::ios::binary);
    preferences << firefox::profile_preferences();
    // Flushing before the check brings out write errors that buffering would hide until the
    // destructor, where they would be lost. A file that could not be opened fails the same check.
    if (!preferences.flush()) {
      return "cannot write the profile's preferences in " + profile.string();
    }
    return std::nullopt;
  }

  [[nodiscard]] std::vector<std::string> arguments(
      const BrowserOptions& options, const std::filesystem::path& profile) const override {
    // The executable's path comes first, as the program's own name. "--no-remote" and
    // "--new-instance" keep the start from being passed to a Firefox that already runs, which
    // would ignore this profile.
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

  [[nodiscard]] std::vector<readers::ChildChannel> channels() const override {
    // Descriptor 2 is standard error. It is the only entry and so has index 0, the value of
    // STANDARD_ERROR; the two must change together.
    return {{2, false}};
  }

  // The remote-control port takes no credential: in a network of the browser's own, no other
  // process on the machine can reach it.
  [[nodiscard]] bool private_network() const override { return true; }

  // A release build takes the remote-settings server from the profile's preferences only when
  // this variable is set; without it, it looks the built-in server's name up on every run,
  // whatever the preferences say.
  [[nodiscard]] std::vector<std::string> environment(const std::filesystem::path&) const override {
    return {"MOZ_REMOTE_SETTINGS_DEVTOOLS=1"};
  }

  // Waits for the browser to name its port, connects, opens a session and holds every request
  // a page starts until the connection answers it.
  [[nodiscard]] std::variant<browser::Connection, std::string> connect(
      ChildProcess& child, std::chrono::milliseconds limit,
      Clock::time_point deadline) const override {
    std::string standard_error;
    std::optional<std::uint16_t> port;
    // The text gathered so far is searched again after every piece, because the line with the port
    // may come split or after other output. Waiting ends with the deadline or with the browser's
    // own end, and each has its own message.
    while (!(port = firefox::listening_port(standard_error))) {
      const readers::WaitEnd got = child.receive(STANDARD_ERROR, standard_error, deadline);
      if (got == readers::WaitEnd::timed_out) {
        return "it named no remote-control port within " + browser::seconds_text(limit);
      }
      if (got != readers::WaitEnd::done) {
        return std::string("it ended before it named a remote-control port");
      }
    }
    // The connection owns the socket from here on and closes it if it cannot use it. With -1 it
    // makes one of its own.
    auto opened = BidiConnection::open(*port, deadline, child.take_network_socket());
    if (auto* error = std::get_if<std::string>(&opened)) {
      return std::move(*error);
    }
    auto transport =
        std::make_unique<BidiTransport>(child, std::move(std::get<BidiConnection>(opened)));
    // The session has to exist before the commands below are accepted. Empty capabilities ask for
    // nothing particular.
    auto session = transport->call("session.new", {{"capabilities", Json::object()}}, deadline);
    if (const auto* error = std::get_if<CallError>(&session)) {
      return "it opened no session: " + browser::failure_text(*error, limit);
    }
    std::string version;
    // value() returns a copy, and binding it to a const reference keeps that copy alive to the end
    // of the function. A missing or non-text version is no failure and leaves the string empty.
    const Json& capabilities = std::get<Json>(session).value("capabilities", Json::object());
    if (const auto found = capabilities.find("browserVersion");
        found != capabilities.end() && found->is_string()) {
      version = found->get<std::string>();
    }
    // The order matters: the subscription comes first, so that the events are already being
    // delivered when the intercept starts to hold requests. A request held without its event would
    // never be answered, and its page would wait until the deadline. If either command fails the
    // launch fails, since requests could then go out unchecked.
    for (const auto& [method, params] :
         {std::pair<const char*, Json>{"session.subscribe",
                                       {{"events", {"network.beforeRequestSent"}}}},
          std::pair<const char*, Json>{"network.addIntercept",
                                       {{"phases", {"beforeRequestSent"}}}}}) {
      auto done = transport->call(method, params, deadline);
      if (const auto* error = std::get_if<CallError>(&done)) {
        return "it cannot hold the pages' requests: " + browser::failure_text(*error, limit);
      }
    }
    return browser::Connection{std::move(transport), std::move(version)};
  }
};

}  // namespace

std::variant<std::unique_ptr<FirefoxReader>, ReaderFailure> make_firefox_reader(
    const FirefoxOptions& options) {
  // Only the launcher is specific to Firefox; starting the process and running the pages is left
  // to launch_pages.
  return browser::launch_pages(std::make_shared<const FirefoxLauncher>(), options);
}

}  // namespace text_export_spike
