/*
 * Builds tree and text answers out of each other: the default evaluate_text calls evaluate, and
 * evaluate_by_text calls evaluate_text. A transport whose evaluate relies on evaluate_by_text must
 * therefore override evaluate_text, or the calls recurse without end.
 */
#include "transport.hpp"

#include <utility>

namespace text_export_spike::browser {

std::variant<std::string, CallError> Transport::evaluate_text(const PageId& page,
                                                              std::string_view function,
                                                              const std::string& arguments,
                                                              readers::Clock::time_point deadline) {
  // The inner await matters: JSON.stringify of a pending promise would give "{}".
  std::string stringified = "async (...given) => JSON.stringify(await (";
  stringified.append(function).append(")(...given))");
  auto value = evaluate(page, stringified, arguments, deadline);
  if (auto* error = std::get_if<CallError>(&value)) {
    return std::move(*error);
  }
  auto& text = std::get<nlohmann::json>(value);
  // JSON.stringify gives undefined, not a string, for a function that returns nothing.
  return text.is_string() ? std::move(text.get_ref<std::string&>()) : std::string("null");
}

std::variant<nlohmann::json, CallError> Transport::evaluate_by_text(
    const PageId& page, std::string_view function, const std::string& arguments,
    readers::Clock::time_point deadline) {
  auto text = evaluate_text(page, function, arguments, deadline);
  if (auto* error = std::get_if<CallError>(&text)) {
    return std::move(*error);
  }
  // Without exceptions, malformed text such as "[1," is discarded and becomes null, just as the
  // text "null" does.
  nlohmann::json parsed = nlohmann::json::parse(std::get<std::string>(text), nullptr, false);
  return parsed.is_discarded() ? nlohmann::json() : parsed;
}

}  // namespace text_export_spike::browser
