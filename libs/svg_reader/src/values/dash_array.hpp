#pragma once
// SVG 2 §13.5.5 stroke-dasharray.

#include <optional>
#include <string_view>
#include <vector>

#include "values/length.hpp"

namespace svg_reader::values {

// "none", or lengths and percentages separated by comma-wsp, each in user units by `context`
// (percentages of the viewport's diagonal), none negative and every one finite as a float. A list
// whose sum is zero dashes nothing and gives the empty list, as "none" does; an odd list is
// repeated to make it even. Nothing for any other text, an empty one included.
[[nodiscard]] std::optional<std::vector<double>> parse_dash_array(std::string_view text,
                                                                  const LengthContext& context);

}  // namespace svg_reader::values
