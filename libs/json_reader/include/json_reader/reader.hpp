#pragma once

// A pull reader over one JSON document (RFC 8259) held in memory, written for this project: no
// JSON library we can install reports its refusals with the messages and the line/column
// positions that the draw-list format promises, so the tokenizer and its error table live here.
//
// Contract
// - The reader never copies the document; it borrows the bytes, which must outlive it. It never
//   allocates for a string without escapes: such a string is handed out as a view into the
//   document.
// - Every operation that can fail returns false after recording an `Error` (message and offset).
//   The first error is kept: a failed reader stays failed, and the caller stops at the first
//   false.
// - Positions: the offset of an error lies just past the byte at which the failure was found (a
//   value that is read whole to be described, such as a number or a string, is found at its last
//   byte), or at the end of the document when the document ends too early.
// - Nesting is unbounded for skipped values: `skip_value` keeps its open brackets in a small
//   heap-allocated stack, never on the call stack.
// - Strings that are read (not skipped) must be well-formed UTF-8 after their escapes are
//   applied; a skipped string is checked for its syntax only.
// - White space is the four bytes of RFC 8259: space, tab, line feed and carriage return.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <json_reader/error.hpp>
#include <json_reader/messages.hpp>
#include <json_reader/short_number.hpp>
#include <json_reader/word_digits.hpp>

namespace json_reader {

/// What the next value is, judged by its first byte.
enum class Token : std::uint8_t { End, Null, True, False, Number, String, Array, Object, Other };

/// A JSON number as read: a non-negative integer that fits 64 bits, a negative one that fits
/// 64 bits, or anything else (a fraction, an exponent, a larger integer or -0) as the correctly
/// rounded 64-bit float.
struct Number {
  enum class Kind : std::uint8_t { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0.0;

  /// The nearest 32-bit float; beyond its range an infinity of the number's sign (IEEE 754
  /// conversion, round to nearest).
  [[nodiscard]] float to_f32() const noexcept {
    switch (kind) {
      case Kind::Unsigned:
        return static_cast<float>(unsigned_value);
      case Kind::Signed:
        return static_cast<float>(signed_value);
      case Kind::Float:
        break;
    }
    return static_cast<float>(float_value);
  }
};

class Reader {
 public:
  explicit Reader(std::string_view document) noexcept : document_(document) {}
  /// Reads `document` from byte `from` on (at most its size), so that a part of a large document
  /// can be read on its own with the offsets and messages of the whole.
  Reader(std::string_view document, std::size_t from) noexcept
      : document_(document), position_(std::min(from, document.size())) {}

  /// Skips white space and tells what the next value is, without consuming it.
  [[nodiscard]] Token peek() noexcept {
    skip_whitespace();
    return position_ == document_.size() ? Token::End : token_of(byte_at(position_));
  }

  // Scalars. Each expects `peek()` to have just announced the matching token.
  [[nodiscard]] bool read_null() { return read_literal("null"); }
  [[nodiscard]] bool read_bool(bool& out);
  [[nodiscard]] bool read_number(Number& out);
  /// `read_number`, then `Number::to_f32`, in one step.
  [[nodiscard]] bool read_f32(float& out);
  /// Reads the next value when it is an integer of one to three digits, written plainly, that is
  /// at most `max`; otherwise consumes nothing and says false. Small integers, such as the
  /// channels of a colour, are common enough to be read without the general number reader.
  [[nodiscard]] bool read_small_integer(std::uint32_t& out, std::uint32_t max) noexcept;
  /// The string with its escapes applied. The view points into the document, or into the
  /// reader's scratch buffer when there were escapes; it stays valid until the next read.
  [[nodiscard]] bool read_string(std::string_view& out);

