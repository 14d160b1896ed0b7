#include <text_export_spike/number_format.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace text_export_spike {
namespace {

// A finite float as its shortest round-trip decimal digits d1 d2 ... dk and the power of ten at
// which d1 stands: value = ±d1.d2...dk × 10^exponent. Zero has the one digit "0" and exponent 0.
struct ShortestDigits {
  bool negative = false;
  std::array<char, 9> digit_buffer{};  // a float never needs more than 9 significant digits
  std::size_t digit_count = 0;
  int exponent = 0;

  [[nodiscard]] std::string_view digits() const { return {digit_buffer.data(), digit_count}; }
};

// std::to_chars in scientific form without a precision gives exactly the shortest digits that
// read back to the same float, e.g. "-1.35e+01"; this takes that text apart. Working from these
// digits, and never from the exact binary expansion, keeps 0.1 as "0.1".
ShortestDigits shortest_digits(float finite_value) {
  // 32 characters hold every float: "-1.1754944e-38" is among the longest.
  std::array<char, 32> text{};
  char* const end = std::to_chars(text.data(), text.data() + text.size(), finite_value,
                                  std::chars_format::scientific)
                        .ptr;
  ShortestDigits result;
  const char* at = text.data();
  if (*at == '-') {
    result.negative = true;
    ++at;
  }
  for (; *at != 'e'; ++at) {
    if (*at != '.') {
      result.digit_buffer[result.digit_count++] = *at;
    }
  }
  ++at;  // 'e'
  if (*at == '+') {
    ++at;
  }
  std::from_chars(at, end, result.exponent);
  return result;
}

// Plain notation from the shortest digits, padded with zeros on either side as the exponent
// asks. The fractional part is left out when there is none, unless `min_one_fraction_digit`
// asks for ".0".
void append_positional(std::string& out, const ShortestDigits& number,
                       bool min_one_fraction_digit) {
  if (number.negative) {
    out += '-';
  }
  const std::string_view digits = number.digits();
  if (number.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-number.exponent - 1), '0');
    out += digits;
    return;
  }
  const auto integer_digits = static_cast<std::size_t>(number.exponent) + 1;
  if (digits.size() <= integer_digits) {
    out += digits;
    out.append(integer_digits - digits.size(), '0');
    if (min_one_fraction_digit) {
      out += ".0";
    }
    return;
  }
  out += digits.substr(0, integer_digits);
  out += '.';
  out += digits.substr(integer_digits);
}

// "1.25e-7", "2e16": a point only when there is more than one digit, no plus sign.
void append_exponent_form(std::string& out, const ShortestDigits& number) {
  if (number.negative) {
    out += '-';
  }
  const std::string_view digits = number.digits();
  out += digits.front();
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += 'e';
  // A float's decimal exponent has at most two digits and a sign.
  std::array<char, 8> exponent_text{};
  char* const end = std::to_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(),
                                  number.exponent)
                        .ptr;
  out.append(exponent_text.data(), end);
}

// NaN and the infinities have no digits; returns false for every finite value.
bool append_non_finite(std::string& out, float value) {
  if (std::isnan(value)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0.0F ? "-inf" : "inf";
    return true;
  }
  return false;
}

template <typename Append>
std::string formatted(float value, Append append) {
  std::string out;
  append(out, value);
  return out;
}

}  // namespace

void append_svg_number(std::string& out, float value) {
  if (append_non_finite(out, value)) {
    return;
  }
  append_positional(out, shortest_digits(value), false);
}

std::string svg_number(float value) {
  return formatted(value, append_svg_number);
}

void append_debug_float(std::string& out, float value) {
  if (append_non_finite(out, value)) {
    return;
  }
  // The bounds are the floats nearest to 0.0001 and 1e16, compared as floats.
  constexpr float SMALLEST_POSITIONAL = 1e-4F;
  constexpr float FIRST_EXPONENT_FORM = 1e16F;
  const float magnitude = std::fabs(value);
  const ShortestDigits number = shortest_digits(value);
  if (magnitude == 0.0F || (magnitude >= SMALLEST_POSITIONAL && magnitude < FIRST_EXPONENT_FORM)) {
    append_positional(out, number, true);
  } else {
    append_exponent_form(out, number);
  }
}

std::string debug_float(float value) {
  return formatted(value, append_debug_float);
}

}  // namespace text_export_spike
