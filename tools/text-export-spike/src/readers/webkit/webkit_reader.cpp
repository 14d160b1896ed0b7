#include <text_export_spike/webkit_reader.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser_pages.hpp"
#include "display_session.hpp"
#include "launch.hpp"
#include "page_reading.hpp"
#include "png_crop.hpp"
#include "webdriver_connection.hpp"

namespace text_export_spike {
namespace {

using browser::CallError;
using browser::PageId;
using readers::ChildProcess;
using readers::Clock;
using webkit::WebDriverConnection;
using Json = nlohmann::json;

// The channel on which the session says that its display is up.
constexpr std::size_t READY_CHANNEL = 0;

// Runs a page's function in the page, its promise awaited, and hands back its value as JSON text
// (or the exception's words), which keeps the answer plain.
std::string async_script(std::string_view function, const std::string& arguments) {
  std::string script =
      "const done = arguments[arguments.length - 1];\nPromise.resolve().then(() => (";
  script.append(function).append(")(").append(arguments).append(
      ")).then((value) => done({value: JSON.stringify(value)}),\n"
      "        (error) => done({error: String(error && error.message || error)}));");
  return script;
}

// Resolves once the page has painted twice since it was called: after its next frame is on the
// screen.
constexpr std::string_view PAINTED = R"JS(async () => {
  for (let frame = 0; frame < 2; ++frame) {
    await new Promise((resolve) => requestAnimationFrame(resolve));
  }
})JS";

// The page's size once it has painted a frame since it was asked.
constexpr std::string_view INNER_SIZE = R"JS(async () => {
  await new Promise((resolve) => requestAnimationFrame(resolve));
  return [innerWidth, innerHeight];
})JS";

// How many frames the page's size is read after a resize: at least LEAST, so that a size read
// twice before the resize took is not taken for settled, and at most MOST.
constexpr int LEAST_SIZE_LOOKS = 4;
constexpr int MOST_SIZE_LOOKS = 40;

// Windows are placed this many pixels apart at most before their places come round again.
constexpr int MOST_OFFSETS = 256;

// The driver's session: its pages are windows of the browser, addressed one at a time. The
// window the session opens with is never closed (closing the last window ends the session) and
// never used for documents.
class WebDriverTransport final : public browser::Transport {
 public:
  WebDriverTransport(WebDriverConnection connection, std::string session, PageId first_window,
                     int device_scale)
      : connection_(std::move(connection)),
        base_("/session/" + std::move(session)),
        home_(std::move(first_window)),
        current_(home_),
        device_scale_(device_scale) {}

  std::variant<Json, CallError> call(std::string_view method, const std::string& path,
                                     const Json& body, Clock::time_point deadline) {
    return connection_.call(method, base_ + path, body, deadline);
  }

  std::variant<PageId, CallError> open_page(Clock::time_point deadline) override {
    auto opened = call("POST", "/window/new", {{"type", "window"}}, deadline);
    if (const auto* error = std::get_if<CallError>(&opened)) {
      return *error;
    }
    const Json& value = std::get<Json>(opened);
    const auto handle = value.find("handle");
    if (!value.is_object() || handle == value.end() || !handle->is_string()) {
      return CallError{CallError::Kind::refused, "the driver opened no window"};
    }
    // Windows open at the same place, and WebKit stops drawing (and runs no timers in) a window
    // that others hide entirely: each opens a pixel right of the one before, so that a strip of
    // every window stays in sight. A window is drawn whole at the device scale, so it opens small
    // (its page is laid out the same at any size) until a picture asks for more.
    PageId id = handle->get<std::string>();
    if (auto failed = switch_to(id, deadline)) {
      return *failed;
    }
    opened_ = (opened_ + 1) % MOST_OFFSETS;
    if (auto failed =
            error_of(call("POST", "/window/rect",
                          {{"x", opened_}, {"y", 0}, {"width", 200}, {"height", 150}}, deadline))) {
      return *failed;
    }
    return id;
  }

