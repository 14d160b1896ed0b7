// Numbers: the RFC 8259 grammar, checked byte by byte so that each refusal has its exact place,
// then the conversion. Integers that fit 64 bits stay exact until a reader converts them; every
// other number becomes the correctly rounded 64-bit float.
#include <json_reader/messages.hpp>
#include <json_reader/reader.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <system_error>

namespace json_reader {
namespace {

// Far beyond any exponent that a double can reach, yet far from overflowing while digits of an
// absurdly long exponent keep coming.
constexpr std::int64_t exponent_cap = std::int64_t{1} << 50;

// 19 decimal digits always fit 64 bits.
constexpr std::int32_t mantissa_digits = 19;

constexpr std::array<double, 23> exact_powers_of_ten = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

bool Reader::scan_number(NumberText& out) {
  const char* const data = document_.data();
  const char* const end = data + document_.size();
  const char* p = data + position_;
  const auto digit_at = [end](const char* q) {
    return q < end && static_cast<unsigned char>(*q - '0') < 10;
  };
  // Fails with the byte at `q` (or the end) as the last one looked at.
  const auto fail_at = [&](const char* q, std::string_view message) {
    position_ = static_cast<std::size_t>(q - data);
    return fail(std::string(message));
  };
  // Digits go into the mantissa while it has room for them.
  std::uint64_t mantissa = 0;
  std::int32_t digits_taken = 0;
  const char* first_left_out = nullptr;
  const auto take_digits = [&](const char* q) {
    for (; digit_at(q); ++q) {
      if (digits_taken < mantissa_digits) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
        ++digits_taken;
      } else if (first_left_out == nullptr) {
        first_left_out = q;
      }
    }
    return q;
  };

  out.begin = position_;
  out.negative = *p == '-';
  if (out.negative) {
    ++p;
  }
  if (p == end) {
    return fail_at(p, syntax::eof_value);
  }
  out.integer_begin = static_cast<std::size_t>(p - data);
  if (*p == '0') {
    ++p;
    digits_taken = 1;
    if (digit_at(p)) {
      return fail_at(p + 1, syntax::invalid_number);
    }
  } else if (digit_at(p)) {
    p = take_digits(p);
  } else {
    return fail_at(p + 1, syntax::invalid_number);
  }
  out.integer_end = static_cast<std::size_t>(p - data);
  out.is_integer = true;
  out.fraction_digits = 0;
  out.exponent = 0;

  if (p < end && *p == '.') {
    ++p;
    out.fraction_begin = static_cast<std::size_t>(p - data);
    const std::int32_t integer_digits = digits_taken;
    p = take_digits(p);
    out.fraction_end = static_cast<std::size_t>(p - data);
    out.fraction_digits = digits_taken - integer_digits;
    if (out.fraction_begin == out.fraction_end) {
      return p == end ? fail_at(p, syntax::eof_value) : fail_at(p + 1, syntax::invalid_number);
    }
    out.is_integer = false;
  }

  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative_exponent = false;
    if (p < end && (*p == '+' || *p == '-')) {
      negative_exponent = *p == '-';
      ++p;
    }
    if (p == end) {
      return fail_at(p, syntax::eof_value);
    }
    if (!digit_at(p)) {
      return fail_at(p + 1, syntax::invalid_number);
    }
    std::int64_t exponent = 0;
    for (; digit_at(p); ++p) {
      exponent = std::min(exponent * 10 + (*p - '0'), exponent_cap);
    }
    out.exponent = negative_exponent ? -exponent : exponent;
    out.is_integer = false;
  }
  out.mantissa = mantissa;
  out.all_digits = first_left_out == nullptr;
  position_ = static_cast<std::size_t>(p - data);
  out.end = position_;
  return true;
}

