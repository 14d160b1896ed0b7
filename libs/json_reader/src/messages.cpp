/*
 * Builds the texts of the reader's errors. One group of functions words the refusal itself, and
 * the describe functions word the value that was found, to be passed in as `found`. They hold no
 * state and return new strings, so a caller may drop its views afterwards. The most involved part
 * is format_float, which lays out the shortest digits of a double by hand.
 */
#include <json_reader/messages.hpp>
#include <json_reader/reader.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include <debug_string/debug_string.hpp>

namespace json_reader {
namespace {

// The pieces of a message in one string, sized once. Chains of `"text" + std::string(...)` also
// make GCC 12 at -O3 warn of an overlap in the copies (-Wrestrict) that cannot happen.
std::string concat(std::initializer_list<std::string_view> pieces) {
  // The pieces are only views. A temporary such as the result of std::to_string lives until the
  // end of the caller's full expression, which is long enough for the copies below.
  std::size_t size = 0;
  for (const std::string_view piece : pieces) {
    size += piece.size();
  }
  std::string out;
  out.reserve(size);
  for (const std::string_view piece : pieces) {
    out.append(piece);
  }
  return out;
}

}  // namespace

std::string invalid_type(std::string_view found, std::string_view expected) {
  return concat({"invalid type: ", found, ", expected ", expected});
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return concat({"invalid value: ", found, ", expected ", expected});
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return concat({"invalid length ", std::to_string(length), ", expected ", expected});
}

std::string missing_field(std::string_view field) {
  return concat({"missing field `", field, "`"});
}

std::string duplicate_field(std::string_view field) {
  return concat({"duplicate field `", field, "`"});
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> variants) {
  return concat({"unknown variant `", name, "`, expected ", variant_list(variants)});
}

// Gives "nothing" for no names, then `a`, then `a` or `b`, and from three names on: one of `a`,
// `b`, `c`.
std::string variant_list(std::span<const std::string_view> variants) {
  const auto quoted = [](std::string_view name) { return concat({"`", name, "`"}); };
  switch (variants.size()) {
    case 0:
      return "nothing";
    case 1:
      return quoted(variants[0]);
    case 2:
      return concat({quoted(variants[0]), " or ", quoted(variants[1])});
    default:
      break;
  }
  std::string list = "one of ";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    list += i == 0 ? "" : ", ";
    list += quoted(variants[i]);
  }
  return list;
}

std::string describe_bool(bool value) {
  return value ? "boolean `true`" : "boolean `false`";
}

std::string describe_number(const Number& number) {
  // `kind` says which of the value members counts; the others are left at zero by the number
  // reader.
  switch (number.kind) {
    case Number::Kind::Unsigned:
      return concat({"integer `", std::to_string(number.unsigned_value), "`"});
    case Number::Kind::Signed:
      return concat({"integer `", std::to_string(number.signed_value), "`"});
    case Number::Kind::Float:
      break;
  }
  return concat({"floating point `", format_float(number.float_value), "`"});
}

std::string describe_string(std::string_view text) {
  return concat({"string ", debug_string::quoted(text)});
}

std::string format_float(double value) {
  // Zero is settled first, with signbit, because -0.0 == 0.0 holds and the comparison alone would
  // lose the sign.
  if (value == 0.0) {
    return std::signbit(value) ? "-0.0" : "0.0";
  }
  char buffer[32];
  // Without a precision, to_chars writes the fewest digits that read back as the same double. That
  // is at most 24 characters here, such as a sign, 17 digits, a point and e-308, so the buffer
  // suffices.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view shortest(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = shortest.find('e');
  if (e == std::string_view::npos) {
    return std::string(shortest);  // inf or nan, which a JSON number never reads as
  }
  std::string_view sign;
  std::string digits;
  for (const char c : shortest.substr(0, e)) {
    if (c == '-') {
      sign = "-";
    } else if (c != '.') {
      digits += c;
    }
  }
  // `digits` times 10^(point - length): the decimal point falls after `point` digits.
  const int exponent = std::atoi(std::string(shortest.substr(e + 1)).c_str());
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;
  // A whole number is filled up with zeros: 1200 arrives as 1.2e+03, so the digits are 12 and
  // point is 4, which gives 1200.0. The limit of 16 makes 1e16 the first power of ten written with
  // an exponent.
  if (length <= point && point <= 16) {
    return concat({sign, digits, std::string(static_cast<std::size_t>(point - length), '0'), ".0"});
  }
  // Here the point falls inside the digits: 12.5 has the digits 125 and point 2.
  if (0 < point && point <= 16) {
    const std::string_view all = digits;
    return concat({sign, all.substr(0, static_cast<std::size_t>(point)), ".",
                   all.substr(static_cast<std::size_t>(point))});
  }
  // For 0.0015 the digits are 15 and point is -2, so two zeros go in between. The smallest power
  // of ten written this way is 0.00001, with point -4; 1e-6 keeps its exponent.
  if (-5 < point && point <= 0) {
    return concat({sign, "0.", std::string(static_cast<std::size_t>(-point), '0'), digits});
  }
  const std::string_view all = digits;
  // A single digit takes no point, so the result is 1e16 and not 1.e16.
  const std::string mantissa =
      length == 1 ? digits : concat({all.substr(0, 1), ".", all.substr(1)});
  return concat({sign, mantissa, "e", std::to_string(exponent)});
}

}  // namespace json_reader
