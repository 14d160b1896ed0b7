#include "launch.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "page_batch.hpp"
#include "page_pictures.hpp"

namespace text_export_spike::browser {
namespace {

using readers::ChildProcess;
using readers::Clock;
using readers::TemporaryDirectory;

class RunningBrowser final : public BrowserReader {
 public:
  RunningBrowser(const Launcher& launcher, const BrowserOptions& options,
                 TemporaryDirectory profile, ChildProcess child)
      : name_(launcher.name()),
        differences_(launcher.differences().begin(), launcher.differences().end()),
        options_(options),
        profile_(std::move(profile)),
        child_(std::make_unique<ChildProcess>(std::move(child))) {}

  RunningBrowser(const RunningBrowser&) = delete;
  RunningBrowser& operator=(const RunningBrowser&) = delete;

  ~RunningBrowser() override {
    // After a failure everything has already been released, and before a connection there is
    // nobody to ask, so both cases go straight to release().
    if (!failure_ && transport_) {
      // A polite close lets the browser end its helpers itself; stop() then kills whatever is
      // left of the group.
      const auto deadline = Clock::now() + std::chrono::seconds(5);
      // The close and the wait share one deadline: five seconds for both, not five for each.
      if (transport_->close_browser(deadline)) {
        (void)child_->wait_for_end(deadline);
      }
    }
    release();
  }

  // The reader is of no use when the browser does not get ready.
  std::optional<std::string> connect(const Launcher& launcher) {
    auto connected = launcher.connect(*child_, options_.start_time_limit,
                                      Clock::now() + options_.start_time_limit);
    if (const auto* reason = std::get_if<std::string>(&connected)) {
      return fail(name_ + " did not start: " + *reason);
    }
    Connection& connection = std::get<Connection>(connected);
    transport_ = std::move(connection.transport);
    version_ = std::move(connection.version);
    batch_.emplace(name_, options_, *transport_);
    pictures_.emplace(name_, options_, *transport_);
    return std::nullopt;
  }

  [[nodiscard]] ReaderIdentity identity() const override {
    return {name_, version_, differences_, options_.executable.string()};
  }
  [[nodiscard]] pid_t browser_process() const override { return child_->pid(); }
  [[nodiscard]] std::filesystem::path profile_directory() const override { return profile_.path(); }

  [[nodiscard]] ReadResult read(std::span<const Document> documents) override {
    if (failure_) {
      return ReaderFailure{*failure_};
    }
    auto read = batch_->read(documents);
    if (auto* failed = std::get_if<ReaderFailure>(&read)) {
      const std::string whole = fail(failed->message);
      // What the failure did to the browser comes after the documents' names too.
      if (failed->documents) {
        failed->documents->after += whole.substr(failed->message.size());
      }
      failed->message = whole;
      return std::move(*failed);
    }
    return std::get<std::vector<DocumentReading>>(std::move(read));
  }

  [[nodiscard]] DrawResult draw(std::span<const Document> documents, double scale) override {
    if (failure_) {
      return ReaderFailure{*failure_};
    }
    auto drawn = pictures_->draw(documents, scale);
    if (auto* failed = std::get_if<std::string>(&drawn)) {
      return ReaderFailure{fail(*failed)};
    }
    return std::get<std::vector<DocumentPicture>>(std::move(drawn));
  }

 private:
  std::string fail(const std::string& message) {
    // A browser that closed its connection is on its way out; its end is worth the wait, since
    // it tells whether it crashed or was killed.
    (void)child_->wait_for_end(Clock::now() + std::chrono::seconds(1));
    // Asked before release(), which stops the browser itself: afterwards an end of its own could
    // not be told from the one caused here.
    const std::optional<std::string> ended_before = child_->ended();
    release();
    failure_ = message +
               (ended_before ? " (" + name_ + " " + *ended_before + "; what it left was stopped"
                             : " (" + name_ + " was stopped") +
               " and its profile removed)";
    return *failure_;
  }

  // The connection goes before the browser it speaks to.
  void release() {
    pictures_.reset();
    batch_.reset();
    transport_.reset();
    child_->stop();
    profile_.remove();
  }

