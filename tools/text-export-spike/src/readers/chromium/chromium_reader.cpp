#include <text_export_spike/chromium_reader.hpp>

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <text_export_spike/base64.hpp>
#include <text_export_spike/readers/child_process.hpp>

#include "devtools_pipe.hpp"
#include "page_reading.hpp"
#include "page_script.hpp"
#include "shared_style.hpp"

namespace text_export_spike {
namespace {

using chromium::CallError;
using readers::ChildProcess;
using readers::Clock;
using readers::TemporaryDirectory;
using Json = nlohmann::json;

constexpr std::size_t MAX_OPEN_PAGES = 8;
constexpr std::string_view PACKAGE_HINT = "install the Debian package \"chromium\"";

std::vector<std::string> browser_arguments(const ChromiumOptions& options,
                                           const std::filesystem::path& profile) {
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
      // No name resolves, and the pages' requests are failed as they start (see Fetch below):
      // the documents are self-contained.
      "--host-resolver-rules=MAP * ~NOTFOUND",
      "--user-data-dir=" + profile.string(),
      "--remote-debugging-pipe",
      "about:blank",
  };
}

class Browser final : public ChromiumReader {
 public:
  Browser(ChromiumOptions options, TemporaryDirectory profile, ChildProcess child)
      : options_(std::move(options)),
        profile_(std::move(profile)),
        child_(std::make_unique<ChildProcess>(std::move(child))),
        pipe_(*child_),
        probe_advance_per_em_(embedded_advance_per_em(FONT_PROBE)) {}

  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  ~Browser() override {
    if (!failure_) {
      // A polite close lets the browser end its helpers itself; stop() then kills whatever is
      // left of the group.
      const auto deadline = Clock::now() + std::chrono::seconds(5);
      if (std::holds_alternative<Json>(pipe_.call("Browser.close", Json::object(), {}, deadline))) {
        (void)child_->wait_for_end(deadline);
      }
    }
    child_->stop();
    profile_.remove();
  }

  // Asks the browser who it is; the reader is of no use when it does not answer.
  std::optional<std::string> greet() {
    const auto deadline = Clock::now() + options_.start_time_limit;
    auto answer = pipe_.call("Browser.getVersion", Json::object(), {}, deadline);
    if (std::holds_alternative<CallError>(answer)) {
      return fail("chromium did not start: " +
                  why(std::get<CallError>(answer), options_.start_time_limit))
          .message;
    }
    const Json& version = std::get<Json>(answer);
    const std::string product = version.value("product", std::string());
    const std::size_t slash = product.find('/');
    version_ = slash == std::string::npos ? product : product.substr(slash + 1);
    return std::nullopt;
  }

  [[nodiscard]] ReaderIdentity identity() const override { return {"chromium", version_}; }
  [[nodiscard]] pid_t browser_process() const override { return child_->pid(); }
  [[nodiscard]] std::filesystem::path profile_directory() const override { return profile_.path(); }

  [[nodiscard]] ReadResult read(std::span<const std::string> documents) override {
    if (failure_) {
      return ReaderFailure{*failure_};
    }
    std::vector<DocumentReading> readings(documents.size());
    // Documents by shared style, in the order each style first appears.
    std::vector<std::string> styles;
    std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::string>>> groups;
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
      const auto& members = groups.at(style);
      for (std::size_t first = 0; first < members.size(); first += per_page) {
        const std::size_t count = std::min(per_page, members.size() - first);
        std::vector<std::pair<std::size_t, std::string>> chunk(
            members.begin() + static_cast<std::ptrdiff_t>(first),
            members.begin() + static_cast<std::ptrdiff_t>(first + count));
        if (auto failed = read_chunk(style, chunk, readings)) {
          return fail(*failed);
        }
      }
    }
    return readings;
  }

 private:
  struct Page {
    std::string target;
    std::string session;
  };

  static std::string why(const CallError& error, std::chrono::milliseconds limit) {
    return error.kind == CallError::Kind::timed_out ? "no answer within " + seconds_text(limit)
                                                    : error.message;
  }

  ReaderFailure fail(const std::string& message) {
    // A browser that closed the pipe is on its way out; its end is worth the wait, since it
    // tells whether it crashed or was killed.
    (void)child_->wait_for_end(Clock::now() + std::chrono::seconds(1));
    const std::optional<std::string> ended_before = child_->ended();
    child_->stop();
    profile_.remove();
    const std::string full =
        message +
        (ended_before ? " (chromium " + *ended_before + "; what it left was stopped"
                      : " (chromium was stopped") +
        " and its profile removed)";
    failure_ = full;
    return ReaderFailure{full};
  }

