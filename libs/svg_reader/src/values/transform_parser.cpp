/*
 * Turns the text of a transform list into one matrix. The parser loop takes a function name and
 * then its parenthesised numbers off the front of a shrinking view, builds a matrix from the two
 * and multiplies it onto the product so far. Each helper reports failure as nullopt, which ends
 * the whole parse, so no partial product is returned. The range check against float is made once,
 * on the finished product.
 */
#include "values/transform_parser.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "values/number.hpp"

namespace svg_reader::values {

namespace {

enum class TransformFunction { Matrix, Translate, Scale, Rotate, SkewX, SkewY };

// Function names are case-sensitive in SVG, so no case folding here.
[[nodiscard]] std::optional<TransformFunction> consume_function_name(std::string_view& text) {
  static constexpr std::array<std::pair<std::string_view, TransformFunction>, 6> names{{
      {"matrix", TransformFunction::Matrix},
      {"translate", TransformFunction::Translate},
      {"scale", TransformFunction::Scale},
      {"rotate", TransformFunction::Rotate},
      {"skewX", TransformFunction::SkewX},
      {"skewY", TransformFunction::SkewY},
  }};
  // No name here is a prefix of another, so the order of the table doesn't matter. Letters after a
  // name stay in the text: "scaled(2)" leaves "d(2)", which fails for want of a parenthesis.
  for (const auto& [name, function] : names) {
    if (text.starts_with(name)) {
      text.remove_prefix(name.size());
      return function;
    }
  }
  return std::nullopt;
}

struct Arguments {
  std::array<double, 6> values{};
  std::size_t count = 0;
};

// "(" wsp* number (comma-wsp number)* wsp* ")", at most six numbers.
[[nodiscard]] std::optional<Arguments> consume_arguments(std::string_view& text) {
  // Work goes on in a copy; the caller's view moves only once the closing parenthesis is found.
  std::string_view rest = text;
  skip_whitespace(rest);
  if (rest.empty() || rest.front() != '(') {
    return std::nullopt;
  }
  rest.remove_prefix(1);
  skip_whitespace(rest);
  Arguments arguments;
  // An empty rest enters the loop too, so a missing ")" ends in a failure inside it and front() is
  // not called on an empty view.
  while (rest.empty() || rest.front() != ')') {
    // Tested before the store, so a seventh number is refused instead of written past the array.
    if (arguments.count == arguments.values.size()) {
      return std::nullopt;
    }
    const auto value = consume_number(rest);
    if (!value) {
      return std::nullopt;
    }
    arguments.values[arguments.count++] = *value;
    // A comma promises another number, so "translate(1,)" fails.
    if (skip_comma_whitespace(rest) && (rest.empty() || rest.front() == ')')) {
      return std::nullopt;
    }
  }
  rest.remove_prefix(1);
  text = rest;
  return arguments;
}

[[nodiscard]] std::optional<Transform> make_transform(TransformFunction function,
                                                      const Arguments& arguments) {
  const auto& v = arguments.values;
  const std::size_t n = arguments.count;
  switch (function) {
    case TransformFunction::Matrix:
      if (n != 6) {
        return std::nullopt;
      }
      return Transform{v[0], v[1], v[2], v[3], v[4], v[5]};
    case TransformFunction::Translate:
      if (n != 1 && n != 2) {
        return std::nullopt;
      }
      // A missing second number is 0 here but repeats the first for scale: translate(5) moves by
      // (5, 0), scale(2) scales by (2, 2).
      return Transform::translate(v[0], n == 2 ? v[1] : 0);
    case TransformFunction::Scale:
      if (n != 1 && n != 2) {
        return std::nullopt;
      }
      return Transform::scale(v[0], n == 2 ? v[1] : v[0]);
    case TransformFunction::Rotate:
      if (n == 1) {
        return Transform::rotate(v[0]);
      }
      if (n == 3) {
        // The rightmost factor acts first: the centre (v[1], v[2]) goes to the origin, the
        // rotation follows, and the shift is undone, which leaves the centre in place.
        return Transform::translate(v[1], v[2]) * Transform::rotate(v[0]) *
               Transform::translate(-v[1], -v[2]);
      }
      return std::nullopt;
    case TransformFunction::SkewX:
      if (n != 1) {
        return std::nullopt;
      }
      return Transform::skew_x(v[0]);
    case TransformFunction::SkewY:
      if (n != 1) {
        return std::nullopt;
      }
      return Transform::skew_y(v[0]);
  }
  return std::nullopt;
}

}  // namespace

// The inner calls pass single numbers and so pick the overload for a number, not this one again.
bool fits_float(const Transform& t) {
  return fits_float(t.a) && fits_float(t.b) && fits_float(t.c) && fits_float(t.d) &&
         fits_float(t.e) && fits_float(t.f);
}

std::optional<Transform> parse_transform(std::string_view text) {
  text = trim_whitespace(text);
  if (text == "none") {
    return Transform{};
  }
  Transform result;
  while (!text.empty()) {
    const auto function = consume_function_name(text);
    if (!function) {
      return std::nullopt;
    }
    const auto arguments = consume_arguments(text);
    if (!arguments) {
      return std::nullopt;
    }
    const auto transform = make_transform(*function, *arguments);
    if (!transform) {
      return std::nullopt;
    }
    // The new factor goes on the right, so it acts on a point first: "translate(10) scale(2)"
    // takes x = 1 to 12, not 22.
    result = result * *transform;
    if (!std::isfinite(result.a) || !std::isfinite(result.b) || !std::isfinite(result.c) ||
        !std::isfinite(result.d) || !std::isfinite(result.e) || !std::isfinite(result.f)) {
      return std::nullopt;
    }
    if (skip_comma_whitespace(text) && text.empty()) {
      return std::nullopt;
    }
  }
  // A factor beyond the float range may be taken back by a later one; only the product counts.
  return fits_float(result) ? std::optional(result) : std::nullopt;
}

}  // namespace svg_reader::values