  // A window is opened from an open one, so the session goes back to its first window.
  void close_page(const PageId& page, Clock::time_point deadline) override {
    if (!switch_to(page, deadline)) {
      (void)call("DELETE", "/window", Json(), deadline);
    }
    current_.clear();
    (void)switch_to(home_, deadline);
  }

  std::variant<Json, CallError> evaluate(const PageId& page, std::string_view function,
                                         const std::string& arguments,
                                         Clock::time_point deadline) override {
    return evaluate_by_text(page, function, arguments, deadline);
  }

  // The script hands the value back as JSON text (async_script).
  std::variant<std::string, CallError> evaluate_text(const PageId& page, std::string_view function,
                                                     const std::string& arguments,
                                                     Clock::time_point deadline) override {
    if (auto failed = switch_to(page, deadline)) {
      return *failed;
    }
    auto answer =
        call("POST", "/execute/async",
             {{"script", async_script(function, arguments)}, {"args", Json::array()}}, deadline);
    if (auto* error = std::get_if<CallError>(&answer)) {
      return std::move(*error);
    }
    Json& result = std::get<Json>(answer);
    if (!result.is_object()) {
      return std::string("null");
    }
    if (const auto error = result.find("error"); error != result.end() && error->is_string()) {
      return CallError{CallError::Kind::refused, error->get<std::string>()};
    }
    const auto value = result.find("value");
    if (value == result.end() || !value->is_string()) {
      return std::string("null");
    }
    return std::move(value->get_ref<std::string&>());
  }

  std::optional<CallError> navigate(const PageId& page, const std::string& url,
                                    Clock::time_point deadline) override {
    if (auto failed = switch_to(page, deadline)) {
      return failed;
    }
    auto navigated = call("POST", "/url", {{"url", url}}, deadline);
    if (auto* error = std::get_if<CallError>(&navigated)) {
      return std::move(*error);
    }
    return std::nullopt;
  }

  // The window is sized so that its page shows `view`; the scale is the session's, fixed when it
  // started.
  std::optional<CallError> set_view(const PageId& page, const browser::View& view,
                                    Clock::time_point deadline) override {
    if (view.scale != static_cast<double>(device_scale_)) {
      return CallError{CallError::Kind::refused,
                       "WebKit draws at the device scale it was started with (" +
                           std::to_string(device_scale_) + "), not at " + Json(view.scale).dump()};
    }
    if (auto failed = switch_to(page, deadline)) {
      return failed;
    }
    // The window holds the browser's bar besides the page: its size is found, then made up. The
    // window takes a new size when the browser gets round to it, frames later on a loaded
    // machine, so the page's size is read until it is the one asked for or stays as it is.
    Json size = {{"width", view.width}, {"height", view.height}};
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (auto failed = error_of(call("POST", "/window/rect", size, deadline))) {
        return failed;
      }
      std::optional<std::pair<int, int>> before;
      std::pair<int, int> inner_size;
      for (int look = 0; look < MOST_SIZE_LOOKS; ++look) {
        auto shown = evaluate(page, INNER_SIZE, "", deadline);
        if (auto* error = std::get_if<CallError>(&shown)) {
          return std::move(*error);
        }
        const Json& inner = std::get<Json>(shown);
        if (!inner.is_array() || inner.size() != 2 || !inner[0].is_number() ||
            !inner[1].is_number()) {
          return CallError{CallError::Kind::refused, "the page tells no size"};
        }
        inner_size = {inner[0].get<int>(), inner[1].get<int>()};
        if (inner_size == std::pair{view.width, view.height}) {
          return std::nullopt;
        }
        if (before == inner_size && look >= LEAST_SIZE_LOOKS) {
          break;
        }
        before = inner_size;
      }
      size = {{"width", size["width"].get<int>() + view.width - inner_size.first},
              {"height", size["height"].get<int>() + view.height - inner_size.second}};
    }
    return CallError{CallError::Kind::refused,
                     "the browser's window does not take the page's size"};
  }

  std::variant<std::vector<std::uint8_t>, CallError> capture(const PageId& page,
                                                             const browser::Clip& clip,
                                                             Clock::time_point deadline) override {
    if (auto failed = switch_to(page, deadline)) {
      return *failed;
    }
    // The window shows what the page last painted: the capture waits for the page to paint what
    // the layout changed.
    auto painted = evaluate(page, PAINTED, "", deadline);
    if (auto* error = std::get_if<CallError>(&painted)) {
      return std::move(*error);
    }
    auto captured = call("GET", "/screenshot", Json(), deadline);
    if (auto* error = std::get_if<CallError>(&captured)) {
      return std::move(*error);
    }
    auto window = browser::picture_of(Json{{"data", std::get<Json>(captured)}});
    if (std::holds_alternative<CallError>(window)) {
      return window;
    }
    // The region in the window's device pixels, outward to whole ones.
    const double scale = device_scale_;
    const int left = static_cast<int>(std::floor(clip.x * scale));
    const int top = static_cast<int>(std::floor(clip.y * scale));
    auto cut = webkit::crop_png(
        std::get<std::vector<std::uint8_t>>(window),
        {left, top, static_cast<int>(std::ceil((clip.x + clip.width) * scale)) - left,
         static_cast<int>(std::ceil((clip.y + clip.height) * scale)) - top});
    if (auto* failed = std::get_if<std::string>(&cut)) {
      return CallError{CallError::Kind::refused, std::move(*failed)};
    }
    return std::get<std::vector<std::uint8_t>>(std::move(cut));
  }

  // The driver ends its browser with the session but goes on itself, so the request is never
  // reported as taken: the reader then stops what is left of the group without waiting for it.
  bool close_browser(Clock::time_point deadline) override {
    (void)call("DELETE", "", Json(), deadline);
    return false;
  }

 private:
  static std::optional<CallError> error_of(std::variant<Json, CallError> answer) {
    if (auto* error = std::get_if<CallError>(&answer)) {
      return std::move(*error);
    }
    return std::nullopt;
  }

  std::optional<CallError> switch_to(const PageId& page, Clock::time_point deadline) {
    if (page == current_) {
      return std::nullopt;
    }
    if (auto failed = error_of(call("POST", "/window", {{"handle", page}}, deadline))) {
      return failed;
    }
    current_ = page;
    return std::nullopt;
  }

  WebDriverConnection connection_;
  std::string base_;
  PageId home_;
  PageId current_;
  int opened_ = 0;  // windows opened, as their place
  int device_scale_;
};

