// Numbers: the RFC 8259 grammar, checked byte by byte so that each refusal has its exact place,
// then the conversion. Integers that fit 64 bits stay exact until a reader converts them; every
// other number becomes the correctly rounded 64-bit float.
#include <json_reader/messages.hpp>
#include <json_reader/reader.hpp>
#include <json_reader/short_number.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <system_error>

namespace json_reader {
using detail::exact_powers_of_ten;
using detail::scan_short_number;
using detail::short_number_value;
using detail::ShortNumber;
using detail::word_room;

namespace {

// Far beyond any exponent that a double can reach, yet far from overflowing while digits of an
// absurdly long exponent keep coming.
constexpr std::int64_t exponent_cap = std::int64_t{1} << 50;

// 19 decimal digits always fit 64 bits.
constexpr std::int32_t mantissa_digits = 19;

// Clinger's exact path: a mantissa up to 2^53 and a power of ten up to 10^22 are both exact
// doubles, so one IEEE multiplication or division rounds correctly. Nothing when the number lies
// beyond it; the caller then needs the general conversion.
[[gnu::always_inline]] inline std::optional<double> exact_decimal(std::uint64_t mantissa,
                                                                  std::int64_t decimal_exponent,
                                                                  bool negative) {
  if (mantissa > (std::uint64_t{1} << 53) || decimal_exponent < -22 || decimal_exponent > 22) {
    return std::nullopt;
  }
  const auto magnitude = static_cast<double>(mantissa);
  const double value =
      decimal_exponent >= 0
          ? magnitude * exact_powers_of_ten[static_cast<std::size_t>(decimal_exponent)]
          : magnitude / exact_powers_of_ten[static_cast<std::size_t>(-decimal_exponent)];
  return negative ? -value : value;
}

// The value of the byte at `p` as a digit, or 10 or more when it is none.
[[gnu::always_inline]] inline unsigned digit_value(const char* p) {
  return static_cast<unsigned char>(*p) - unsigned{'0'};
}

bool is_digit_at(const char* p, const char* end) {
  return p < end && digit_value(p) < 10;
}

// The one-pass reading of a plain number: its digits gathered without a limit, and whether it is
// plain enough for the result to be exact.
struct PlainNumber {
  std::uint64_t mantissa = 0;
  std::ptrdiff_t digits = 0;
  std::ptrdiff_t fraction_digits = 0;
  std::int32_t exponent = 0;
  bool is_integer = true;
  bool plain = true;
};

[[gnu::always_inline]] inline const char* take_plain_digits(const char* p, const char* end,
                                                            std::uint64_t& mantissa) {
  for (unsigned digit = 0; p < end && (digit = digit_value(p)) < 10; ++p) {
    mantissa = mantissa * 10 + digit;
  }
  return p;
}

// int frac? exp?, without a refusal: what is not plain (a leading zero before more digits, a point
// or an exponent without digits, more than five exponent digits) only clears `plain`.
[[gnu::always_inline]] inline const char* scan_plain(const char* p, const char* end,
                                                     PlainNumber& number) {
  const char* const integer_begin = p;
  p = take_plain_digits(p, end, number.mantissa);
  number.digits = p - integer_begin;
  number.plain = number.digits == 1 || (number.digits > 1 && *integer_begin != '0');
  if (p < end && *p == '.') {
    const char* const fraction_begin = ++p;
    p = take_plain_digits(p, end, number.mantissa);
    number.fraction_digits = p - fraction_begin;
    number.digits += number.fraction_digits;
    number.plain = number.plain && number.fraction_digits > 0;
    number.is_integer = false;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative_exponent = p < end && *p == '-';
    p += p < end && (*p == '-' || *p == '+') ? 1 : 0;
    const char* const exponent_begin = p;
    std::int32_t exponent = 0;
    for (unsigned digit = 0; p < end && (digit = digit_value(p)) < 10; ++p) {
      exponent = exponent * 10 + static_cast<std::int32_t>(digit);
      if (p - exponent_begin > 4) {
        number.plain = false;
        break;
      }
    }
    number.plain = number.plain && p > exponent_begin;
    number.exponent = negative_exponent ? -exponent : exponent;
    number.is_integer = false;
  }
  number.plain = number.plain && number.digits <= mantissa_digits;
  return p;
}

// The first 19 digits of a number, integer and fraction, gathered into one integer.
struct Mantissa {
  std::uint64_t value = 0;
  std::int32_t digits = 0;  // taken into `value`, leading zeros included
  bool left_out = false;    // a digit came after the 19th

