/*
 * Drives a headless Chromium over its debugging pipe, so that documents can be loaded into pages,
 * questioned by script and captured as pictures. The launcher supplies the command line and the
 * descriptors; once the child runs, its connect step builds the transport and asks for the
 * version, the first exchange to show that the browser answers. Each page is a target with a
 * session attached, and the session id is what callers hold and hand back with later page calls.
 * Failures travel as CallError values, and the one deadline passed in bounds every call an
 * operation makes.
 */
#include <text_export_spike/chromium_reader.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser_pages.hpp"
#include "devtools_pipe.hpp"
#include "launch.hpp"
#include "page_reading.hpp"

namespace text_export_spike {
namespace {

using browser::CallError;
using browser::PageId;
using readers::Clock;
using Json = nlohmann::json;

// Pages are the browser's targets, each spoken to through a session of its own.
class DevToolsTransport final : public browser::Transport {
 public:
  // The pipe keeps a reference to the child, so the child must outlive this transport.
  explicit DevToolsTransport(readers::ChildProcess& child) : pipe_(child) {}

  std::variant<std::string, CallError> version(Clock::time_point deadline) {
    auto answer = pipe_.call("Browser.getVersion", Json::object(), {}, deadline);
    if (const auto* error = std::get_if<CallError>(&answer)) {
      return *error;
    }
    const std::string product = std::get<Json>(answer).value("product", std::string());
    // Keeps only what follows the first slash: a product of "Chrome/1.2" would give "1.2". Without
    // a slash the whole text is returned.
    const std::size_t slash = product.find('/');
    return slash == std::string::npos ? product : product.substr(slash + 1);
  }

  // Creates a target, attaches a session to it, then switches on the two domains the page needs.
  // The page starts blank, so request pausing is in force before any document is navigated to. A
  // failure at any step closes what was already created.
  std::variant<PageId, CallError> open_page(Clock::time_point deadline) override {
    auto created = pipe_.call("Target.createTarget", {{"url", "about:blank"}}, {}, deadline);
    if (const auto* error = std::get_if<CallError>(&created)) {
      return *error;
    }
    const std::string target = std::get<Json>(created).value("targetId", std::string());
    auto attached = pipe_.call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}},
                               {}, deadline);
    // No session exists yet, so close_page could not find this target; it is closed by its own id.
    // The outcome of that is dropped, because the attach error is the one worth reporting.
    if (const auto* error = std::get_if<CallError>(&attached)) {
      (void)pipe_.call("Target.closeTarget", {{"targetId", target}}, {}, deadline);
      return *error;
    }
    const PageId session = std::get<Json>(attached).value("sessionId", std::string());
    // Recorded before the domains are enabled, because close_page looks the target up here;
    // otherwise a failed enable would leave the page open.
    targets_.emplace(session, target);
    // Crashes are reported as events only once the inspector is on; every request the page
    // makes is paused by Fetch and then failed, so nothing leaves the machine.
    for (const auto& [method, params] :
         {std::pair<const char*, Json>{"Inspector.enable", Json::object()},
          std::pair<const char*, Json>{"Fetch.enable",
                                       {{"patterns", Json::array({{{"urlPattern", "*"}}})}}}}) {
      auto enabled = pipe_.call(method, params, session, deadline);
      if (const auto* error = std::get_if<CallError>(&enabled)) {
        close_page(session, deadline);
        return *error;
      }
    }
    return session;
  }

  // A session that is unknown or already closed is ignored, so closing twice does no harm.
  void close_page(const PageId& page, Clock::time_point deadline) override {
    const auto found = targets_.find(page);
    if (found == targets_.end()) {
      return;
    }
    (void)pipe_.call("Target.closeTarget", {{"targetId", found->second}}, {}, deadline);
    // Forgotten whatever the browser answered, so a failed close is not tried again.
    targets_.erase(found);
  }

  // Pastes the function's source and its arguments into one call expression: "(a) => a + 1" with
  // "2" becomes "((a) => a + 1)(2)". The arguments must therefore already be valid JavaScript
  // source, such as JSON. A returned promise is awaited, and the result comes back as a plain
  // value instead of a handle to an object in the page.
  std::variant<Json, CallError> evaluate(const PageId& page, std::string_view function,
                                         const std::string& arguments,
                                         Clock::time_point deadline) override {
    std::string expression = "(";
    expression.append(function).append(")(").append(arguments).append(")");
    auto answer = pipe_.call(
        "Runtime.evaluate",
        {{"expression", std::move(expression)}, {"awaitPromise", true}, {"returnByValue", true}},
        page, deadline);
    if (std::holds_alternative<CallError>(answer)) {
      return answer;
    }
    const Json& result = std::get<Json>(answer);
    // A script that throws still counts as an answered call, with the exception inside the result,
    // so it has to be turned into an error here. "Uncaught" with the description "TypeError: x"
    // gives "Uncaught TypeError: x".
    if (const auto exception = result.find("exceptionDetails"); exception != result.end()) {
      std::string text = exception->value("text", std::string("an exception"));
      if (const auto thrown = exception->find("exception"); thrown != exception->end()) {
        text.append(" ").append(thrown->value("description", std::string()));
      }
      return CallError{CallError::Kind::refused, text};
    }
    const auto inner = result.find("result");
    if (inner == result.end() || !inner->is_object()) {
      return Json();
    }
    // A function that returns undefined has no value member and yields null, so callers cannot
    // tell undefined from null.
    return inner->value("value", Json());
  }

  std::optional<CallError> navigate(const PageId& page, const std::string& url,
                                    Clock::time_point deadline) override {
    auto navigated = pipe_.call("Page.navigate", {{"url", url}}, page, deadline);
    if (auto* error = std::get_if<CallError>(&navigated)) {
      return std::move(*error);
    }
    const Json& answer = std::get<Json>(navigated);
    // The call can be answered normally although the navigation itself failed; the browser then
    // says why in errorText.
    if (const auto error = answer.find("errorText");
        error != answer.end() && error->is_string() && !error->empty()) {
      return CallError{CallError::Kind::refused, error->get<std::string>()};
    }
    return std::nullopt;
  }

  // The scale multiplies device pixels without changing the layout: a view 800 wide at scale 2 is
  // painted 1600 pixels wide.
  std::optional<CallError> set_view(const PageId& page, const browser::View& view,
                                    Clock::time_point deadline) override {
    auto set = pipe_.call("Emulation.setDeviceMetricsOverride",
                          {{"width", view.width},
                           {"height", view.height},
                           {"deviceScaleFactor", view.scale},
                           {"mobile", false}},
                          page, deadline);
    if (auto* error = std::get_if<CallError>(&set)) {
      return std::move(*error);
    }
    return std::nullopt;
  }

  // The clip's own scale stays 1, so the density of the picture comes from set_view alone: a clip
  // of 100 by 20 in a view of scale 4 gives 400 by 80 pixels.
  std::variant<std::vector<std::uint8_t>, CallError> capture(const PageId& page,
                                                             const browser::Clip& clip,
                                                             Clock::time_point deadline) override {
    auto captured = pipe_.call("Page.captureScreenshot",
                               {{"format", "png"},
                                {"clip",
                                 {{"x", clip.x},
                                  {"y", clip.y},
                                  {"width", clip.width},
                                  {"height", clip.height},
                                  {"scale", 1}}},
                                {"fromSurface", true},
                                {"optimizeForSpeed", true}},
                               page, deadline);
    if (auto* error = std::get_if<CallError>(&captured)) {
      return std::move(*error);
    }
    return browser::picture_of(std::get<Json>(captured));
  }

  // True only when the browser answered the command. An error of any kind gives false, which does
  // not tell whether the browser is still running.
  bool close_browser(Clock::time_point deadline) override {
    return std::holds_alternative<Json>(pipe_.call("Browser.close", Json::object(), {}, deadline));
  }

 private:
  chromium::DevToolsPipe pipe_;
  // One entry for each page opened and not yet closed. Page calls are addressed by session, but
  // Target.closeTarget wants the target id.
  std::unordered_map<PageId, std::string> targets_;  // by session
};