// A program the session needs, and the Debian package that installs it.
struct NeededProgram {
  const std::filesystem::path* path;
  std::string_view package;
};

class WebKitLauncher final : public browser::Launcher {
 public:
  explicit WebKitLauncher(const WebKitOptions& options) : options_(options) {}

  [[nodiscard]] std::string_view name() const override { return "webkit"; }
  [[nodiscard]] std::string_view package() const override { return "webkit2gtk-driver"; }
  [[nodiscard]] std::span<const std::string_view> differences() const override {
    return WEBKIT_DIFFERENCES;
  }

  // The other programs of the session, each named with its package when missing; the settings
  // for the display; the session's own temporary folder.
  [[nodiscard]] std::optional<std::string> prepare_profile(
      const std::filesystem::path& profile) const override {
    for (const NeededProgram& needed : {NeededProgram{&options_.browser, "libwebkit2gtk-4.1-0"},
                                        NeededProgram{&options_.x_server, "xvfb"},
                                        NeededProgram{&options_.settings_daemon, "xsettingsd"}}) {
      if (::access(needed.path->c_str(), X_OK) != 0) {
        return needed.path->string() + " is not installed: install the Debian package \"" +
               std::string(needed.package) + "\"";
      }
    }
    if (!(options_.device_scale >= 1 && options_.device_scale <= 64)) {
      return "the device scale " + std::to_string(options_.device_scale) +
             " is not a whole number from 1 to 64";
    }
    std::error_code error;
    std::filesystem::create_directories(profile / "tmp", error);
    if (error) {
      return "cannot create " + (profile / "tmp").string() + ": " + error.message();
    }
    std::ofstream settings(profile / "xsettingsd.conf", std::ios::binary);
    settings << webkit::display_settings();
    if (!settings.flush()) {
      return "cannot write the display's settings in " + profile.string();
    }
    return std::nullopt;
  }

