#pragma once

// The browser's WebDriver BiDi endpoint on a loopback port: one WebSocket, JSON commands
// answered by id, events in between. Every wait is bounded by the caller's deadline.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>
#include <text_export_spike/readers/child_process.hpp>

#include "transport.hpp"

namespace text_export_spike::firefox {

using browser::CallError;

class BidiConnection {
 public:
  /// Connects to ws://127.0.0.1:`port`/session through `socket` (an unconnected TCP socket
  /// that the connection then owns, made in the browser's network), or through a socket of its
  /// own when `socket` is -1; the message says why not.
  [[nodiscard]] static std::variant<BidiConnection, std::string> open(
      std::uint16_t port, readers::Clock::time_point deadline, int socket = -1);

  BidiConnection(BidiConnection&&) noexcept;
  BidiConnection& operator=(BidiConnection&&) noexcept;
  ~BidiConnection();

  /// Sends `method` with `params` (an object) and waits for the answer's result. Requests that
  /// pages start and that the session intercepts are answered on the way: those for data: URLs
  /// go on, every other one fails, so that nothing leaves the machine.
  [[nodiscard]] std::variant<nlohmann::json, CallError> call(std::string_view method,
                                                             nlohmann::json params,
                                                             readers::Clock::time_point deadline);

 private:
  struct State;
  explicit BidiConnection(std::unique_ptr<State> state);

  std::variant<nlohmann::json, CallError> next_message(readers::Clock::time_point deadline);
  std::optional<CallError> send(const nlohmann::json& message, readers::Clock::time_point deadline);
  std::optional<CallError> answer_request(const nlohmann::json& event,
                                          readers::Clock::time_point deadline);

  std::unique_ptr<State> state_;
  std::int64_t next_id_ = 1;
};

}  // namespace text_export_spike::firefox
