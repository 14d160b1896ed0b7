#include <json_reader/messages.hpp>
#include <json_reader/reader.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <debug_string/debug_string.hpp>

namespace json_reader {

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view field) {
  return "missing field `" + std::string(field) + "`";
}

std::string duplicate_field(std::string_view field) {
  return "duplicate field `" + std::string(field) + "`";
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> variants) {
  return "unknown variant `" + std::string(name) + "`, expected " + variant_list(variants);
}

std::string variant_list(std::span<const std::string_view> variants) {
  const auto quoted = [](std::string_view name) { return "`" + std::string(name) + "`"; };
  switch (variants.size()) {
    case 0:
      return "nothing";
    case 1:
      return quoted(variants[0]);
    case 2:
      return quoted(variants[0]) + " or " + quoted(variants[1]);
    default:
      break;
  }
  std::string list = "one of ";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    list += (i == 0 ? "" : ", ") + quoted(variants[i]);
  }
  return list;
}

std::string describe_bool(bool value) {
  return value ? "boolean `true`" : "boolean `false`";
}

std::string describe_number(const Number& number) {
  switch (number.kind) {
    case Number::Kind::Unsigned:
      return "integer `" + std::to_string(number.unsigned_value) + "`";
    case Number::Kind::Signed:
      return "integer `" + std::to_string(number.signed_value) + "`";
    case Number::Kind::Float:
      break;
  }
  return "floating point `" + format_float(number.float_value) + "`";
}

std::string describe_string(std::string_view text) {
  return "string " + debug_string::quoted(text);
}

std::string format_float(double value) {
  if (value == 0.0) {
    return std::signbit(value) ? "-0.0" : "0.0";
  }
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view shortest(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = shortest.find('e');
  if (e == std::string_view::npos) {
    return std::string(shortest);  // inf or nan, which a JSON number never reads as
  }
  std::string sign;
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
  if (length <= point && point <= 16) {
    return sign + digits + std::string(static_cast<std::size_t>(point - length), '0') + ".0";
  }
  if (0 < point && point <= 16) {
    return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  }
  if (-5 < point && point <= 0) {
    return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  }
  const std::string mantissa = length == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
  return sign + mantissa + "e" + std::to_string(exponent);
}

}  // namespace json_reader