  // Arrays. `begin_array` consumes the '[' that `peek()` announced. `next_element` sets
  // `present` when an element follows (`first` tells whether none has been read yet, so whether
  // a comma is due); after it says none, `end_array` consumes the ']'. `end_array` may also be
  // called while elements remain: it then refuses them.
  void begin_array() noexcept { ++position_; }
  [[nodiscard]] bool next_element(bool first, bool& present);
  [[nodiscard]] bool end_array();

  // Objects, alike: `next_key` reads the next key (or finds the '}'), `read_colon` the ':' before
  // its value; `end_object` consumes the '}' once `next_key` has found it.
  void begin_object() noexcept { ++position_; }
  [[nodiscard]] bool next_key(bool first, bool& present, std::string_view& key);
  /// Consumes the next key, with the comma before it unless it is the `first`, when it is written
  /// as exactly `name` between quotes; otherwise consumes nothing. Never fails.
  [[nodiscard]] bool consume_key_if(bool first, std::string_view name) noexcept;
  /// Consumes the next byte, after white space, when it is `punctuation`; otherwise nothing.
  [[nodiscard]] bool consume_if(char punctuation) noexcept {
    if (peek_byte() != static_cast<unsigned char>(punctuation)) {
      return false;
    }
    ++position_;
    return true;
  }
  [[nodiscard]] bool read_colon();
  [[nodiscard]] bool end_object();

  // An object of exactly one key that names a variant, its value the variant's content:
  // `read_tag` reads the key after `begin_object`, `end_tagged` the '}' after the content.
  [[nodiscard]] bool read_tag(std::string_view& tag);
  [[nodiscard]] bool end_tagged();

  /// The offset of the next byte not yet consumed; just after `peek()`, where the next value
  /// starts, so that a caller can take the value's text as it is written.
  [[nodiscard]] std::size_t offset() const noexcept { return position_; }

  /// Skips one whole value of any kind and nesting depth, checking its syntax.
  [[nodiscard]] bool skip_value();
  /// Succeeds when only white space is left.
  [[nodiscard]] bool expect_end();

  // Failures. Each records the error (unless one is already kept) and returns false.
  /// The failure was found at the byte last consumed.
  bool fail(std::string message);
  /// The failure was found at the next byte, which stays unconsumed.
  bool fail_at_next(std::string message);
  /// "invalid type: {found}, expected {expected}" for the next value, which is read whole when it
  /// is a scalar, so that its description is exact; its own syntax errors win.
  [[nodiscard]] bool fail_invalid_type(std::string_view expected);

  [[nodiscard]] bool failed() const noexcept { return failed_; }
  [[nodiscard]] const Error& error() const noexcept { return error_; }
  /// The kept error with its line and column: "{message} at line {l} column {c}".
  [[nodiscard]] std::string error_message() const { return format_error(document_, error_); }

 private:
  [[nodiscard]] unsigned char byte_at(std::size_t index) const noexcept {
    return static_cast<unsigned char>(document_[index]);
  }
  void skip_whitespace() noexcept {
    while (position_ < document_.size() && is_whitespace(byte_at(position_))) {
      ++position_;
    }
  }
  // One comparison and one bit test, rather than a branch per kind of white space: a document
  // holds nearly as much white space as punctuation, and this test runs before every token.
  static constexpr bool is_whitespace(unsigned char c) noexcept {
    constexpr std::uint64_t whitespace = (std::uint64_t{1} << ' ') | (std::uint64_t{1} << '\n') |
                                         (std::uint64_t{1} << '\t') | (std::uint64_t{1} << '\r');
    return c <= ' ' && ((whitespace >> c) & 1) != 0;
  }
  static Token token_of(unsigned char c) noexcept { return token_table[c]; }
  static const std::array<Token, 256> token_table;
  /// The next non-white-space byte, or -1 at the end; not consumed.
  [[nodiscard]] int peek_byte() noexcept {
    skip_whitespace();
    return position_ == document_.size() ? -1 : byte_at(position_);
  }

