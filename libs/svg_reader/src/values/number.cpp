/*
 * Scans white space, separators and decimal numbers at the front of a string_view. consume_number
 * first finds the end of the number by the grammar, then lets std::from_chars convert just that
 * span, and uses magnitude_below_one to sort out-of-range results into zero or failure.
 * parse_number and parse_number_list trim the text once and then call consume_number, once or
 * until the text runs out.
 */
#include "values/number.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace svg_reader::values {

void skip_whitespace(std::string_view& text) {
  std::size_t i = 0;
  while (i < text.size() && is_whitespace(text[i])) {
    ++i;
  }
  text.remove_prefix(i);
}

std::string_view trim_whitespace(std::string_view text) {
  skip_whitespace(text);
  while (!text.empty() && is_whitespace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool skip_comma_whitespace(std::string_view& text) {
  skip_whitespace(text);
  if (text.empty() || text.front() != ',') {
    // White space is gone even when the result is false, so the view starts at the next token
    // either way.
    return false;
  }
  text.remove_prefix(1);
  skip_whitespace(text);
  return true;
}

namespace {

std::size_t count_digits(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && is_digit(text[i])) {
    ++i;
  }
  return i - from;
}

// Whether an unsigned number of the grammar below is smaller than 1 in magnitude, judged from its
// digits alone: tells a value beyond a double's range apart as an underflow, which reads as zero
// as CSS rounds it, from an overflow, which is no number.
[[nodiscard]] bool magnitude_below_one(std::string_view number) {
  // For 0.005 there is one integer digit and the 5 sits at index 4, so the order is -(4 - 1) = -3;
  // for 123 it is 3 - 0 - 1 = 2.
  const std::size_t integer_digits = count_digits(number, 0);
  const std::size_t leading_digit = number.find_first_not_of("0.");
  if (leading_digit == std::string_view::npos || !is_digit(number[leading_digit])) {
    return true;  // all zeros
  }
  // The decimal order of the leading significant digit: 0 for 1 to 9, -1 for 0.1 to 0.9, ...
  const long long order = leading_digit < integer_digits
                              ? static_cast<long long>(integer_digits - leading_digit) - 1
                              : -static_cast<long long>(leading_digit - integer_digits);
  long long exponent = 0;
  const std::size_t e = number.find_first_of("eE");
  if (e != std::string_view::npos) {
    // consume_number passes an e only with a digit after its optional sign, so number[e + 1]
    // exists.
    const bool negative = number[e + 1] == '-';
    constexpr long long saturation = 1'000'000'000;
    for (std::size_t i = e + 1; i < number.size(); ++i) {
      if (is_digit(number[i])) {
        // The cap keeps the exponent from overflowing long long however many digits it has.
        exponent = std::min(saturation, exponent * 10 + (number[i] - '0'));
      }
    }
    exponent = negative ? -exponent : exponent;
  }
  return order + exponent < 0;
}

}  // namespace

std::optional<double> consume_number(std::string_view& text) {
  std::size_t i = 0;
  const bool plus = !text.empty() && text[0] == '+';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    ++i;
  }
  const std::size_t integer_digits = count_digits(text, i);
  i += integer_digits;
  std::size_t fraction_digits = 0;
  if (i < text.size() && text[i] == '.') {
    fraction_digits = count_digits(text, i + 1);
    // A dot counts when a digit stands on either side: 1. and .5 are numbers, a lone dot is not.
    if (integer_digits > 0 || fraction_digits > 0) {
      i += 1 + fraction_digits;
    }
  }
  if (integer_digits == 0 && fraction_digits == 0) {
    return std::nullopt;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t exponent = i + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
      ++exponent;
    }
    const std::size_t exponent_digits = count_digits(text, exponent);
    if (exponent_digits > 0) {
      i = exponent + exponent_digits;
    }
  }
  // from_chars takes no leading "+", and after one no "-" can follow.
  const std::size_t from = plus ? 1 : 0;
  const bool negative = text[0] == '-';
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + from, text.data() + i, value);
  // An out-of-range result still sets end past the whole pattern, so it gets through this test to
  // the underflow check.
  if (end != text.data() + i) {
    return std::nullopt;
  }
  // Here 1e-999 becomes 0 and -1e-999 becomes -0, while 1e999 fails.
  if (error == std::errc::result_out_of_range &&
      magnitude_below_one(text.substr(from + (negative ? 1 : 0), i - from - (negative ? 1 : 0)))) {
    value = negative ? -0.0 : 0.0;
  } else if (error != std::errc{} || !std::isfinite(value)) {
    return std::nullopt;
  }
  text.remove_prefix(i);
  return value;
}

bool fits_float(double value) {
  // NaN compares false and infinity exceeds the limit, so both are refused.
  return std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());
}

std::optional<double> parse_number(std::string_view text) {
  text = trim_whitespace(text);
  const auto value = consume_number(text);
  if (!value || !text.empty()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::vector<double>> parse_number_list(std::string_view text) {
  text = trim_whitespace(text);
  std::vector<double> numbers;
  while (!text.empty()) {
    const auto value = consume_number(text);
    if (!value) {
      return std::nullopt;
    }
    numbers.push_back(*value);
    // A comma must be followed by a number: "1," stops here and "1,,2" at the next consume_number.
    if (skip_comma_whitespace(text) && text.empty()) {
      return std::nullopt;
    }
  }
  return numbers;
}

}  // namespace svg_reader::values