bool Reader::convert_number(const NumberText& text, Number& out) {
  if (text.is_integer) {
    std::uint64_t magnitude = text.mantissa;
    bool fits = true;
    if (!text.all_digits) {  // 20 digits or more: recount with an overflow check
      constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
      magnitude = 0;
      for (std::size_t i = text.integer_begin; i < text.integer_end && fits; ++i) {
        const unsigned digit = byte_at(i) - '0';
        fits = magnitude <= (max - digit) / 10;
        magnitude = magnitude * 10 + digit;
      }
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

  // Exact fast path (Clinger): a mantissa below 2^53 and a power of ten up to 10^22 are both
  // exact doubles, so one IEEE multiplication or division rounds correctly.
  const std::int64_t decimal_exponent = text.exponent - text.fraction_digits;
  if (text.all_digits && text.mantissa <= (std::uint64_t{1} << 53) && decimal_exponent >= -22 &&
      decimal_exponent <= 22) {
    const auto mantissa = static_cast<double>(text.mantissa);
    double value =
        decimal_exponent >= 0
            ? mantissa * exact_powers_of_ten[static_cast<std::size_t>(decimal_exponent)]
            : mantissa / exact_powers_of_ten[static_cast<std::size_t>(-decimal_exponent)];
    out = Number{Number::Kind::Float, 0, 0, text.negative ? -value : value};
    return true;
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

// Most numbers are short and plain: this path reads them in one pass, and hands everything else
// (long mantissas, far exponents, and every malformed number, for its exact refusal) to the
// complete scanner above, which starts again from the first byte.
bool Reader::read_number(Number& out) {
  const char* const data = document_.data();
  const char* const end = data + document_.size();
  const char* p = data + position_;
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  // The digits are gathered without a limit; too many of them send the number to the slow path,
  // so an overflowed mantissa is never used.
  std::uint64_t mantissa = 0;
  const auto take_digits = [&](const char* q) {
    for (unsigned digit = 0;
         q < end && (digit = static_cast<unsigned char>(*q) - unsigned{'0'}) < 10; ++q) {
      mantissa = mantissa * 10 + digit;
    }
    return q;
  };
  const char* const integer_begin = p;
  p = take_digits(p);
  const auto integer_digits = p - integer_begin;
  bool plain = integer_digits == 1 || (integer_digits > 1 && *integer_begin != '0');
  std::ptrdiff_t fraction_digits = 0;
  bool is_integer = true;
  if (p < end && *p == '.') {
    const char* const fraction_begin = ++p;
    p = take_digits(p);
    fraction_digits = p - fraction_begin;
    plain = plain && fraction_digits > 0;
    is_integer = false;
  }
  std::int32_t exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative_exponent = p < end && *p == '-';
    p += p < end && (*p == '-' || *p == '+') ? 1 : 0;
    const char* const exponent_begin = p;
    for (unsigned digit = 0;
         p < end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p) {
      exponent = exponent * 10 + static_cast<std::int32_t>(digit);
      if (p - exponent_begin > 4) {
        plain = false;
        break;
      }
    }
    plain = plain && p > exponent_begin;
    exponent = negative_exponent ? -exponent : exponent;
    is_integer = false;
  }
  plain = plain && integer_digits + fraction_digits <= mantissa_digits;

  if (plain && is_integer &&
      (!negative || (mantissa != 0 && mantissa <= (std::uint64_t{1} << 63)))) {
    out = negative ? Number{Number::Kind::Signed, 0, static_cast<std::int64_t>(0 - mantissa), 0.0}
                   : Number{Number::Kind::Unsigned, mantissa, 0, 0.0};
    position_ = static_cast<std::size_t>(p - data);
    return true;
  }
  const auto decimal_exponent = exponent - fraction_digits;
  if (plain && mantissa <= (std::uint64_t{1} << 53) && decimal_exponent >= -22 &&
      decimal_exponent <= 22) {
    const auto magnitude = static_cast<double>(mantissa);
    const double value =
        decimal_exponent >= 0
            ? magnitude * exact_powers_of_ten[static_cast<std::size_t>(decimal_exponent)]
            : magnitude / exact_powers_of_ten[static_cast<std::size_t>(-decimal_exponent)];
    out = Number{Number::Kind::Float, 0, 0, negative ? -value : value};
    position_ = static_cast<std::size_t>(p - data);
    return true;
  }
  return read_number_completely(out);
}

// Kept out of line, so that the one-pass path above keeps its registers to itself.
bool Reader::read_number_completely(Number& out) {
  NumberText text;
  return scan_number(text) && convert_number(text, out);
}

}  // namespace json_reader
