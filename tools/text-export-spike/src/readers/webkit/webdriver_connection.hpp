#pragma once

// A WebDriver endpoint on a loopback port: HTTP/1.1 requests with JSON bodies over one kept-alive
// connection, each answered in order. Every wait is bounded by the caller's deadline.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>
#include <text_export_spike/readers/child_process.hpp>

#include "transport.hpp"

namespace text_export_spike::webkit {

using browser::CallError;

class WebDriverConnection {
 public:
  /// Connects to 127.0.0.1:`port` through `socket` (an unconnected TCP socket that the connection
  /// then owns, made in the driver's network), or through a socket of its own when `socket` is
  /// -1, trying again while nothing listens there yet, until `deadline` or until `gone` (which may
  /// wait a moment) says the driver has ended; the message says why not (`limit` names the time it
  /// had, as "2 s").
  [[nodiscard]] static std::variant<WebDriverConnection, std::string> open(
      std::uint16_t port, readers::Clock::time_point deadline, std::string_view limit, int socket,
      const std::function<bool()>& gone);

  WebDriverConnection(WebDriverConnection&&) noexcept;
  WebDriverConnection& operator=(WebDriverConnection&&) noexcept;
  ~WebDriverConnection();

  /// Sends `method` (GET, POST, DELETE) for `path` with `body` (none when null) and gives the
  /// answer's "value". An answer that reports a WebDriver error is `refused`, with the driver's
  /// error and message, or `crashed` when the driver says the page's process ended.
  [[nodiscard]] std::variant<nlohmann::json, CallError> call(std::string_view method,
                                                             const std::string& path,
                                                             const nlohmann::json& body,
                                                             readers::Clock::time_point deadline);

 private:
  struct State;
  explicit WebDriverConnection(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

/// What an answer of the driver with HTTP status `status` and body `body` means: its "value", or
/// why the command failed.
[[nodiscard]] std::variant<nlohmann::json, CallError> answer_of(unsigned status,
                                                                std::string_view body);

}  // namespace text_export_spike::webkit
