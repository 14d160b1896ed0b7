/*
 * Runs one browser on its own thread and hands it tasks through a single slot. serve launches the
 * browser, sets ready_ and then waits for tasks; begin fills task_, and finish waits until serve
 * has emptied it. One mutex guards this state, and one condition variable wakes both sides.
 */
#include "browser_thread.hpp"

#include <utility>
#include <variant>

namespace text_export_spike::browser {

BrowserThread::BrowserThread(const Launcher& launcher, const BrowserOptions& options)
    : thread_([this, &launcher, options] { serve(launcher, options); }) {}

BrowserThread::~BrowserThread() {
  ask_to_stop();
}

void BrowserThread::ask_to_stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

void stop_all(std::vector<std::unique_ptr<BrowserThread>>& threads) {
  // All are asked before clear() joins the first thread, so the closes overlap.
  for (const std::unique_ptr<BrowserThread>& thread : threads) {
    thread->ask_to_stop();
  }
  threads.clear();
}

std::optional<ReaderFailure> BrowserThread::started() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return ready_; });
  return failure_;
}

void BrowserThread::begin(std::function<void(BrowserReader&)> task) {
  {
    const std::lock_guard lock(mutex_);
    task_ = std::move(task);
  }
  changed_.notify_all();
}

void BrowserThread::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !task_; });
}

void BrowserThread::serve(const Launcher& launcher, const BrowserOptions& options) {
  auto made = launch(launcher, options);
  std::unique_lock lock(mutex_);
  if (auto* failed = std::get_if<ReaderFailure>(&made)) {
    failure_ = std::move(*failed);
  } else {
    browser_ = std::get<std::unique_ptr<BrowserReader>>(std::move(made));
  }
  ready_ = true;
  changed_.notify_all();
  while (browser_) {
    changed_.wait(lock, [this] { return stopping_ || task_; });
    // A task still in the slot runs even when stopping_ is set.
    if (!task_) {
      break;
    }
    // Unlocked, so that ask_to_stop does not block while the task runs.
    lock.unlock();
    task_(*browser_);
    lock.lock();
    // Emptied only after the call, since finish takes an empty slot as done.
    task_ = nullptr;
    changed_.notify_all();
  }
  // The browser is stopped on the thread that started it.
  std::unique_ptr<BrowserReader> ending = std::move(browser_);
  lock.unlock();
  ending.reset();
}

}  // namespace text_export_spike::browser
