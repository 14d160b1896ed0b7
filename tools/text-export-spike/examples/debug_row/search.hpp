#pragma once

#include <string>
#include <string_view>
#include <variant>

#include <text_error/text_error.hpp>

#include "worst_row.hpp"

namespace debug_row {

/// Why the search stopped, with no offset; the message goes to standard error as it stands.
using Failure = text_error::Error;

/// Harvests the labels of the draw list at `draw_list_path`, lays out every label whose text
/// contains "acceler" (and whose size can be drawn), round-trips each row through the built-in
/// reader and returns the worst deviation with its description.
[[nodiscard]] std::variant<WorstRow, Failure> search(std::string_view draw_list_path);

/// The program: runs the search, writes the result line to standard output and returns the exit
/// status: 0, or 101 with the failure on standard error and nothing on standard output. Any
/// argument (`argument_count` is main's argc) gives a usage message on standard error and 2.
[[nodiscard]] int run(std::string_view draw_list_path, int argument_count);

}  // namespace debug_row
