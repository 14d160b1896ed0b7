// Numbers: the RFC 8259 grammar, checked byte by byte so that each refusal has its exact place,
// then the conversion. Integers that fit 64 bits stay exact until a reader converts them; every
// other number becomes the correctly rounded 64-bit float.
#include <json_reader/messages.hpp>
#include <json_reader/reader.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace json_reader {
namespace {

constexpr bool is_digit(unsigned char c) noexcept {
  return c >= '0' && c <= '9';
}

// Far beyond any exponent that a double can reach, yet far from overflowing while digits of an
// absurdly long exponent keep coming.
constexpr std::int64_t exponent_cap = std::int64_t{1} << 50;

}  // namespace

float Number::to_f32() const noexcept {
  switch (kind) {
    case Kind::Unsigned:
      return static_cast<float>(unsigned_value);
    case Kind::Signed:
      return static_cast<float>(signed_value);
    case Kind::Float:
      break;
  }
  // IEEE 754 conversion: round to nearest, and beyond the largest float an infinity of the sign.
  return static_cast<float>(float_value);
}

bool Reader::scan_number(NumberText& out) {
  const std::size_t size = document_.size();
  out = NumberText{};
  out.begin = position_;
  if (byte_at(position_) == '-') {
    out.negative = true;
    ++position_;
  }
  if (position_ == size) {
    return fail(std::string(syntax::eof_value));
  }
  out.integer_begin = position_;
  const unsigned char lead = byte_at(position_++);
  if (lead == '0') {
    if (position_ < size && is_digit(byte_at(position_))) {
      return fail_at_next(std::string(syntax::invalid_number));
    }
  } else if (is_digit(lead)) {
    while (position_ < size && is_digit(byte_at(position_))) {
      ++position_;
    }
  } else {
    return fail(std::string(syntax::invalid_number));
  }
  out.integer_end = position_;

  if (position_ < size && byte_at(position_) == '.') {
    ++position_;
    out.fraction_begin = position_;
    while (position_ < size && is_digit(byte_at(position_))) {
      ++position_;
    }
    out.fraction_end = position_;
    if (out.fraction_begin == out.fraction_end) {
      return position_ == size ? fail(std::string(syntax::eof_value))
                               : fail_at_next(std::string(syntax::invalid_number));
    }
    out.is_integer = false;
  }

  if (position_ < size && (byte_at(position_) == 'e' || byte_at(position_) == 'E')) {
    ++position_;
    bool negative_exponent = false;
    if (position_ < size && (byte_at(position_) == '+' || byte_at(position_) == '-')) {
      negative_exponent = byte_at(position_) == '-';
      ++position_;
    }
    if (position_ == size) {
      return fail(std::string(syntax::eof_value));
    }
    const unsigned char first = byte_at(position_++);
    if (!is_digit(first)) {
      return fail(std::string(syntax::invalid_number));
    }
    std::int64_t exponent = first - '0';
    while (position_ < size && is_digit(byte_at(position_))) {
      exponent = std::min(exponent * 10 + (byte_at(position_) - '0'), exponent_cap);
      ++position_;
    }
    out.exponent = negative_exponent ? -exponent : exponent;
    out.is_integer = false;
  }
  out.end = position_;
  return true;
}

bool Reader::convert_number(const NumberText& text, Number& out) {
  if (text.is_integer) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t magnitude = 0;
    bool fits = true;
    for (std::size_t i = text.integer_begin; i < text.integer_end && fits; ++i) {
      const unsigned digit = byte_at(i) - '0';
      fits = magnitude <= (max - digit) / 10;
      magnitude = magnitude * 10 + digit;
    }
    constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
    if (fits && !text.negative) {
      out = Number{Number::Kind::Unsigned, magnitude, 0, 0.0};
      return true;
    }
    // -0 has no integer form; it stays a float so that its sign survives.
    if (fits && magnitude != 0 && magnitude <= most_negative) {
      const auto value = magnitude == most_negative ? std::numeric_limits<std::int64_t>::min()
                                                    : -static_cast<std::int64_t>(magnitude);
      out = Number{Number::Kind::Signed, 0, value, 0.0};
      return true;
    }
  }

  double value = 0.0;
  const char* first = document_.data() + text.begin;
  const char* last = document_.data() + text.end;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range) {
    // Too large or too small for a double: the first significant digit's decimal exponent says
    // which. Too small reads as a zero of the written sign.
    std::int64_t exponent = text.exponent;
    if (byte_at(text.integer_begin) != '0') {
      exponent += static_cast<std::int64_t>(text.integer_end - text.integer_begin) - 1;
    } else {
      const auto fraction =
          document_.substr(text.fraction_begin, text.fraction_end - text.fraction_begin);
      exponent -= static_cast<std::int64_t>(fraction.find_first_not_of('0')) + 1;
    }
    if (exponent > 0) {
      return fail(std::string(syntax::number_out_of_range));
    }
    value = text.negative ? -0.0 : 0.0;
  } else if (error != std::errc{} || end != last) {
    return fail(std::string(syntax::invalid_number));
  }
  out = Number{Number::Kind::Float, 0, 0, value};
  return true;
}

bool Reader::read_number(Number& out) {
  NumberText text;
  return scan_number(text) && convert_number(text, out);
}

}  // namespace json_reader
