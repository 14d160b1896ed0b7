#include "page_reading.hpp"

#include <optional>
#include <utility>

#include <json_reader/reader.hpp>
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

namespace {

using json_reader::Token;

constexpr std::string_view NO_READING = "the browser gave no reading of the document";

// The answers are read as they come, without a tree of them first: a batch's answer holds an
// entry for every character of every document, and building and freeing a tree of them cost
// more than the rest of the reading. Each read* below is false on a syntax error, which leaves
// the whole answer unread.

// The array `in` is at, `element` called at each of its elements to read it.
template <class Element>
bool read_elements(json_reader::Reader& in, const Element& element) {
  in.begin_array();
  bool present = false;
  for (bool first = true;; first = false) {
    if (!in.next_element(first, present)) {
      return false;
    }
    if (!present) {
      return in.end_array();
    }
    if (!element()) {
      return false;
    }
  }
}

// The texts of an array of them, other elements left out; nothing when it is not an array.
bool read_texts(json_reader::Reader& in, std::vector<std::string>& into) {
  into.clear();
  if (in.peek() != Token::Array) {
    return in.skip_value();
  }
  return read_elements(in, [&] {
    if (in.peek() != Token::String) {
      return in.skip_value();
    }
    std::string_view text;
    if (!in.read_string(text)) {
      return false;
    }
    into.emplace_back(text);
    return true;
  });
}

// [charIndex, x, text]: added to `row` when it is that, with an index that is a whole number
// of at least 0.
bool read_entry(json_reader::Reader& in, GlyphRow& row) {
  if (in.peek() != Token::Array) {
    return in.skip_value();
  }
  GlyphEntry entry;
  bool index_ok = false;
  bool x_ok = false;
  bool text_ok = false;
  std::size_t count = 0;
  const bool read = read_elements(in, [&] {
    const Token token = in.peek();
    const std::size_t at = count++;
    if (at == 0 && token == Token::Number) {
      json_reader::Number index;
      if (!in.read_number(index)) {
        return false;
      }
      index_ok = index.kind == json_reader::Number::Kind::Unsigned;
      entry.char_index = static_cast<std::size_t>(index.unsigned_value);
      return true;
    }
    if (at == 1 && token == Token::Number) {
      x_ok = in.read_f32(entry.x);
      return x_ok;
    }
    if (at == 2 && token == Token::String) {
      std::string_view text;
      if (!in.read_string(text)) {
        return false;
      }
      entry.text = text;
      text_ok = true;
      return true;
    }
    return in.skip_value();
  });
  if (read && count == 3 && index_ok && x_ok && text_ok) {
    row.push_back(std::move(entry));
  }
  return read;
}

// One row per element; an element that is not an array is an empty row.
bool read_nodes(json_reader::Reader& in, std::vector<GlyphRow>& nodes) {
  return read_elements(in, [&] {
    GlyphRow& row = nodes.emplace_back();
    if (in.peek() != Token::Array) {
      return in.skip_value();
    }
    return read_elements(in, [&] { return read_entry(in, row); });
  });
}

enum class Field { refused, font_used, problems, unmatched, nodes, other };

Field field_named(std::string_view key) {
  if (key == "refused") {
    return Field::refused;
  }
  if (key == "fontUsed") {
    return Field::font_used;
  }
  if (key == "problems") {
    return Field::problems;
  }
  if (key == "unmatched") {
    return Field::unmatched;
  }
  return key == "nodes" ? Field::nodes : Field::other;
}

// {refused} or {nodes, fontUsed, problems, unmatched}, in any order; a key given twice counts
// as written last.
bool read_reading(json_reader::Reader& in, DocumentReading& reading) {
  if (in.peek() != Token::Object) {
    reading = problem_reading(std::string(NO_READING));
    return in.skip_value();
  }
  in.begin_object();
  std::optional<std::string> refused;
  bool font_used = false;
  std::vector<std::string> problems;
  std::vector<std::string> unmatched;
  std::optional<std::vector<GlyphRow>> nodes;
  bool present = false;
  for (bool first = true;; first = false) {
    std::string_view key;
    if (!in.next_key(first, present, key)) {
      return false;
    }
    if (!present) {
      break;
    }
    // The key's text may not outlive the next read.
    const Field field = field_named(key);
    if (!in.read_colon()) {
      return false;
    }
    const Token token = in.peek();
    bool read = true;
    switch (field) {
      case Field::refused: {
        std::string_view text = "the browser refused the document";
        read = token == Token::String ? in.read_string(text) : in.skip_value();
        refused = std::string(text);
        break;
      }
      case Field::font_used:
        font_used = false;
        read = token == Token::True || token == Token::False ? in.read_bool(font_used)
                                                             : in.skip_value();
        break;
      case Field::problems:
        read = read_texts(in, problems);
        break;
      case Field::unmatched:
        read = read_texts(in, unmatched);
        break;
      case Field::nodes:
        nodes.reset();
        if (token == Token::Array) {
          read = read_nodes(in, nodes.emplace());
        } else {
          read = in.skip_value();
        }
        break;
      case Field::other:
        read = in.skip_value();
        break;
    }
    if (!read) {
      return false;
    }
  }
  if (!in.end_object()) {
    return false;
  }
  if (refused) {
    reading = problem_reading(std::move(*refused));
    return true;
  }
  reading = DocumentReading{};
  reading.font_used = font_used;
  reading.problems = std::move(problems);
  reading.unmatched = std::move(unmatched);
  if (!nodes) {
    reading.problems.emplace_back("the browser gave no text positions");
  } else {
    reading.text_nodes = std::move(*nodes);
  }
  return true;
}

}  // namespace

std::vector<DocumentReading> readings_of(std::string_view answer, std::size_t documents) {
  std::vector<DocumentReading> readings(documents);
  json_reader::Reader in(answer);
  bool whole = false;
  std::size_t given = 0;
  if (in.peek() == Token::Array) {
    whole = read_elements(in,
                          [&] {
                            const bool read = given < documents ? read_reading(in, readings[given])
                                                                : in.skip_value();
                            ++given;
                            return read;
                          }) &&
            in.expect_end();
  }
  if (!whole) {
    given = 0;
  }
  for (std::size_t d = given; d < documents; ++d) {
    readings[d] = problem_reading(std::string(NO_READING));
  }
  return readings;
}

DocumentReading reading_of(std::string_view answer) {
  DocumentReading reading;
  json_reader::Reader in(answer);
  if (!read_reading(in, reading) || !in.expect_end()) {
    return problem_reading(std::string(NO_READING));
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
