#pragma once

// A browser lays a page out on one of its threads, so one browser keeps one core busy whatever
// the number of its pages: a reader given more cores starts that many browsers and hands each
// a contiguous share of every batch, read at once.

#include <memory>
#include <variant>

#include <text_export_spike/browser_reader.hpp>

#include "launch.hpp"

namespace text_export_spike::browser {

/// Starts `options.pages` browsers as `launcher` describes (one when it is 0 or 1), one after
/// the other on the calling thread, which must outlive them. The first that cannot start fails
/// the whole, with its message, and stops the others.
[[nodiscard]] std::variant<std::unique_ptr<BrowserReader>, ReaderFailure> launch_pages(
    const Launcher& launcher, const BrowserOptions& options);

}  // namespace text_export_spike::browser
