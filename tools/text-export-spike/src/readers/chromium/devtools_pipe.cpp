/*
 * Turns one command into one result over a pipe of NUL-ended JSON messages. `call` numbers and
 * writes a command, then pulls messages through `next_message` until one carries its id, and hands
 * paused requests to `refuse_request` on the way. Bytes that arrive beyond one message stay in
 * `received_` for the next read, even across calls. Commands and refusals draw ids from the same
 * `next_id_`, so the answer to a refusal is not mistaken for the one awaited. Messages are read
 * only while a call is waiting.
 */
#include "devtools_pipe.hpp"

#include <cstddef>
#include <utility>

namespace text_export_spike::chromium {
namespace {

constexpr std::size_t TO_BROWSER = 0;
constexpr std::size_t FROM_BROWSER = 1;

// Callers compare with `done` first, so that case is listed only to name every value. `closed` and
// `failed` give the same kind and differ in their text alone.
CallError wait_error(readers::WaitEnd end) {
  switch (end) {
    case readers::WaitEnd::timed_out:
      return {CallError::Kind::timed_out, "no answer in time"};
    case readers::WaitEnd::closed:
      return {CallError::Kind::closed, "the browser closed its end of the pipe"};
    case readers::WaitEnd::failed:
    case readers::WaitEnd::done:
      break;
  }
  return {CallError::Kind::closed, "the pipe to the browser failed"};
}

// `message` must be an object, which `next_message` ensures. A crash in another session gives
// false, and `call` then skips it as an ordinary event.
bool is_crash_of(const nlohmann::json& message, const std::string& session) {
  const auto method = message.find("method");
  if (method == message.end() || !method->is_string()) {
    return false;
  }
  if (*method == "Inspector.targetCrashed") {
    const auto of = message.find("sessionId");
    return of != message.end() && of->is_string() && *of == session;
  }
  return false;
}

bool is_paused_request(const nlohmann::json& message) {
  const auto method = message.find("method");
  return method != message.end() && method->is_string() && *method == "Fetch.requestPaused";
}

}  // namespace

// An empty result means either that the refusal was sent or that the event lacked what a refusal
// needs; an error means that the send failed.
std::optional<CallError> DevToolsPipe::refuse_request(const nlohmann::json& event,
                                                      readers::Clock::time_point deadline) {
  // The const `[]` of the JSON library needs a key that exists, so each one used here is checked
  // with `contains` first. `contains` is also false when `params` is not an object.
  const nlohmann::json* params = event.contains("params") ? &event["params"] : nullptr;
  if (params == nullptr || !params->contains("requestId") || !event.contains("sessionId")) {
    return std::nullopt;
  }
  // Sent without waiting for its answer, which the loop in `call` skips like any other.
  const nlohmann::json command = {
      {"id", next_id_++},
      {"method", "Fetch.failRequest"},
      {"sessionId", event["sessionId"]},
      {"params", {{"requestId", (*params)["requestId"]}, {"errorReason", "BlockedByClient"}}}};
  std::string text = command.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // dump() escapes control characters inside strings, so this is the one raw NUL in the text and
  // marks the end of the message.
  text.push_back('\0');
  const readers::WaitEnd sent = child_.send(TO_BROWSER, text, deadline);
  if (sent != readers::WaitEnd::done) {
    return wait_error(sent);
  }
  return std::nullopt;
}

std::variant<nlohmann::json, CallError> DevToolsPipe::next_message(
    readers::Clock::time_point deadline) {
  for (;;) {
    // One receive may bring part of a message or several. With `A NUL B` in the buffer, A is
    // returned now, and B waits for its own NUL in a later pass or call.
    const std::size_t end = received_.find('\0');
    if (end != std::string::npos) {
      nlohmann::json message = nlohmann::json::parse(std::string_view(received_).substr(0, end),
                                                     nullptr, /*allow_exceptions=*/false);
      // Erased only after parsing, because the view points into `received_`, and before the check,
      // so that a bad message is not met again.
      received_.erase(0, end + 1);
      if (message.is_discarded() || !message.is_object()) {
        return CallError{CallError::Kind::closed, "the browser sent a message that is not JSON"};
      }
      return message;
    }
    const readers::WaitEnd got = child_.receive(FROM_BROWSER, received_, deadline);
    if (got != readers::WaitEnd::done) {
      return wait_error(got);
    }
  }
}

std::variant<nlohmann::json, CallError> DevToolsPipe::call(std::string_view method,
                                                           nlohmann::json params,
                                                           const std::string& session,
                                                           readers::Clock::time_point deadline) {
  const std::int64_t id = next_id_++;
  nlohmann::json command = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) {
    command["sessionId"] = session;
  }
  // Strings that are not UTF-8 become U+FFFD rather than an exception; callers check their
  // documents before they get here.
  std::string text = command.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text.push_back('\0');
  const readers::WaitEnd sent = child_.send(TO_BROWSER, text, deadline);
  if (sent != readers::WaitEnd::done) {
    return wait_error(sent);
  }
  for (;;) {
    // The same deadline serves the send and every read, so a stream of events cannot prolong the
    // wait.
    auto message = next_message(deadline);
    if (std::holds_alternative<CallError>(message)) {
      return message;
    }
    nlohmann::json& answer = std::get<nlohmann::json>(message);
    // Looked at before the id, since the event carries none and waiting on would only run into the
    // deadline. Calls to the browser itself, with an empty session, pass over crashes.
    if (!session.empty() && is_crash_of(answer, session)) {
      return CallError{CallError::Kind::crashed, "the page crashed"};
    }
    if (is_paused_request(answer)) {
      if (auto refused = refuse_request(answer, deadline)) {
        return *refused;
      }
      continue;
    }
    const auto answer_id = answer.find("id");
    if (answer_id == answer.end() || !answer_id->is_number_integer() ||
        answer_id->get<std::int64_t>() != id) {
      continue;  // an event, or the late answer of an earlier command
    }
    // An `error` that is not an object has no `message` to find, so its whole JSON becomes the
    // text.
    if (const auto error = answer.find("error"); error != answer.end()) {
      const auto text_of = error->find("message");
      return CallError{CallError::Kind::refused, text_of != error->end() && text_of->is_string()
                                                     ? text_of->get<std::string>()
                                                     : error->dump()};
    }
    const auto result = answer.find("result");
    // An answer without a result still counts as success and gives an empty object.
    return result == answer.end() ? nlohmann::json::object() : std::move(*result);
  }
}

}  // namespace text_export_spike::chromium
