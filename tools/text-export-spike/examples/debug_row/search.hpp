#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "worst_row.hpp"

namespace debug_row {

/// Why the search stopped; the text goes to standard error as it stands.
struct Failure {
  std::string message;
};

/// Harvests the labels of the draw list at `draw_list_path`, lays out every label whose text
/// contains "acceler", round-trips each row through an SVG document and returns the worst
/// deviation with its description.
[[nodiscard]] std::variant<WorstRow, Failure> search(std::string_view draw_list_path);

/// The program: runs the search, writes the result line to standard output and returns the exit
/// status: 0, or 101 with the failure on standard error and nothing on standard output.
[[nodiscard]] int run(std::string_view draw_list_path);

}  // namespace debug_row
