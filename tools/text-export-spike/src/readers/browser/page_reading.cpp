#include "page_reading.hpp"

#include <optional>
#include <utility>

#include <text_export_spike/base64.hpp>

namespace text_export_spike::browser {

using Json = nlohmann::json;

std::string seconds_text(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::string failure_text(const CallError& error, std::chrono::milliseconds limit) {
  return error.kind == CallError::Kind::timed_out ? "no answer within " + seconds_text(limit)
                                                  : error.message;
}

DocumentReading problem_reading(std::string problem) {
  DocumentReading reading;
  reading.problems.push_back(std::move(problem));
  return reading;
}

DocumentReading reading_of(const Json& value) {
  if (!value.is_object()) {
    return problem_reading("the browser gave no reading of the document");
  }
  if (const auto refused = value.find("refused"); refused != value.end()) {
    return problem_reading(refused->is_string() ? refused->get<std::string>()
                                                : "the browser refused the document");
  }
  DocumentReading reading;
  const auto font_used = value.find("fontUsed");
  reading.font_used = font_used != value.end() && font_used->is_boolean() && font_used->get<bool>();
  const auto strings = [&value](const char* key, std::vector<std::string>& into) {
    if (const auto found = value.find(key); found != value.end() && found->is_array()) {
      for (const Json& text : *found) {
        if (text.is_string()) {
          into.push_back(text.get<std::string>());
        }
      }
    }
  };
  strings("problems", reading.problems);
  strings("unmatched", reading.unmatched);
  const auto nodes = value.find("nodes");
  if (nodes == value.end() || !nodes->is_array()) {
    reading.problems.emplace_back("the browser gave no text positions");
    return reading;
  }
  for (const Json& node : *nodes) {
    GlyphRow& row = reading.text_nodes.emplace_back();
    if (!node.is_array()) {
      continue;
    }
    for (const Json& entry : node) {
      if (entry.is_array() && entry.size() == 3 && entry[0].is_number_unsigned() &&
          entry[1].is_number() && entry[2].is_string()) {
        row.push_back(GlyphEntry{entry[0].get<std::size_t>(), entry[1].get<float>(),
                                 entry[2].get<std::string>()});
      }
    }
  }
  return reading;
}

std::variant<std::vector<std::uint8_t>, CallError> picture_of(const nlohmann::json& answer) {
  std::optional<std::vector<std::uint8_t>> bytes;
  if (const auto data = answer.find("data"); data != answer.end() && data->is_string()) {
    bytes = base64_decode(data->get_ref<const std::string&>());
  }
  if (!bytes) {
    return CallError{CallError::Kind::refused, "the browser's picture is not base64 text"};
  }
  return std::move(*bytes);
}

}  // namespace text_export_spike::browser
