#pragma once

// Where an output's text goes as it is made: kept whole in memory, or handed on in pieces as it
// grows, so that an output as large as a long label's every cluster need never be held at once.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace text_export_spike {

class TextSink {
 public:
  /// Text collected beyond this is handed on, so that a sink with a drain holds about this
  /// much at most.
  static constexpr std::size_t PIECE_SIZE = 64 * 1024;

  /// Keeps all of the text: text() is the whole output.
  TextSink() = default;
  /// Hands the text to `drain` in pieces of about PIECE_SIZE, in order, and what is left on
  /// finish(); text() is then never more than one piece.
  explicit TextSink(std::function<void(std::string_view)> drain) : drain_(std::move(drain)) {}

  TextSink& operator+=(std::string_view piece) {
    if (drain_ && piece.size() >= PIECE_SIZE) {
      // A large piece goes on as it is rather than through a copy.
      pass_on();
      drain_(piece);
      return *this;
    }
    buffer_ += piece;
    pass_on_if_full();
    return *this;
  }
  TextSink& operator+=(char c) {
    buffer_ += c;
    pass_on_if_full();
    return *this;
  }

  /// What is held: the whole output for a sink that keeps its text. A writer that appends to it
  /// directly (to escape text in place) calls pass_on_if_full() after.
  [[nodiscard]] std::string& text() { return buffer_; }

  void pass_on_if_full() {
    if (drain_ && buffer_.size() >= PIECE_SIZE) {
      pass_on();
    }
  }

  /// Hands on what is left; nothing for a sink that keeps its text.
  void finish() {
    if (drain_) {
      pass_on();
    }
  }

 private:
  void pass_on() {
    if (!buffer_.empty()) {
      drain_(buffer_);
      buffer_.clear();
    }
  }

  std::function<void(std::string_view)> drain_;
  std::string buffer_;
};

}  // namespace text_export_spike
