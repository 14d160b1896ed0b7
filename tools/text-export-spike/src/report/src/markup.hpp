#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <text_export_spike/text_sink.hpp>

namespace text_export_report {

/// The page being written. Literal markup of the report's own goes through `raw`; every string
/// that comes from the input goes through `text`, which is safe both as element content (HTML
/// and inline SVG) and inside a double- or single-quoted attribute value.
class Markup {
 public:
  /// A fragment, kept whole: str() is all of it.
  Markup() = default;
  /// A page handed to `drain` in pieces as it is written, the rest on finish(), so that a page
  /// of many rows is never held whole.
  explicit Markup(std::function<void(std::string_view)> drain) : out_(std::move(drain)) {}

  Markup& raw(std::string_view markup) {
    out_ += markup;
    return *this;
  }
  /// Escapes & < > " ' so that the text can neither open nor close a tag, an attribute, a
  /// comment or a CDATA section, as every output of the tool escapes markup
  /// (append_markup_text): a NUL, which HTML parsers drop or replace, becomes U+FFFD.
  Markup& text(std::string_view text);
  /// The number form of every output of the tool (number_text).
  Markup& number(float value);
  /// A figure the run measured (a deviation, a position), to the fixed decimals every output
  /// shows them with (figure_text).
  Markup& figure(float value);
  /// The shortest digits without an exponent and without ".0" on whole numbers: for figures
  /// that read as prose, such as "10 pt".
  Markup& plain_number(float value);
  /// A coordinate rounded to hundredths, without trailing zeros: the pictures need no more.
  Markup& coordinate(double value);
  Markup& count(std::size_t value);

  /// What is held: all of a fragment.
  [[nodiscard]] std::string& str() { return out_.text(); }
  void finish() { out_.finish(); }

 private:
  text_export_spike::TextSink out_;
};

}  // namespace text_export_report
