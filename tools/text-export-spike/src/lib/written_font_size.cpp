#include "written_font_size.hpp"

#include <json_reader/reader.hpp>

namespace text_export_spike {
namespace {

using json_reader::Reader;
using json_reader::Token;

// The fields of every text operation, and of a font, before the one looked for: the font is the
// fourth field of Text, RotatedText and TextWrapped alike, the size the first of a font.
constexpr std::size_t FIELDS_BEFORE_FONT = 3;

// Moves the reader to the value of the field `name`, or of the field at `index` when the record
// is written as an array.
bool enter_field(Reader& reader, std::string_view name, std::size_t index) {
  bool present = false;
  if (reader.peek() == Token::Array) {
    reader.begin_array();
    for (std::size_t i = 0; i < index; ++i) {
      if (!reader.next_element(i == 0, present) || !present || !reader.skip_value()) {
        return false;
      }
    }
    return reader.next_element(index == 0, present) && present;
  }
  if (reader.peek() != Token::Object) {
    return false;
  }
  reader.begin_object();
  for (bool first = true;; first = false) {
    std::string_view key;
    if (!reader.next_key(first, present, key) || !present || !reader.read_colon()) {
      return false;
    }
    if (key == name) {
      return true;
    }
    if (!reader.skip_value()) {
      return false;
    }
  }
}

}  // namespace

std::optional<std::string_view> written_font_size(std::string_view document, std::size_t op_index) {
  Reader reader(document);
  bool present = false;
  if (reader.peek() != Token::Array) {
    return std::nullopt;
  }
  reader.begin_array();
  for (std::size_t i = 0; i < op_index; ++i) {
    if (!reader.next_element(i == 0, present) || !present || !reader.skip_value()) {
      return std::nullopt;
    }
  }
  std::string_view tag;
  if (!reader.next_element(op_index == 0, present) || !present || reader.peek() != Token::Object) {
    return std::nullopt;
  }
  reader.begin_object();
  if (!reader.read_tag(tag) || !reader.read_colon() ||
      (tag != "Text" && tag != "RotatedText" && tag != "TextWrapped") ||
      !enter_field(reader, "font", FIELDS_BEFORE_FONT) || !enter_field(reader, "size", 0) ||
      reader.peek() != Token::Number) {
    return std::nullopt;
  }
  const std::size_t begin = reader.offset();
  json_reader::Number ignored;
  if (!reader.read_number(ignored)) {
    return std::nullopt;
  }
  return document.substr(begin, reader.offset() - begin);
}

}  // namespace text_export_spike
