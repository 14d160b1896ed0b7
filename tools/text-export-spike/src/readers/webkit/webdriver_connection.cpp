/*
 * Connects to a driver on loopback and exchanges JSON commands with it over HTTP, one request and
 * one response at a time. open retries a plain non-blocking socket until a connection is taken,
 * then hands it to the Beast stream inside State. call sends its request and reads the response
 * through State::run, and answer_of turns status and body into a value or a CallError. The stream,
 * read buffer and broken flag in State carry over from one call to the next.
 */
#include "webdriver_connection.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "deadline_call.hpp"
#include "json_field.hpp"

namespace text_export_spike::webkit {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Json = nlohmann::json;
using browser::text_field;
using readers::Clock;

// One attempt to connect `fd` to 127.0.0.1:`port` within `deadline`: 0 when connected, else the
// errno that says why not (ETIMEDOUT when the deadline passed).
int connect_once(int fd, std::uint16_t port, Clock::time_point deadline) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return 0;
  }
  if (errno != EINPROGRESS) {
    return errno;
  }
  pollfd wanted{fd, POLLOUT, 0};
  // The cast drops fractions, so 0.9 ms left counts as 0 and times out. The check before poll also
  // matters because a negative timeout would make poll wait without limit.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0 || ::poll(&wanted, 1, static_cast<int>(left.count())) <= 0) {
    return ETIMEDOUT;
  }
  // Writable means only that the attempt has finished, not that it succeeded. SO_ERROR holds the
  // outcome, 0 for success or, say, ECONNREFUSED, and reading it clears it from the socket.
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
    return errno;
  }
  return error;
}

}  // namespace

struct WebDriverConnection::State {
  // Declared before the stream, which is built on it and must be destroyed first.
  asio::io_context io;
  beast::tcp_stream stream{io};
  // Kept between calls because a read may take in bytes beyond the current response, which belong
  // to the next one.
  beast::flat_buffer buffer;
  std::string host;
  bool broken = false;

  template <typename Start>
  std::optional<CallError> run(Start start, Clock::time_point deadline) {
    return browser::call_before(
        io, broken, "the driver", start,
        [this] {
          beast::error_code ignored;
          stream.socket().close(ignored);
        },
        deadline);
  }
};

WebDriverConnection::WebDriverConnection(std::unique_ptr<State> state) : state_(std::move(state)) {}
WebDriverConnection::WebDriverConnection(WebDriverConnection&&) noexcept = default;
WebDriverConnection& WebDriverConnection::operator=(WebDriverConnection&&) noexcept = default;
// Defined here, where State is complete, because unique_ptr cannot delete an incomplete type.
WebDriverConnection::~WebDriverConnection() = default;

std::variant<WebDriverConnection, std::string> WebDriverConnection::open(
    std::uint16_t port, Clock::time_point deadline, std::string_view limit, int socket,
    const std::function<bool()>& gone) {
  const std::string where = "127.0.0.1:" + std::to_string(port);
  int fd = socket >= 0 ? socket : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return "cannot make a socket for the driver: " + std::string(std::strerror(errno));
  }
  // Until the stream takes over the descriptor it is a bare number, so each failure from here on
  // has to close it, including a socket the caller passed in.
  const auto give_up = [&fd](std::string message) {
    ::close(fd);
    return message;
  };
  // Non-blocking mode makes connect return EINPROGRESS, so that poll can bound the wait by the
  // deadline.
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    return give_up("cannot use the socket made for the driver: " +
                   std::string(std::strerror(errno)));
  }
  // The driver listens a moment after it starts, and says nothing when it does: a refused
  // connection is tried again until it takes one. Linux lets a refused TCP socket connect anew
  // once it has reported the refusal, the second time as "aborted".
  for (;;) {
    const int error = connect_once(fd, port, deadline);
    if (error == 0) {
      break;
    }
    if (error == ETIMEDOUT) {
      return give_up("it took no connection on " + where + " within " + std::string(limit));
    }
    if (error != ECONNREFUSED && error != ECONNABORTED) {
      return give_up("cannot connect to the driver on " + where + ": " + std::strerror(error));
    }
    // This is also the loop's only pause: a refusal on loopback comes back at once, so a gone that
    // does not wait would make the loop spin.
    if (gone()) {
      return give_up("it ended before it took a connection on " + where);
    }
    // An attempt refused straight away never looks at the clock, so the deadline is checked here
    // too.
    if (Clock::now() >= deadline) {
      return give_up("it took no connection on " + where + " within " + std::string(limit));
    }
  }
  auto state = std::make_unique<State>();
  beast::error_code error;
  state->stream.socket().assign(asio::ip::tcp::v4(), fd, error);
  if (error) {
    return give_up("cannot use the socket made for the driver: " + error.message());
  }
  state->host = where;
  return WebDriverConnection(std::move(state));
}

std::variant<Json, CallError> WebDriverConnection::call(std::string_view method,
                                                        const std::string& path, const Json& body,
                                                        Clock::time_point deadline) {
  http::request<http::string_body> request{
      http::string_to_verb(beast::string_view(method.data(), method.size())), path, 11};
  request.set(http::field::host, state_->host);
  request.keep_alive(true);
  if (!body.is_null()) {
    request.set(http::field::content_type, "application/json; charset=utf-8");
    request.body() = body.dump();
  }
  // Derives Content-Length from the body, so it must follow the body's assignment.
  request.prepare_payload();
  auto& stream = state_->stream;
  // Write and read share one deadline: with 2 s left and 0.5 s spent writing, the read has 1.5 s.
  // The operation refers to the local request without copying it.
  if (auto failed = state_->run([&](auto handler) { http::async_write(stream, request, handler); },
                                deadline)) {
    return *failed;
  }
  // A parser holds a single message, so each call needs a new one.
  http::response_parser<http::string_body> parser;
  // A screenshot of a large page at a high scale is tens of megabytes of base64.
  parser.body_limit(512U * 1024U * 1024U);
  parser.header_limit(64U * 1024U);
  if (auto failed = state_->run(
          [&](auto handler) { http::async_read(stream, state_->buffer, parser, handler); },
          deadline)) {
    return *failed;
  }
  const auto& response = parser.get();
  if (!response.keep_alive()) {
    // The answer is whole; the next call finds the connection closed.
    state_->broken = true;
  }
  return answer_of(response.result_int(), response.body());
}

std::variant<Json, CallError> answer_of(unsigned status, std::string_view body) {
  // With exceptions off, malformed or empty text gives a discarded value, reported below as
  // refused.
  const Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("value")) {
    return CallError{CallError::Kind::refused, "the driver's answer (HTTP " +
                                                   std::to_string(status) + ") is not WebDriver's"};
  }
  // Indexing a const object needs the key to exist, which the contains check guarantees.
  const Json& value = parsed["value"];
  if (status == 200) {
    return value;
  }
  const std::string error = text_field(value, "error");
  const std::string message = text_field(value, "message");
  // Status 500 with an empty error and the message "x" gives "HTTP 500: x".
  std::string text = error.empty() ? "HTTP " + std::to_string(status) : error;
  if (!message.empty()) {
    text += ": " + message;
  }
  // WebKit names a web process that ended in the message of the error it answers with.
  const bool crashed = message.find("crash") != std::string::npos ||
                       message.find("process terminated") != std::string::npos;
  return CallError{crashed ? CallError::Kind::crashed : CallError::Kind::refused, text};
}

}  // namespace text_export_spike::webkit