  std::string name_;
  std::vector<std::string> differences_;
  BrowserOptions options_;
  TemporaryDirectory profile_;
  std::unique_ptr<ChildProcess> child_;
  std::unique_ptr<Transport> transport_;
  std::optional<PageBatch> batch_;
  std::optional<PagePictures> pictures_;
  std::string version_;
  std::optional<std::string> failure_;
};

// A home and the XDG directories inside the profile, so that nothing the browser or its
// libraries write (crash reports, caches, dconf, downloads) lands in the user's home, and all of
// it goes with the profile. The runtime directory is the owner's alone, as the XDG rules want.
// The temporary directory stays the caller's (the audit gives each run one of its own): Chromium
// makes a Unix socket in it, whose path may not be longer than 107 bytes, and a directory in the
// profile would take it over that.
std::variant<std::vector<std::string>, std::string> private_places(
    const std::filesystem::path& profile) {
  const std::filesystem::path home = profile / "home";
  const std::vector<std::pair<std::string, std::filesystem::path>> places{
      {"HOME", home},
      {"XDG_CONFIG_HOME", home / ".config"},
      {"XDG_CACHE_HOME", home / ".cache"},
      {"XDG_DATA_HOME", home / ".local" / "share"},
      {"XDG_STATE_HOME", home / ".local" / "state"},
      {"XDG_RUNTIME_DIR", profile / "run"},
  };
  std::vector<std::string> environment;
  for (const auto& [name, place] : places) {
    std::error_code error;
    std::filesystem::create_directories(place, error);
    if (error) {
      return "cannot create " + place.string() + ": " + error.message();
    }
    environment.push_back(name + "=" + place.string());
  }
  if (::chmod((profile / "run").c_str(), 0700) != 0) {
    return "cannot make " + (profile / "run").string() + " private: " + std::strerror(errno);
  }
  return environment;
}

}  // namespace

// No value means success, so a browser that needs nothing in its profile can keep this default.
std::optional<std::string> Launcher::prepare_profile(const std::filesystem::path&) const {
  return std::nullopt;
}

std::vector<std::string> Launcher::environment(const std::filesystem::path&) const {
  return {};
}

bool Launcher::private_network() const {
  return false;
}

std::variant<std::unique_ptr<BrowserReader>, ReaderFailure> launch(const Launcher& launcher,
                                                                   const BrowserOptions& options) {
  const std::string name(launcher.name());
  const std::string hint = "install the Debian package \"" + std::string(launcher.package()) + "\"";
  if (::access(options.executable.c_str(), X_OK) != 0) {
    return ReaderFailure{name + " is not installed (no " + options.executable.string() +
                         "): " + hint};
  }
  auto profile = TemporaryDirectory::create("text-export-" + name + "-");
  if (const auto* error = std::get_if<std::string>(&profile)) {
    return ReaderFailure{name + " cannot start: " + *error};
  }
  TemporaryDirectory& directory = std::get<TemporaryDirectory>(profile);
  if (auto failed = launcher.prepare_profile(directory.path())) {
    return ReaderFailure{name + " cannot start: " + *failed};
  }
  auto places = private_places(directory.path());
  if (const auto* error = std::get_if<std::string>(&places)) {
    return ReaderFailure{name + " cannot start: " + *error};
  }
  std::vector<std::string> environment = std::get<std::vector<std::string>>(std::move(places));
  for (std::string& variable : launcher.environment(directory.path())) {
    environment.push_back(std::move(variable));
  }
  auto child = ChildProcess::start(launcher.arguments(options, directory.path()),
                                   launcher.channels(), environment, launcher.private_network());
  if (const auto* error = std::get_if<std::string>(&child)) {
    return ReaderFailure{name + " cannot start: " + *error + "; " + hint};
  }
  auto browser = std::make_unique<RunningBrowser>(launcher, options, std::move(directory),
                                                  std::move(std::get<ChildProcess>(child)));
  if (auto failed = browser->connect(launcher)) {
    return ReaderFailure{std::move(*failed)};
  }
  return std::unique_ptr<BrowserReader>(std::move(browser));
}

}  // namespace text_export_spike::browser
