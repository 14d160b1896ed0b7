#pragma once

// What a browser's remote control must offer for the documents to be read in its pages: each
// browser speaks its own protocol (the DevTools pipe, WebDriver BiDi), the reading above it is
// one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <text_export_spike/readers/child_process.hpp>

namespace text_export_spike::browser {

/// Why a command got no answer.
struct CallError {
  enum class Kind {
    timed_out,  // no answer before the deadline
    closed,     // the connection ended (the browser exited or was killed)
    crashed,    // the page that the command addressed crashed
    refused,    // the browser answered with an error
  };
  Kind kind;
  std::string message;
};

/// A page the transport opened, as it names it.
using PageId = std::string;

/// A window onto a page: its size in CSS pixels, and device pixels per CSS pixel.
struct View {
  int width = 0;
  int height = 0;
  double scale = 1.0;
};

/// A region of a page in CSS pixels.
struct Clip {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
};

class Transport {
 public:
  Transport() = default;
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;
  virtual ~Transport() = default;

  /// A new blank page, every request of which is failed (the documents are self-contained and
  /// nothing may reach the network), except for the data: URLs that embed the font.
  [[nodiscard]] virtual std::variant<PageId, CallError> open_page(
      readers::Clock::time_point deadline) = 0;
  virtual void close_page(const PageId& page, readers::Clock::time_point deadline) = 0;

  /// The value of `function` (a JavaScript function expression) called with `arguments` (its
  /// arguments as JSON texts, comma separated) in `page`, its promise awaited. An exception in
  /// the page is `refused`.
  [[nodiscard]] virtual std::variant<nlohmann::json, CallError> evaluate(
      const PageId& page, std::string_view function, const std::string& arguments,
      readers::Clock::time_point deadline) = 0;

  /// As `evaluate`, the value given back as its JSON text (JSON.stringify in the page), for a
  /// caller that reads a large answer its own way rather than as a tree; "null" for a value that
  /// JSON cannot write. By default the page's text travels as the value of `evaluate`.
  [[nodiscard]] virtual std::variant<std::string, CallError> evaluate_text(
      const PageId& page, std::string_view function, const std::string& arguments,
      readers::Clock::time_point deadline);

  /// `evaluate` for a transport whose pages give their values as JSON text (evaluate_text): the
  /// text parsed, null where it is not JSON.
  [[nodiscard]] std::variant<nlohmann::json, CallError> evaluate_by_text(
      const PageId& page, std::string_view function, const std::string& arguments,
      readers::Clock::time_point deadline);

  /// Loads `url` as the page's own document; a document the browser cannot load is `refused`.
  [[nodiscard]] virtual std::optional<CallError> navigate(const PageId& page,
                                                          const std::string& url,
                                                          readers::Clock::time_point deadline) = 0;

  /// Shows `page` from now on in a window of `view`'s size, at its device scale, as a screen of
  /// that density shows it.
  [[nodiscard]] virtual std::optional<CallError> set_view(const PageId& page, const View& view,
                                                          readers::Clock::time_point deadline) = 0;

  /// The PNG bytes of the region `clip` of `page`, in CSS pixels from the page's top-left corner
  /// and at the page's device scale.
  [[nodiscard]] virtual std::variant<std::vector<std::uint8_t>, CallError> capture(
      const PageId& page, const Clip& clip, readers::Clock::time_point deadline) = 0;

  /// Asks the browser to end itself; false when it did not take the request.
  [[nodiscard]] virtual bool close_browser(readers::Clock::time_point deadline) = 0;
};

}  // namespace text_export_spike::browser
