/*
 * Turns a stroke-dasharray value into an even-length list of user-unit dashes by splitting the
 * text into lengths, checking each converted value, then settling the all-zero and odd cases.
 */
#include "values/dash_array.hpp"

#include "values/keyword.hpp"
#include "values/number.hpp"

namespace svg_reader::values {

std::optional<std::vector<double>> parse_dash_array(std::string_view text,
                                                    const LengthContext& context) {
  if (equals_ignoring_ascii_case(trim_whitespace(text), "none")) {
    return std::vector<double>{};
  }
  const auto lengths = parse_length_list(text);
  if (!lengths || lengths->empty()) {
    return std::nullopt;
  }
  std::vector<double> dashes;
  double total = 0;
  for (const auto& length : *lengths) {
    const double value = to_user_units(length, context);
    if (!fits_float(value) || value < 0) {
      return std::nullopt;
    }
    dashes.push_back(value);
    total += value;
  }
  if (total <= 0) {
    return std::vector<double>{};
  }
  if (dashes.size() % 2 == 1) {
    // The copy is needed because a vector must not insert a range of itself; 5 3 2 becomes 5 3 2 5
    // 3 2.
    const auto once = dashes;
    dashes.insert(dashes.end(), once.begin(), once.end());
  }
  return dashes;
}

}  // namespace svg_reader::values
