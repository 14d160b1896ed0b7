/*
 * Speaks WebDriver BiDi with the browser over one WebSocket, turning asynchronous socket
 * operations into calls that wait until a deadline. open connects and shakes hands; after that
 * call sends a command and reads messages until the answer with its id arrives. Events are read
 * only inside that loop, so a request the browser holds is answered only while some call is
 * waiting. Commands and the answers to held requests draw their ids from the same counter, which
 * keeps them apart.
 */
#include "bidi_connection.hpp"

#include <unistd.h>

#include <optional>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "deadline_call.hpp"
#include "json_field.hpp"

namespace text_export_spike::firefox {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Json = nlohmann::json;
using browser::text_field;
using readers::Clock;

// Gives a shared empty object when the field is missing or is not an object, so lookups can be
// chained without checks. The reference may point into the argument, which must therefore outlive
// it.
const Json& object_field(const Json& object, const char* key) {
  static const Json empty = Json::object();
  if (!object.is_object()) {
    return empty;
  }
  const auto found = object.find(key);
  return found != object.end() && found->is_object() ? *found : empty;
}

}  // namespace

struct BidiConnection::State {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> socket{io};
  beast::flat_buffer buffer;
  // Set when a message cannot be understood, and handed to call_before with every later operation.
  bool broken = false;

  // Start receives the completion handler and begins exactly one asynchronous operation with it.
  // Every socket operation of the connection goes through here, so all share the same deadline
  // handling.
  template <typename Start>
  std::optional<CallError> run(Start start, Clock::time_point deadline) {
    return browser::call_before(
        io, broken, "the browser", start,
        [this] {
          // Closing the TCP socket makes a pending operation on it finish with an error; an error
          // from the close itself changes nothing.
          beast::error_code ignored;
          beast::get_lowest_layer(socket).socket().close(ignored);
        },
        deadline);
  }
};

BidiConnection::BidiConnection(std::unique_ptr<State> state) : state_(std::move(state)) {}
BidiConnection::BidiConnection(BidiConnection&&) noexcept = default;
BidiConnection& BidiConnection::operator=(BidiConnection&&) noexcept = default;
BidiConnection::~BidiConnection() = default;

std::variant<BidiConnection, std::string> BidiConnection::open(std::uint16_t port,
                                                               Clock::time_point deadline,
                                                               int given_socket) {
  auto state = std::make_unique<State>();
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  auto& socket = state->socket;
  if (given_socket >= 0) {
    // An open socket is connected as it is: in the network it was made in.
    beast::error_code error;
    // Until assign succeeds the descriptor does not belong to the stream, so the failure path has
    // to close it by hand.
    beast::get_lowest_layer(socket).socket().assign(asio::ip::tcp::v4(), given_socket, error);
    if (error) {
      ::close(given_socket);
      return "cannot use the socket made for the browser: " + error.message();
    }
  }
  if (auto failed = state->run(
          [&](auto handler) { beast::get_lowest_layer(socket).async_connect(endpoint, handler); },
          deadline)) {
    return "cannot connect to the browser on 127.0.0.1:" + std::to_string(port) + ": " +
           failed->message;
  }
  // No Origin header: the browser accepts only clients that are not web pages.
  const std::string host = "127.0.0.1:" + std::to_string(port);
  if (auto failed = state->run(
          [&](auto handler) { socket.async_handshake(host, "/session", handler); }, deadline)) {
    return "the browser refused the WebSocket handshake on " + host + ": " + failed->message;
  }
  socket.text(true);
  // A batch's answer holds every character of up to a few hundred documents.
  socket.read_message_max(256U * 1024U * 1024U);
  return BidiConnection(std::move(state));
}

std::optional<CallError> BidiConnection::send(const Json& message, Clock::time_point deadline) {
  // Needs a name of its own: asio::buffer only points at these bytes, and they must stay alive
  // during the write.
  const std::string text = message.dump();
  auto& socket = state_->socket;
  return state_->run([&](auto handler) { socket.async_write(asio::buffer(text), handler); },
                     deadline);
}

std::variant<Json, CallError> BidiConnection::next_message(Clock::time_point deadline) {
  auto& buffer = state_->buffer;
  auto& socket = state_->socket;
  // async_read appends to the buffer, so the previous message would otherwise stand in front of
  // this one.
  buffer.clear();
  if (auto failed =
          state_->run([&](auto handler) { socket.async_read(buffer, handler); }, deadline)) {
    return *failed;
  }
  const std::string text = beast::buffers_to_string(buffer.data());
  // With exceptions turned off, a parse error comes back as a discarded value. Valid JSON that is
  // no object, such as an array, is refused in the same way.
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    state_->broken = true;
    return CallError{CallError::Kind::closed, "the browser sent a message that is not JSON"};
  }
  return message;
}

std::optional<CallError> BidiConnection::answer_request(const Json& event,
                                                        Clock::time_point deadline) {
  const Json& params = object_field(event, "params");
  const auto blocked = params.find("isBlocked");
  // An event whose request is not held needs no answer; a missing or non-boolean flag counts as
  // not held.
  if (blocked == params.end() || !blocked->is_boolean() || !blocked->get<bool>()) {
    return std::nullopt;
  }
  const Json& request = object_field(params, "request");
  const std::string id = text_field(request, "request");
  const std::string url = text_field(request, "url");
  // Only a match at position 0 counts, so a URL that merely contains "data:" further on is failed.
  const bool embedded = url.rfind("data:", 0) == 0;
  // The answer to this command is skipped like any other with an id nobody waits for.
  return send({{"id", next_id_++},
               {"method", embedded ? "network.continueRequest" : "network.failRequest"},
               {"params", {{"request", id}}}},
              deadline);
}

std::variant<Json, CallError> BidiConnection::call(std::string_view method, Json params,
                                                   Clock::time_point deadline) {
  const std::int64_t id = next_id_++;
  if (auto failed =
          send({{"id", id}, {"method", method}, {"params", std::move(params)}}, deadline)) {
    return *failed;
  }
  // The same deadline covers the send, each read and each request answered on the way, so a stream
  // of events cannot prolong the wait. If this call has id 5 and a held request is answered with
  // id 6, the reply to 6 is skipped and the loop goes on until 5 comes.
  for (;;) {
    auto message = next_message(deadline);
    if (std::holds_alternative<CallError>(message)) {
      return message;
    }
    const Json& value = std::get<Json>(message);
    const std::string type = text_field(value, "type");
    if (type == "event") {
      if (text_field(value, "method") == "network.beforeRequestSent") {
        if (auto failed = answer_request(value, deadline)) {
          return *failed;
        }
      }
      continue;
    }
    const auto answered = value.find("id");
    if (answered == value.end() || !answered->is_number_integer() ||
        answered->get<std::int64_t>() != id) {
      continue;
    }
    if (type == "error") {
      return CallError{CallError::Kind::refused,
                       text_field(value, "error") + ": " + text_field(value, "message")};
    }
    // A success without a result object yields an empty object, so callers can look up fields in
    // it directly.
    return object_field(value, "result");
  }
}

}  // namespace text_export_spike::firefox