class ChromiumLauncher final : public browser::Launcher {
 public:
  [[nodiscard]] std::string_view name() const override { return "chromium"; }
  [[nodiscard]] std::string_view package() const override { return "chromium"; }
  // The span views a constant with static storage, so it stays valid after the launcher is gone.
  [[nodiscard]] std::span<const std::string_view> differences() const override {
    return CHROMIUM_DIFFERENCES;
  }

  // The program comes first, then one element for each argument. The pipe switch belongs together
  // with channels(): without it the browser would not use those descriptors.
  [[nodiscard]] std::vector<std::string> arguments(
      const BrowserOptions& options, const std::filesystem::path& profile) const override {
    return {
        options.executable.string(),
        "--headless",
        // Root may not use the browser's sandbox; the pages hold only documents the tool wrote
        // and run none of their scripts.
        "--no-sandbox",
        "--disable-gpu",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-quic",
        "--disable-extensions",
        "--disable-default-apps",
        "--mute-audio",
        // No name resolves, and the pages' requests are failed as they start (see Fetch above):
        // the documents are self-contained.
        "--host-resolver-rules=MAP * ~NOTFOUND",
        "--user-data-dir=" + profile.string(),
        "--remote-debugging-pipe",
        "about:blank",
    };
  }

  // The browser reads commands on descriptor 3 and writes answers on descriptor 4.
  [[nodiscard]] std::vector<readers::ChildChannel> channels() const override {
    // The order matters as well as the numbers: DevToolsPipe expects channel 0 to be the one the
    // browser reads and channel 1 the one it writes.
    return {{3, true}, {4, false}};
  }

  // Spoken to over a pipe, it needs no network at all: in a network of its own that holds only
  // a loopback, nothing it tries can reach another machine.
  [[nodiscard]] bool private_network() const override { return true; }

  // The deadline bounds the wait, while the limit serves only to word the failure. The connection
  // returned still refers to the child through its transport, so it must not outlive it.
  [[nodiscard]] std::variant<browser::Connection, std::string> connect(
      readers::ChildProcess& child, std::chrono::milliseconds limit,
      Clock::time_point deadline) const override {
    auto transport = std::make_unique<DevToolsTransport>(child);
    auto version = transport->version(deadline);
    if (const auto* error = std::get_if<CallError>(&version)) {
      return browser::failure_text(*error, limit);
    }
    return browser::Connection{std::move(transport), std::get<std::string>(std::move(version))};
  }
};

}  // namespace

std::variant<std::unique_ptr<ChromiumReader>, ReaderFailure> make_chromium_reader(
    const ChromiumOptions& options) {
  return browser::launch_pages(std::make_shared<const ChromiumLauncher>(), options);
}

}  // namespace text_export_spike
