/*
 * Holds the reader's slower paths: wording each syntax error, skipping values nobody wants, and
 * describing a value of the wrong type. Everything works on position_, the offset of the next byte
 * to read. A failure goes through fail or fail_at_next, which keep only the first error and return
 * false, so callers can return their result directly and pass the refusal upwards. The skipping
 * code checks the grammar as it goes but builds no values.
 */
#include <json_reader/messages.hpp>
#include <json_reader/reader.hpp>

#include <algorithm>
#include <utility>

namespace json_reader {

// Classifies a value by its first byte alone. A byte that cannot begin a value stays Other, and no
// byte maps to End.
const std::array<Token, 256> Reader::token_table = [] {
  std::array<Token, 256> table{};
  table.fill(Token::Other);
  table['n'] = Token::Null;
  table['t'] = Token::True;
  table['f'] = Token::False;
  table['"'] = Token::String;
  table['['] = Token::Array;
  table['{'] = Token::Object;
  table['-'] = Token::Number;
  for (unsigned char digit = '0'; digit <= '9'; ++digit) {
    table[digit] = Token::Number;
  }
  return table;
}();

// Records the error at position_, for callers that have already consumed the offending bytes. A
// later failure does not replace the first one, so a refusal met while unwinding cannot hide the
// cause.
bool Reader::fail(std::string message) {
  if (!failed_) {
    failed_ = true;
    error_ = Error{std::move(message), position_};
  }
  return false;
}

// For an offending byte that has been seen but not consumed: the offset is one past that byte, as
// if it had been read. At the end of the document there is no such byte, and std::min keeps the
// offset at the size.
bool Reader::fail_at_next(std::string message) {
  if (!failed_) {
    failed_ = true;
    error_ = Error{std::move(message), std::min(position_ + 1, document_.size())};
  }
  return false;
}

// The literal must not be empty, and its first letter must already match. What follows the literal
// is not examined here: of "nullx" it takes null and leaves the x to the next read.
bool Reader::read_literal(std::string_view literal) {
  ++position_;  // the first letter, which `peek` has seen
  for (const char expected : literal.substr(1)) {
    if (position_ == document_.size()) {
      return fail(std::string(syntax::eof_value));
    }
    // The byte is consumed before the comparison, so the error lies just past the wrong one:
    // "nulx" at the start of a document fails at offset 4, whereas "nul" runs out at offset 3.
    if (document_[position_++] != expected) {
      return fail(std::string(syntax::expected_ident));
    }
  }
  return true;
}

bool Reader::read_bool(bool& out) {
  // Every byte but 't' is taken for the start of false, so the caller must have seen True or
  // False.
  out = byte_at(position_) == 't';
  return read_literal(out ? "true" : "false");
}

bool Reader::fail_after_comma(int next) {
  return fail_at_next(std::string(next == ']' ? syntax::trailing_comma : syntax::eof_value));
}

bool Reader::fail_element(int next) {
  return fail_at_next(
      std::string(next == -1 ? syntax::eof_list : syntax::expected_list_comma_or_end));
}

bool Reader::fail_array_end() {
  const int next = peek_byte();
  if (next == -1) {
    return fail_at_next(std::string(syntax::eof_list));
  }
  // The comma is stepped over to tell a trailing comma before the bracket from a further element,
  // which counts as trailing characters.
  if (next == ',') {
    ++position_;
    if (peek_byte() == ']') {
      return fail_at_next(std::string(syntax::trailing_comma));
    }
  }
  return fail_at_next(std::string(syntax::trailing_characters));
}

bool Reader::fail_key(bool first, int next) {
  if (next == -1) {
    return fail_at_next(std::string(syntax::eof_object));
  }
  // Before the first key, a wrong byte stands where the key should be; after a member, it stands
  // where a comma or the closing brace should be.
  return fail_at_next(
      std::string(first ? syntax::key_must_be_a_string : syntax::expected_object_comma_or_end));
}

bool Reader::fail_key_after_comma(int next) {
  if (next == '}') {
    return fail_at_next(std::string(syntax::trailing_comma));
  }
  return fail_at_next(std::string(next == -1 ? syntax::eof_value : syntax::key_must_be_a_string));
}

bool Reader::fail_colon(int next) {
  return fail_at_next(std::string(next == -1 ? syntax::eof_object : syntax::expected_colon));
}

bool Reader::fail_object_end(int next) {
  if (next == -1) {
    return fail_at_next(std::string(syntax::eof_object));
  }
  return fail_at_next(
      std::string(next == ',' ? syntax::trailing_comma : syntax::trailing_characters));
}

bool Reader::read_tag(std::string_view& tag) {
  const int next = peek_byte();
  if (next == '"') {
    return read_key(tag);
  }
  if (next == -1) {
    return fail_at_next(std::string(syntax::eof_value));
  }
  // An empty object names no variant, which is reported as a missing value and not as a bad key.
  return fail_at_next(
      std::string(next == '}' ? syntax::expected_value : syntax::key_must_be_a_string));
}

// A second key is no more welcome than any other byte here.
bool Reader::fail_tagged_end(int next) {
  return fail_at_next(std::string(next == -1 ? syntax::eof_object : syntax::expected_value));
}

bool Reader::expect_end() {
  return peek_byte() == -1 || fail_at_next(std::string(syntax::trailing_characters));
}

bool Reader::skip_scalar(Token token) {
  switch (token) {
    case Token::Null:
      return read_literal("null");
    case Token::True:
      return read_literal("true");
    case Token::False:
      return read_literal("false");
    // The number is checked against the grammar but not converted, so one too large for a double
    // can be skipped although reading it would fail.
    case Token::Number: {
      NumberText text;
      return scan_number(text);
    }
    case Token::String:
      return skip_string();
    case Token::End:
      return fail_at_next(std::string(syntax::eof_value));
    case Token::Array:
    case Token::Object:
    case Token::Other:
      break;
  }
  return fail_at_next(std::string(syntax::expected_value));
}

// Iterative, so that the depth of a skipped value costs one byte of heap per level and no stack.
bool Reader::skip_value() {
  // A skip that failed returns with its frames still on the stack, so they are dropped before a
  // new one starts.
  open_frames_.clear();
  for (;;) {
    const Token token = peek();
    if (token == Token::Array || token == Token::Object) {
      open_frames_.push_back(token == Token::Array ? '[' : '{');
      ++position_;
      // An empty container closes at once; otherwise its first key or element follows.
      const int next = peek_byte();
      const bool in_array = open_frames_.back() == '[';
      if (next == -1) {
        return fail_at_next(std::string(in_array ? syntax::eof_list : syntax::eof_object));
      }
      // In an array the next round of the outer loop reads the first element. In an object the key
      // and colon must go first, so that the same round finds a value.
      if (next != (in_array ? ']' : '}')) {
        if (!in_array && !skip_key_and_colon()) {
          return false;
        }
        continue;
      }
      ++position_;
      open_frames_.pop_back();
    } else if (!skip_scalar(token)) {
      return false;
    }
    // A value has ended: close every container that ends here, then step to the next member.
    for (;;) {
      // No container is open any more, so the value that just ended is the one the caller asked to
      // skip.
      if (open_frames_.empty()) {
        return true;
      }
      const bool in_array = open_frames_.back() == '[';
      const int next = peek_byte();
      if (next == ',') {
        ++position_;
        if (!in_array && !skip_key_and_colon()) {
          return false;
        }
        // Leaves the inner loop only: the outer one now demands a value, so the bracket in "[1,]"
        // is refused there.
        break;
      }
      if (next == (in_array ? ']' : '}')) {
        ++position_;
        open_frames_.pop_back();
        // The closed container is itself a value that has ended, so its parent is examined next.
        // For the input [[1]] both brackets are closed in this loop.
        continue;
      }
      if (next == -1) {
        return fail_at_next(std::string(in_array ? syntax::eof_list : syntax::eof_object));
      }
      return fail_at_next(std::string(in_array ? syntax::expected_list_comma_or_end
                                               : syntax::expected_object_comma_or_end));
    }
  }
}

// On success the reader stands just past the colon, where skip_value expects the member's value.
bool Reader::skip_key_and_colon() {
  const int next = peek_byte();
  if (next != '"') {
    return fail_at_next(
        std::string(next == -1 ? syntax::eof_object : syntax::key_must_be_a_string));
  }
  if (!skip_string()) {
    return false;
  }
  const int colon = peek_byte();
  if (colon != ':') {
    return fail_at_next(std::string(colon == -1 ? syntax::eof_object : syntax::expected_colon));
  }
  ++position_;
  return true;
}

// Returns false in every case. A scalar is read in full first, so that the message can show its
// value and a malformed one is reported as the syntax error it is, not as a wrong type.
bool Reader::fail_invalid_type(std::string_view expected) {
  std::string found;
  switch (peek()) {
    case Token::Null:
      if (!read_null()) {
        return false;
      }
      found = found_null;
      break;
    case Token::True:
    case Token::False: {
      bool value = false;
      if (!read_bool(value)) {
        return false;
      }
      found = describe_bool(value);
      break;
    }
    case Token::Number: {
      Number number;
      if (!read_number(number)) {
        return false;
      }
      found = describe_number(number);
      break;
    }
    case Token::String: {
      std::string_view text;
      if (!read_string(text)) {
        return false;
      }
      found = describe_string(text);
      break;
    }
    // Containers are named without being read, so the error lies just past the opening bracket or
    // brace and their content goes unchecked.
    case Token::Array:
      return fail_at_next(invalid_type(found_sequence, expected));
    case Token::Object:
      return fail_at_next(invalid_type(found_map, expected));
    case Token::End:
      return fail_at_next(std::string(syntax::eof_value));
    case Token::Other:
      return fail_at_next(std::string(syntax::expected_value));
  }
  // The scalar has been consumed by now, so the error lies at its end.
  return fail(invalid_type(found, expected));
}

}  // namespace json_reader
