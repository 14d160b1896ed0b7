#pragma once

// A browser started, used and stopped on a thread of its own: a browser is killed when the
// thread that started it ends, so a reader of many browsers keeps one thread for each, which
// also lets them start at once.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <text_export_spike/browser_reader.hpp>

#include "launch.hpp"

namespace text_export_spike::browser {

class BrowserThread {
 public:
  /// Starts the thread, which starts the browser; `launcher` is used only until started()
  /// returns.
  BrowserThread(const Launcher& launcher, const BrowserOptions& options);
  /// Stops the browser on its thread, after the task it is doing (ask_to_stop), and waits until
  /// it has stopped.
  ~BrowserThread();
  BrowserThread(const BrowserThread&) = delete;
  BrowserThread& operator=(const BrowserThread&) = delete;

  /// Waits until the browser has started; why it did not, if it did not.
  [[nodiscard]] std::optional<ReaderFailure> started();

  /// The started browser, for what it tells of itself; not for reading, which goes through
  /// `begin`.
  [[nodiscard]] const BrowserReader& browser() const { return *browser_; }

  /// Gives `task` the browser on its thread; `finish` waits until it is done. One task at a
  /// time, after started() said the browser runs.
  void begin(std::function<void(BrowserReader&)> task);
  void finish();

  /// Has the thread stop its browser after the task it is doing, without waiting for it: a
  /// browser's polite close takes seconds, so that the owner of many asks each before it waits
  /// for any (stop_all).
  void ask_to_stop();

 private:
  void serve(const Launcher& launcher, const BrowserOptions& options);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  bool stopping_ = false;
  std::optional<ReaderFailure> failure_;
  std::unique_ptr<BrowserReader> browser_;
  std::function<void(BrowserReader&)> task_;
  // Last, so that it ends before what it uses goes.
  std::jthread thread_;
};

/// Stops every browser of `threads` at once and waits until all have stopped.
void stop_all(std::vector<std::unique_ptr<BrowserThread>>& threads);

}  // namespace text_export_spike::browser