  [[nodiscard]] bool read_literal(std::string_view literal);
  // The refusals of the punctuation above, given the next byte (-1 at the end), which is not the
  // one that was due.
  // After the comma of an array: a ']' (trailing comma) or the end of the document.
  bool fail_after_comma(int next);
  bool fail_array_end();
  bool fail_element(int next);
  bool fail_key(bool first, int next);
  bool fail_key_after_comma(int next);
  bool fail_colon(int next);
  bool fail_object_end(int next);
  bool fail_tagged_end(int next);
  // Where the parts of a number lie in the document, for its conversion.
  struct NumberText {
    std::size_t begin = 0;           // the sign or first digit
    std::size_t end = 0;             // one past the last byte
    std::size_t integer_begin = 0;   // first digit of the integer part
    std::size_t integer_end = 0;     // one past its last digit
    std::size_t fraction_begin = 0;  // first digit after the point, if any
    std::size_t fraction_end = 0;
    std::int64_t exponent = 0;  // the written exponent, saturated far beyond any double's
    // The first 19 digits, integer and fraction, as one integer; `all_digits` when no digit was
    // left out of it, and `fraction_digits` of them came after the point.
    std::uint64_t mantissa = 0;
    std::int32_t fraction_digits = 0;
    bool all_digits = true;
    bool negative = false;
    bool is_integer = true;
  };
  [[gnu::noinline]] [[nodiscard]] bool read_number_completely(Number& out);
  /// `read_f32` for every number that is not short and plain.
  [[gnu::noinline]] [[nodiscard]] bool read_f32_completely(float& out);
  [[nodiscard]] bool scan_number(NumberText& out);
  [[nodiscard]] bool convert_number(const NumberText& text, Number& out);
  /// The integer form of an integer that fits 64 bits with its sign; false for any other.
  [[nodiscard]] bool convert_integer(const NumberText& text, Number& out) const;
  template <bool Decode>
  [[nodiscard]] bool scan_string(std::string_view& out);
  [[nodiscard]] bool skip_string();
  [[nodiscard]] bool skip_escape();
  [[nodiscard]] bool scan_hex_escape(std::uint16_t& out);
  [[nodiscard]] const char* decode_escape(const char* p, char*& out);
  [[nodiscard]] bool decode_unicode_escape(char*& out);
  [[nodiscard]] bool decode_escaped_string(const char* begin, bool doubtful, std::string_view& out);
  void grow_scratch(std::size_t needed);
  [[nodiscard]] bool skip_scalar(Token token);
  [[nodiscard]] bool skip_key_and_colon();
  // Keys are short and plain ASCII: a byte loop finds their end faster than the general string
  // reader, which takes over at the first byte that needs more care.
  [[nodiscard]] bool read_key(std::string_view& key);

