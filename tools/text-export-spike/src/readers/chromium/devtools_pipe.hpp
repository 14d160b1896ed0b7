#pragma once

// The browser's remote-debugging protocol over the two descriptors of --remote-debugging-pipe:
// JSON messages, each ended by a NUL byte, commands answered by id, events in between.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>
#include <text_export_spike/readers/child_process.hpp>

#include "transport.hpp"

namespace text_export_spike::chromium {

using browser::CallError;

class DevToolsPipe {
 public:
  /// `child` was started with channel 0 read by the browser as descriptor 3 and channel 1
  /// written by it as descriptor 4; it must outlive the pipe.
  explicit DevToolsPipe(readers::ChildProcess& child) : child_(child) {}

  /// Sends `method` with `params` (an object) to the page session `session` (empty: the
  /// browser) and waits for the answer's result, skipping the events that come in between.
  [[nodiscard]] std::variant<nlohmann::json, CallError> call(std::string_view method,
                                                             nlohmann::json params,
                                                             const std::string& session,
                                                             readers::Clock::time_point deadline);

 private:
  // The next whole message, or why none came.
  std::variant<nlohmann::json, CallError> next_message(readers::Clock::time_point deadline);

  // Fails a request that a page started: the documents are self-contained, and nothing may
  // reach the network.
  std::optional<CallError> refuse_request(const nlohmann::json& event,
                                          readers::Clock::time_point deadline);

  readers::ChildProcess& child_;
  std::string received_;
  std::int64_t next_id_ = 1;
};

}  // namespace text_export_spike::chromium
