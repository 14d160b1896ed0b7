#pragma once

// Reading a field of a browser's or driver's JSON answer that may be missing or of another type:
// what the connections of every remote-control protocol need.

#include <string>

#include <nlohmann/json.hpp>

namespace text_export_spike::browser {

/// The text of `key` in `object`, or an empty text when it is missing or not a text.
[[nodiscard]] inline std::string text_field(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) {
    return {};
  }
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace text_export_spike::browser
