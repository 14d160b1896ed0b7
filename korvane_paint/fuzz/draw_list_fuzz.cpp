// Any bytes given to the draw-list reader must end in a list whose kept texts are valid UTF-8, or
// in one refusal whose text ends " at line {line} column {column}" with a place inside the
// document; reading the same bytes again, and reading their text operations in shares, must give
// the same result. A broken promise aborts, so that libFuzzer keeps the input.
#include <korvane_paint/record.hpp>
#include <utf8/utf8.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.hpp"

namespace {

constexpr const char* HARNESS = "draw list fuzz";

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
  // A column counts the bytes before the fault on its line, so it may point just past the line's
  // last byte (at its end, or at the end of the document) but never further.
  return line >= 1 && line <= lines + 1 && column <= fuzz_check::line_of(document, line).size();
}

bool keeps_valid_text(const korvane_paint::DrawOp& op) {
  return std::visit(
      [](const auto& content) {
        if constexpr (requires { content.text; }) {
          return utf8::is_valid(content.text) && utf8::is_valid(content.font.family.name());
        } else {
          return true;
        }
      },
      op);
}

bool same_result(
    const std::variant<std::vector<korvane_paint::DrawOp>, korvane_paint::DrawListError>& a,
    const std::variant<std::vector<korvane_paint::DrawOp>, korvane_paint::DrawListError>& b) {
  if (a.index() != b.index()) {
    return false;
  }
  if (const auto* error = std::get_if<korvane_paint::DrawListError>(&a)) {
    return error->message == std::get<korvane_paint::DrawListError>(b).message;
  }
  return std::get<std::vector<korvane_paint::DrawOp>>(a) ==
         std::get<std::vector<korvane_paint::DrawOp>>(b);
}

using TextOpsResult =
    std::variant<std::vector<korvane_paint::TextOpEntry>, korvane_paint::DrawListError>;

bool same_text_ops(const TextOpsResult& a, const TextOpsResult& b) {
  if (a.index() != b.index()) {
    return false;
  }
  if (const auto* error = std::get_if<korvane_paint::DrawListError>(&a)) {
    return error->message == std::get<korvane_paint::DrawListError>(b).message;
  }
  const auto& first = std::get<std::vector<korvane_paint::TextOpEntry>>(a);
  const auto& second = std::get<std::vector<korvane_paint::TextOpEntry>>(b);
  return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [](const korvane_paint::TextOpEntry& x, const korvane_paint::TextOpEntry& y) {
                      return x.op_index == y.op_index && x.op == y.op;
                    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const auto result = korvane_paint::read_draw_list(document);
  if (const auto* error = std::get_if<korvane_paint::DrawListError>(&result)) {
    if (!has_valid_position(error->message, document)) {
      fuzz_check::fail(HARNESS, "a refusal whose position lies outside the document");
    }
  } else {
    const auto& ops = std::get<std::vector<korvane_paint::DrawOp>>(result);
    if (!std::all_of(ops.begin(), ops.end(), keeps_valid_text)) {
      fuzz_check::fail(HARNESS, "a kept text that is not valid UTF-8");
    }
  }
  if (!same_result(result, korvane_paint::read_draw_list(document))) {
    fuzz_check::fail(HARNESS, "a second reading that differs from the first");
  }
  // Read in shares, many of them as the inputs are small: the same text operations or the same
  // refusal as one reading of the whole.
  if (!same_text_ops(korvane_paint::read_text_ops(document),
                     korvane_paint::read_text_ops(document, 4, 16))) {
    fuzz_check::fail(HARNESS, "a reading in shares that differs from the whole one");
  }
  return 0;
}
