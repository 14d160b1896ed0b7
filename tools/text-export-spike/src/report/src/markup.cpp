/*
 * Formats strings and numbers and appends them to the page's sink. Each method returns the page,
 * so a caller can chain literal markup and values in the order they are to appear.
 */
#include "markup.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include <text_export_spike/number_format.hpp>
#include <text_export_spike/output_text.hpp>

namespace text_export_report {

Markup& Markup::text(std::string_view text) {
  text_export_spike::append_markup_text(out_.text(), text);
  // The escaped text went straight into the sink's string, so the sink is asked afterwards whether
  // a piece is due to be passed on.
  out_.pass_on_if_full();
  return *this;
}

Markup& Markup::number(float value) {
  out_ += text_export_spike::number_text(value);
  return *this;
}

Markup& Markup::figure(float value) {
  out_ += text_export_spike::figure_text(value);
  return *this;
}

Markup& Markup::plain_number(float value) {
  text_export_spike::append_svg_number(out_.text(), value);
  out_.pass_on_if_full();
  return *this;
}

Markup& Markup::coordinate(double value) {
  // A non-finite coordinate would make the whole attribute invalid; such items are not drawn,
  // and this keeps the markup well-formed should one slip through.
  double rounded = std::isfinite(value) ? std::round(value * 100.0) / 100.0 : 0.0;
  // -0.004 rounds to -0.0, which compares equal to 0.0 and is replaced by it.
  if (rounded == 0.0) {
    rounded = 0.0;  // no "-0"
  }
  std::array<char, 32> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), rounded,
                                    std::chars_format::fixed, 2);
  std::string_view written(digits.data(), static_cast<std::size_t>(result.ptr - digits.data()));
  // Two decimals are always written, so the point stops this loop: "100.00" becomes "100." and
  // then "100", not "1".
  while (written.back() == '0') {
    written.remove_suffix(1);
  }
  if (written.back() == '.') {
    written.remove_suffix(1);
  }
  out_ += written;
  return *this;
}

Markup& Markup::count(std::size_t value) {
  std::array<char, 24> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out_ += std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data()));
  return *this;
}

}  // namespace text_export_report
