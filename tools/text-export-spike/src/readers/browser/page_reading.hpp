#pragma once

// What a browser reader makes of the page scripts' answers, and the words its messages share.
// Both browser readers run the same page scripts, so they read the answers one way.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <text_export_spike/reader.hpp>

#include "transport.hpp"

namespace text_export_spike::browser {

/// A time limit as people write it: "2 s", or "1500 ms" when not whole seconds.
[[nodiscard]] std::string seconds_text(std::chrono::milliseconds limit);

/// Why a command failed, for a message: a command that ran out of time names the limit.
[[nodiscard]] std::string failure_text(const CallError& error, std::chrono::milliseconds limit);

/// A reading that holds nothing but the document's problem.
[[nodiscard]] DocumentReading problem_reading(std::string problem);

/// The picture in a browser's answer to a screenshot command: both protocols give it as base64
/// text in the answer's "data".
[[nodiscard]] std::variant<std::vector<std::uint8_t>, CallError> picture_of(
    const nlohmann::json& answer);

/// The readings in a page script's answer to `documents` documents read together, as JSON text:
/// an array of one reading per document. A document that the answer gives no reading (it is
/// not an array, or too short, or not JSON at all) has that as its problem.
[[nodiscard]] std::vector<DocumentReading> readings_of(std::string_view answer,
                                                       std::size_t documents);

/// The reading in a page script's answer to one document, as JSON text; anything but a reading
/// is the document's problem.
[[nodiscard]] DocumentReading reading_of(std::string_view answer);

}  // namespace text_export_spike::browser