  // The document indices that `chunk` covers, for messages: a range when they follow each
  // other, else a list (documents that share a style need not be neighbours).
  static std::string chunk_text(const std::vector<std::pair<std::size_t, std::string>>& chunk) {
    bool contiguous = true;
    for (std::size_t i = 1; i < chunk.size(); ++i) {
      contiguous = contiguous && chunk[i].first == chunk[i - 1].first + 1;
    }
    if (contiguous) {
      return documents_text(chunk.front().first, chunk.size());
    }
    std::string text = "documents";
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      text += (i == 0 ? " " : ", ") + std::to_string(chunk[i].first);
    }
    return text;
  }

  // Reads `chunk`, every document of which declares `style`, into `readings`. Returns a
  // message when the browser cannot go on.
  // A document alone that fails is tried once more in a fresh page (`retried`), since a page
  // process that was already dying may have been given to it.
  std::optional<std::string> read_chunk(
      const std::string& style, const std::vector<std::pair<std::size_t, std::string>>& chunk,
      std::vector<DocumentReading>& readings, bool retried = false) {
    const auto deadline = Clock::now() + options_.batch_time_limit;
    auto answer = options_.one_page_per_document ? read_alone(chunk.front().second, deadline)
                                                 : read_together(style, chunk, deadline);
    if (std::holds_alternative<CallError>(answer)) {
      const CallError& error = std::get<CallError>(answer);
      if (error.kind == CallError::Kind::crashed || error.kind == CallError::Kind::refused) {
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
        if (!retried) {
          return read_chunk(style, chunk, readings, true);
        }
        readings[chunk.front().first] =
            problem_reading("the browser could not lay the document out: " + error.message);
        return std::nullopt;
      }
      return "chromium failed while reading " + chunk_text(chunk) + ": " +
             why(error, options_.batch_time_limit);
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

  // The value of a script's promise; an exception in the page is refused.
  std::variant<Json, CallError> evaluate(const std::string& session, std::string expression,
                                         Clock::time_point deadline) {
    auto answer = pipe_.call(
        "Runtime.evaluate",
        {{"expression", std::move(expression)}, {"awaitPromise", true}, {"returnByValue", true}},
        session, deadline);
    if (std::holds_alternative<CallError>(answer)) {
      return answer;
    }
    const Json& result = std::get<Json>(answer);
    if (const auto exception = result.find("exceptionDetails"); exception != result.end()) {
      std::string text = exception->value("text", std::string("an exception"));
      if (const auto thrown = exception->find("exception"); thrown != exception->end()) {
        text += " " + thrown->value("description", std::string());
      }
      return CallError{CallError::Kind::refused, text};
    }
    const auto inner = result.find("result");
    if (inner == result.end() || !inner->is_object()) {
      return Json();
    }
    return inner->value("value", Json());
  }

  std::variant<Page, CallError> open_page(Clock::time_point deadline) {
    auto created = pipe_.call("Target.createTarget", {{"url", "about:blank"}}, {}, deadline);
    if (std::holds_alternative<CallError>(created)) {
      return std::get<CallError>(created);
    }
    Page page{std::get<Json>(created).value("targetId", std::string()), {}};
    auto attached = pipe_.call("Target.attachToTarget",
                               {{"targetId", page.target}, {"flatten", true}}, {}, deadline);
    if (std::holds_alternative<CallError>(attached)) {
      return std::get<CallError>(attached);
    }
    page.session = std::get<Json>(attached).value("sessionId", std::string());
    // Crashes are reported as events only once the inspector is on; every request the page
    // makes is paused by Fetch and then failed, so nothing leaves the machine.
    for (const auto& [method, params] :
         {std::pair<const char*, Json>{"Inspector.enable", Json::object()},
          std::pair<const char*, Json>{"Fetch.enable",
                                       {{"patterns", Json::array({{{"urlPattern", "*"}}})}}}}) {
      auto enabled = pipe_.call(method, params, page.session, deadline);
      if (std::holds_alternative<CallError>(enabled)) {
        return std::get<CallError>(enabled);
      }
    }
    return page;
  }

  std::variant<Page, CallError> page_for(const std::string& style, Clock::time_point deadline) {
    if (const auto found = pages_.find(style); found != pages_.end()) {
      return found->second;
    }
    // Each page holds its own copy of a font: a run with many distinct styles keeps no more
    // than a few pages open at a time.
    while (pages_.size() >= MAX_OPEN_PAGES) {
      forget_page(pages_.begin()->first, deadline);
    }
    auto opened = open_page(deadline);
    if (std::holds_alternative<CallError>(opened)) {
      return opened;
    }
    const Page page = std::get<Page>(opened);
    if (!style.empty()) {
      auto installed = evaluate(page.session,
                                std::string("(") + std::string(chromium::INSTALL_STYLE_SCRIPT) +
                                    ")(" + Json(style).dump() + ")",
                                deadline);
      if (std::holds_alternative<CallError>(installed)) {
        return std::get<CallError>(installed);
      }
    }
    pages_.emplace(style, page);
    return page;
  }

  void forget_page(const std::string& style, Clock::time_point deadline) {
    const auto found = pages_.find(style);
    if (found == pages_.end()) {
      return;
    }
    (void)pipe_.call("Target.closeTarget", {{"targetId", found->second.target}}, {}, deadline);
    pages_.erase(found);
  }

  std::string probe_arguments() const {
    return Json(std::string(FONT_PROBE)).dump() + "," + Json(probe_advance_per_em_).dump();
  }

  std::variant<Json, CallError> read_together(
      const std::string& style, const std::vector<std::pair<std::size_t, std::string>>& chunk,
      Clock::time_point deadline) {
    auto page = page_for(style, deadline);
    if (std::holds_alternative<CallError>(page)) {
      return std::get<CallError>(page);
    }
    Json bodies = Json::array();
    for (const auto& member : chunk) {
      bodies.push_back(member.second);
    }
    return evaluate(std::get<Page>(page).session,
                    "(" + chromium::read_documents_script() + ")(" + bodies.dump() + "," +
                        probe_arguments() + ")",
                    deadline);
  }

  // The document as a page of its own, as a browser opens an exported file.
  std::variant<Json, CallError> read_alone(const std::string& document,
                                           Clock::time_point deadline) {
    auto page = page_for({}, deadline);
    if (std::holds_alternative<CallError>(page)) {
      return std::get<CallError>(page);
    }
    const std::string& session = std::get<Page>(page).session;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(document.data());
    auto navigated = pipe_.call(
        "Page.navigate",
        {{"url", "data:image/svg+xml;base64," + base64_encode({bytes, document.size()})}}, session,
        deadline);
    if (std::holds_alternative<CallError>(navigated)) {
      return navigated;
    }
    if (const auto error = std::get<Json>(navigated).find("errorText");
        error != std::get<Json>(navigated).end() && error->is_string() && !error->empty()) {
      return Json{
          {"refused", "the browser could not load the document: " + error->get<std::string>()}};
    }
    return evaluate(session, "(" + chromium::read_page_script() + ")(" + probe_arguments() + ")",
                    deadline);
  }

  ChromiumOptions options_;
  TemporaryDirectory profile_;
  std::unique_ptr<ChildProcess> child_;
  chromium::DevToolsPipe pipe_;
  double probe_advance_per_em_;
  std::string version_;
  std::unordered_map<std::string, Page> pages_;
  std::optional<std::string> failure_;
};

}  // namespace