  // With no port free, port 0 makes the script fail at the driver, which the connection says.
  [[nodiscard]] std::vector<std::string> arguments(
      const BrowserOptions& options, const std::filesystem::path& profile) const override {
    return webkit::session_arguments(
        {options.executable, options_.browser, options_.x_server, options_.settings_daemon},
        profile, webkit::free_loopback_port().value_or(0), options_.device_scale);
  }

  [[nodiscard]] std::vector<readers::ChildChannel> channels() const override {
    return {{webkit::READY_FD, false}};
  }

  // The driver takes no credential: in a network of the session's own, no other process on the
  // machine can reach it, nor the X server's abstract socket.
  [[nodiscard]] bool private_network() const override { return true; }

  [[nodiscard]] std::vector<std::string> environment(
      const std::filesystem::path& profile) const override {
    return webkit::session_environment(profile, options_.device_scale);
  }

  [[nodiscard]] std::variant<browser::Connection, std::string> connect(
      ChildProcess& child, std::chrono::milliseconds limit,
      Clock::time_point deadline) const override {
    std::string said;
    std::optional<webkit::SessionReady> ready;
    while (!(ready = webkit::session_ready(said))) {
      const readers::WaitEnd got = child.receive(READY_CHANNEL, said, deadline);
      if (got == readers::WaitEnd::timed_out) {
        return "its display was not up within " + browser::seconds_text(limit);
      }
      if (got != readers::WaitEnd::done) {
        return std::string("it ended before its display was up (is ") + options_.x_server.string() +
               " able to start here?)";
      }
    }
    auto opened = WebDriverConnection::open(
        ready->port, deadline, browser::seconds_text(limit), child.take_network_socket(),
        [&] { return child.wait_for_end(Clock::now() + std::chrono::milliseconds(50)); });
    if (auto* error = std::get_if<std::string>(&opened)) {
      return std::move(*error);
    }
    WebDriverConnection connection = std::get<WebDriverConnection>(std::move(opened));
    const Json capabilities = {
        {"capabilities",
         {{"alwaysMatch",
           {{"webkitgtk:browserOptions",
             {{"binary", options_.browser.string()}, {"args", {"--automation"}}}}}}}}};
    auto session = connection.call("POST", "/session", capabilities, deadline);
    if (const auto* error = std::get_if<CallError>(&session)) {
      return "it opened no session: " + browser::failure_text(*error, limit);
    }
    const Json& value = std::get<Json>(session);
    const std::string id = value.is_object() ? value.value("sessionId", std::string()) : "";
    if (id.empty()) {
      return std::string("it opened no session: its answer names none");
    }
    std::string version;
    if (value.contains("capabilities") && value["capabilities"].is_object()) {
      version = value["capabilities"].value("browserVersion", std::string());
    }
    const std::string base = "/session/" + id;
    auto first = connection.call("GET", base + "/window", Json(), deadline);
    if (const auto* error = std::get_if<CallError>(&first)) {
      return "it shows no window: " + browser::failure_text(*error, limit);
    }
    // A page's own time limits are the batch's, which the reader keeps itself as well.
    const auto batch = options_.batch_time_limit.count();
    auto limits = connection.call("POST", base + "/timeouts",
                                  {{"script", batch}, {"pageLoad", batch}}, deadline);
    if (const auto* error = std::get_if<CallError>(&limits)) {
      return "it takes no time limits: " + browser::failure_text(*error, limit);
    }
    const Json& window = std::get<Json>(first);
    auto transport = std::make_unique<WebDriverTransport>(
        std::move(connection), id, window.is_string() ? window.get<std::string>() : std::string(),
        options_.device_scale);
    return browser::Connection{std::move(transport), std::move(version)};
  }

 private:
  WebKitOptions options_;
};

}  // namespace

std::variant<std::unique_ptr<WebKitReader>, ReaderFailure> make_webkit_reader(
    const WebKitOptions& options) {
  return browser::launch_pages(std::make_shared<const WebKitLauncher>(options), options);
}

}  // namespace text_export_spike