  std::string_view document_;
  std::size_t position_ = 0;
  bool failed_ = false;
  Error error_;
  // The last string read whose escapes were applied, at its start. The rest is room, kept between
  // strings so that decoding seldom allocates.
  std::string scratch_;
  std::string open_frames_;  // '[' or '{' per container that `skip_value` is inside
};

// The hot paths, inline: a record reader calls them for every value it reads.

inline bool Reader::read_small_integer(std::uint32_t& out, std::uint32_t max) noexcept {
  skip_whitespace();
  if (document_.size() - position_ < sizeof(std::uint64_t)) {
    return false;  // near the end the general reader places every refusal
  }
  const char* const p = document_.data() + position_;
  const WordDigits digits = word_digits(p);
  // The byte after the digits; after eight, which are refused below anyway, the first one, so that
  // the read stays within the eight bytes known to be there.
  const unsigned char next = byte_at(position_ + static_cast<std::size_t>(digits.count & 7));
  // Every refusal in one test, gathered with bitwise operators: how many digits a channel has is
  // as random as its value, and a branch on it would often miss.
  if ((digits.count == 0) | (digits.count > 3) | ((digits.count > 1) & (*p == '0')) |
      (next == '.') | ((next | 0x20) == 'e') | (digits.value > max)) {
    return false;
  }
  position_ += static_cast<std::size_t>(digits.count);
  out = digits.value;
  return true;
}

// A short number is exact in a double whether it is an integer or not (below 2^53), and an integer
// rounds to the same float straight or through that double: the kinds of `Number` need not be
// told apart, which spares a branch that no predictor can learn on a list of mixed numbers.
[[gnu::always_inline]] inline bool Reader::read_f32(float& out) {
  const char* const data = document_.data();
  const char* p = data + position_;
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  if (data + document_.size() - p >= detail::word_room) {
    const char* const end = detail::number_bytes_end(p);
    // A short number is followed by none of those bytes, so its end is where they stop; where it
    // is not, the general reader decides, as it always has.
    if (const detail::ShortNumber number = detail::scan_short_number(p); number.end == end) {
      out = static_cast<float>(detail::short_number_value(number, negative));
      position_ = static_cast<std::size_t>(end - data);
      return true;
    }
  }
  return read_f32_completely(out);
}

inline bool Reader::next_element(bool first, bool& present) {
  int next = peek_byte();
  if (next == ']') {
    present = false;
    return true;
  }
  if (!first) {
    if (next != ',') {
      return fail_element(next);
    }
    ++position_;
    next = peek_byte();
    if (next == ']' || next == -1) {
      return fail_after_comma(next);
    }
  } else if (next == -1) {
    return fail_element(next);
  }
  present = true;
  return true;
}

inline bool Reader::end_array() {
  if (peek_byte() == ']') {
    ++position_;
    return true;
  }
  return fail_array_end();
}

inline bool Reader::next_key(bool first, bool& present, std::string_view& key) {
  int next = peek_byte();
  if (next == '}') {
    present = false;
    return true;
  }
  if (!first && next == ',') {
    ++position_;
    next = peek_byte();
    if (next != '"') {
      return fail_key_after_comma(next);
    }
  } else if (!first || next != '"') {
    return fail_key(first, next);
  }
  present = true;
  return read_key(key);
}

inline bool Reader::consume_key_if(bool first, std::string_view name) noexcept {
  std::size_t at = position_;
  const auto skip_whitespace_at = [&] {
    while (at < document_.size() && is_whitespace(byte_at(at))) {
      ++at;
    }
  };
  skip_whitespace_at();
  if (!first) {
    if (at == document_.size() || document_[at] != ',') {
      return false;
    }
    ++at;
    skip_whitespace_at();
  }
  if (document_.size() - at < name.size() + 2 || document_[at] != '"' ||
      document_[at + 1 + name.size()] != '"') {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {  // names are short: no call to memcmp
    if (document_[at + 1 + i] != name[i]) {
      return false;
    }
  }
  position_ = at + name.size() + 2;
  return true;
}

inline bool Reader::read_colon() {
  const int next = peek_byte();
  if (next == ':') {
    ++position_;
    return true;
  }
  return fail_colon(next);
}

inline bool Reader::end_object() {
  const int next = peek_byte();
  if (next == '}') {
    ++position_;
    return true;
  }
  return fail_object_end(next);
}

inline bool Reader::end_tagged() {
  const int next = peek_byte();
  if (next == '}') {
    ++position_;
    return true;
  }
  return fail_tagged_end(next);
}

inline bool Reader::read_key(std::string_view& key) {
  const char* const data = document_.data();
  const char* const end = data + document_.size();
  const char* const begin = data + position_ + 1;
  const char* p = begin;
  while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20 &&
         static_cast<unsigned char>(*p) < 0x80) {
    ++p;
  }
  if (p == end || *p != '"') {
    return read_string(key);
  }
  key = std::string_view(begin, static_cast<std::size_t>(p - begin));
  position_ = static_cast<std::size_t>(p - data) + 1;
  return true;
}

}  // namespace json_reader
