#pragma once

// A browser lays a page out on one of its threads, so one browser keeps one core busy whatever
// the number of its pages: a reader given more cores starts that many browsers and hands each
// a contiguous share of every batch, read at once.

#include <memory>
#include <variant>

#include <text_export_spike/browser_reader.hpp>

#include "launch.hpp"

namespace text_export_spike::browser {

/// A reader of up to `options.pages` browsers as `launcher` describes, each on a thread of its
/// own: the first is started now, the others when a batch first has documents for them, as many
/// at once as it needs. With `pages` 0 or 1, one browser on the calling thread, which must
/// outlive it. A browser that cannot start fails the reader, with its message, and the others
/// are stopped.
[[nodiscard]] std::variant<std::unique_ptr<BrowserReader>, ReaderFailure> launch_pages(
    std::shared_ptr<const Launcher> launcher, const BrowserOptions& options);

}  // namespace text_export_spike::browser
