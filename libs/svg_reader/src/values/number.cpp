#include "values/number.hpp"

#include <charconv>
#include <cmath>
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
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + from, text.data() + i, value);
  if (error != std::errc{} || end != text.data() + i || !std::isfinite(value)) {
    return std::nullopt;
  }
  text.remove_prefix(i);
  return value;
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
    if (skip_comma_whitespace(text) && text.empty()) {
      return std::nullopt;
    }
  }
  return numbers;
}

}  // namespace svg_reader::values