  const char* take_digits(const char* p, const char* end) {
    for (; is_digit_at(p, end); ++p) {
      if (digits < mantissa_digits) {
        value = value * 10 + digit_value(p);
        ++digits;
      } else {
        left_out = true;
      }
    }
    return p;
  }
};

// Why a part of a number is refused: the message, and the byte after which the failure lies.
struct Fault {
  const char* after;
  std::string_view message;
};

// int = "0" / digit1-9 *digit
std::optional<Fault> scan_integer(const char*& p, const char* end, Mantissa& mantissa) {
  if (p == end) {
    return Fault{p, syntax::eof_value};
  }
  if (*p == '0') {
    ++p;
    mantissa.digits = 1;
    return is_digit_at(p, end) ? std::optional(Fault{p + 1, syntax::invalid_number}) : std::nullopt;
  }
  if (!is_digit_at(p, end)) {
    return Fault{p + 1, syntax::invalid_number};
  }
  p = mantissa.take_digits(p, end);
  return std::nullopt;
}

// The digits of frac = "." 1*digit, the point already consumed.
std::optional<Fault> scan_fraction_digits(const char*& p, const char* end, Mantissa& mantissa) {
  const char* const begin = p;
  p = mantissa.take_digits(p, end);
  if (p != begin) {
    return std::nullopt;
  }
  return p == end ? Fault{p, syntax::eof_value} : Fault{p + 1, syntax::invalid_number};
}

// The sign and digits of exp = ("e" / "E") ["-" / "+"] 1*digit, the letter already consumed; the
// value saturates at exponent_cap.
std::optional<Fault> scan_exponent(const char*& p, const char* end, std::int64_t& out) {
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end) {
    return Fault{p, syntax::eof_value};
  }
  if (!is_digit_at(p, end)) {
    return Fault{p + 1, syntax::invalid_number};
  }
  std::int64_t exponent = 0;
  for (; is_digit_at(p, end); ++p) {
    exponent = std::min(exponent * 10 + digit_value(p), exponent_cap);
  }
  out = negative ? -exponent : exponent;
  return std::nullopt;
}

}  // namespace

bool Reader::scan_number(NumberText& out) {
  const char* const data = document_.data();
  const char* const end = data + document_.size();
  const auto offset = [data](const char* q) { return static_cast<std::size_t>(q - data); };
  const char* p = data + position_;
  out = NumberText{};
  out.begin = position_;
  out.negative = *p == '-';
  p += out.negative ? 1 : 0;

  Mantissa mantissa;
  out.integer_begin = offset(p);
  std::optional<Fault> fault = scan_integer(p, end, mantissa);
  out.integer_end = offset(p);
  if (!fault && p < end && *p == '.') {
    ++p;
    const std::int32_t integer_digits = mantissa.digits;
    out.fraction_begin = offset(p);
    fault = scan_fraction_digits(p, end, mantissa);
    out.fraction_end = offset(p);
    out.fraction_digits = mantissa.digits - integer_digits;
    out.is_integer = false;
  }
  if (!fault && p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    fault = scan_exponent(p, end, out.exponent);
    out.is_integer = false;
  }
  if (fault) {
    position_ = offset(fault->after);
    return fail(std::string(fault->message));
  }
  out.mantissa = mantissa.value;
  out.all_digits = !mantissa.left_out;
  position_ = offset(p);
  out.end = position_;
  return true;
}

bool Reader::convert_integer(const NumberText& text, Number& out) const {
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
  return false;
}

bool Reader::convert_number(const NumberText& text, Number& out) {
  if (text.is_integer && convert_integer(text, out)) {
    return true;
  }
  if (text.all_digits) {
    if (const auto value =
            exact_decimal(text.mantissa, text.exponent - text.fraction_digits, text.negative)) {
      out = Number{Number::Kind::Float, 0, 0, *value};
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

// Most numbers are short and plain: this path reads them in one pass, and hands everything else
// (long mantissas, far exponents, and every malformed number, for its exact refusal) to the
// complete scanner above, which starts again from the first byte.
bool Reader::read_number(Number& out) {
  const char* const data = document_.data();
  const char* p = data + position_;
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  const char* const end = data + document_.size();
  if (end - p >= word_room) {
    if (const ShortNumber number = scan_short_number(p); number.end != nullptr) {
      // -0 has no integer form; it stays a float so that its sign survives.
      if (number.is_integer && (!negative || number.mantissa != 0)) {
        out = negative ? Number{Number::Kind::Signed, 0,
                                -static_cast<std::int64_t>(number.mantissa), 0.0}
                       : Number{Number::Kind::Unsigned, number.mantissa, 0, 0.0};
      } else {
        out = Number{Number::Kind::Float, 0, 0, short_number_value(number, negative)};
      }
      position_ = static_cast<std::size_t>(number.end - data);
      return true;
    }
  }
  // Too many digits make the number not plain, so an overflowed mantissa is never used.
  PlainNumber number;
  p = scan_plain(p, end, number);
  if (!number.plain) {
    return read_number_completely(out);
  }
  if (number.is_integer &&
      (!negative || (number.mantissa != 0 && number.mantissa <= (std::uint64_t{1} << 63)))) {
    out = negative
              ? Number{Number::Kind::Signed, 0, static_cast<std::int64_t>(0 - number.mantissa), 0.0}
              : Number{Number::Kind::Unsigned, number.mantissa, 0, 0.0};
    position_ = static_cast<std::size_t>(p - data);
    return true;
  }
  if (const auto value =
          exact_decimal(number.mantissa, number.exponent - number.fraction_digits, negative)) {
    out = Number{Number::Kind::Float, 0, 0, *value};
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

bool Reader::read_f32_completely(float& out) {
  Number number;
  if (!read_number(number)) {
    return false;
  }
  out = number.to_f32();
  return true;
}

}  // namespace json_reader
