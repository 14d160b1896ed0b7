#pragma once

// One asynchronous operation on a connection to a browser, run until it completes or its
// deadline passes: what the connections over TCP (Firefox's BiDi, WebKit's WebDriver) share. A
// late operation is cancelled by closing the socket, and the connection is of no further use.

#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/error.hpp>

#include "transport.hpp"

namespace text_export_spike::browser {

/// Runs the operation that `start` begins (given a completion handler) on `io`. `broken` is the
/// connection's state, set once an operation failed or was late; `close` closes its socket;
/// `peer` names the other end in the messages ("the browser", "the driver").
template <typename Start, typename Close>
std::optional<CallError> call_before(boost::asio::io_context& io, bool& broken,
                                     std::string_view peer, Start start, Close close,
                                     readers::Clock::time_point deadline) {
  if (broken) {
    return CallError{CallError::Kind::closed,
                     "the connection to " + std::string(peer) + " is closed"};
  }
  std::optional<boost::beast::error_code> result;
  start([&result](boost::beast::error_code error, auto&&...) { result = error; });
  io.restart();
  io.run_until(deadline);
  if (!result) {
    broken = true;
    close();
    io.restart();
    io.run();
    return CallError{CallError::Kind::timed_out, "no answer in time"};
  }
  if (*result) {
    broken = true;
    return CallError{CallError::Kind::closed,
                     "the connection to " + std::string(peer) + " ended: " + result->message()};
  }
  return std::nullopt;
}

}  // namespace text_export_spike::browser
