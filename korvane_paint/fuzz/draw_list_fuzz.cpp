// Any bytes given to the draw-list reader must end in a list or in one refusal whose text ends
// " at line {line} column {column}" with a place that lies inside the document.
#include <korvane_paint/record.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Reads the decimal number that ends `text`, removing it; false when there is none.
bool take_trailing_number(std::string_view& text, std::size_t& number) {
  std::size_t digits = 0;
  while (digits < text.size() && digits < 19 && text[text.size() - 1 - digits] >= '0' &&
         text[text.size() - 1 - digits] <= '9') {
    ++digits;
  }
  if (digits == 0) {
    return false;
  }
  number = 0;
  for (const char c : text.substr(text.size() - digits)) {
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  text.remove_suffix(digits);
  return true;
}

bool take_suffix(std::string_view& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) {
    return false;
  }
  text.remove_suffix(suffix.size());
  return true;
}

bool has_valid_position(std::string_view message, std::string_view document) {
  std::size_t line = 0;
  std::size_t column = 0;
  if (!take_trailing_number(message, column) || !take_suffix(message, " column ") ||
      !take_trailing_number(message, line) || !take_suffix(message, " at line ") ||
      message.empty()) {
    return false;
  }
  const auto lines = static_cast<std::size_t>(std::count(document.begin(), document.end(), '\n'));
  return line >= 1 && line <= lines + 1 && column <= document.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const auto result = korvane_paint::read_draw_list(document);
  if (const auto* error = std::get_if<korvane_paint::DrawListError>(&result);
      error != nullptr && !has_valid_position(error->message, document)) {
    std::abort();
  }
  return 0;
}