std::variant<std::unique_ptr<ChromiumReader>, ReaderFailure> make_chromium_reader(
    const ChromiumOptions& options) {
  if (::access(options.executable.c_str(), X_OK) != 0) {
    return ReaderFailure{"chromium is not installed (no " + options.executable.string() +
                         "): " + std::string(PACKAGE_HINT)};
  }
  auto profile = TemporaryDirectory::create("text-export-chromium-");
  if (std::holds_alternative<std::string>(profile)) {
    return ReaderFailure{"chromium cannot start: " + std::get<std::string>(profile)};
  }
  TemporaryDirectory& directory = std::get<TemporaryDirectory>(profile);
  auto child =
      ChildProcess::start(browser_arguments(options, directory.path()), {{3, true}, {4, false}});
  if (std::holds_alternative<std::string>(child)) {
    return ReaderFailure{"chromium cannot start: " + std::get<std::string>(child) + "; " +
                         std::string(PACKAGE_HINT)};
  }
  auto browser = std::make_unique<Browser>(options, std::move(directory),
                                           std::move(std::get<ChildProcess>(child)));
  if (auto failed = browser->greet()) {
    return ReaderFailure{*failed};
  }
  return std::unique_ptr<ChromiumReader>(std::move(browser));
}

}  // namespace text_export_spike
