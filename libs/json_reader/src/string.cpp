// Strings: RFC 8259 §7. A string that is read has its escapes applied and its UTF-8 checked; a
// skipped one is only checked for its syntax.
#include <json_reader/messages.hpp>
#include <json_reader/reader.hpp>

#include <cstring>

namespace json_reader {
namespace {

constexpr std::uint64_t repeat(unsigned char byte) noexcept {
  return 0x0101010101010101ULL * byte;
}

// Whether any of eight bytes ends a plain run: a quote, a backslash, a control character or a
// byte of a multi-byte UTF-8 sequence. Exact in the "any" sense, which is all that is asked.
constexpr bool run_ends_in(std::uint64_t bytes) noexcept {
  constexpr std::uint64_t highs = repeat(0x80);
  const auto has_zero = [](std::uint64_t v) { return (v - repeat(1)) & ~v & highs; };
  const std::uint64_t below_space = (bytes - repeat(0x20)) & ~bytes & highs;
  return (has_zero(bytes ^ repeat('"')) | has_zero(bytes ^ repeat('\\')) | below_space |
          (bytes & highs)) != 0;
}

constexpr bool ends_run(unsigned char c) noexcept {
  return c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
}

constexpr int hex_value(unsigned char c) noexcept {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

constexpr bool is_continuation(unsigned char c) noexcept {
  return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence (RFC 3629 §4) that starts at `text[0]`, a byte of
// 0x80 or more, or 0 when it is ill-formed.
std::size_t utf8_sequence_length(std::string_view text) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    second_min = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
    second_max = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    second_min = lead == 0xF0 ? 0x90 : 0x80;
    second_max = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < second_min || byte(1) > second_max) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(byte(i))) {
      return 0;
    }
  }
  return length;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

constexpr bool is_leading_surrogate(std::uint16_t unit) noexcept {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool is_trailing_surrogate(std::uint16_t unit) noexcept {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool Reader::scan_hex_escape(std::uint16_t& out) {
  if (document_.size() - position_ < 4) {
    position_ = document_.size();
    return fail(std::string(syntax::eof_string));
  }
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(byte_at(position_++));
    if (digit < 0) {
      return fail(std::string(syntax::invalid_escape));
    }
    out = static_cast<std::uint16_t>(out * 16 + digit);
  }
  return true;
}

// After "\u": one BMP character, or a UTF-16 surrogate pair written as two escapes.
bool Reader::decode_unicode_escape() {
  std::uint16_t first = 0;
  if (!scan_hex_escape(first)) {
    return false;
  }
  if (is_trailing_surrogate(first)) {
    return fail(std::string(syntax::lone_leading_surrogate));
  }
  if (!is_leading_surrogate(first)) {
    append_utf8(scratch_, first);
    return true;
  }
  for (const char expected : {'\\', 'u'}) {
    if (position_ == document_.size()) {
      return fail(std::string(syntax::eof_string));
    }
    if (document_[position_++] != expected) {
      return fail(std::string(syntax::unexpected_end_of_hex_escape));
    }
  }
  std::uint16_t second = 0;
  if (!scan_hex_escape(second)) {
    return false;
  }
  if (!is_trailing_surrogate(second)) {
    return fail(std::string(syntax::lone_leading_surrogate));
  }
  append_utf8(scratch_, 0x10000 + ((std::uint32_t{first} - 0xD800) << 10) + (second - 0xDC00));
  return true;
}

template <bool Decode>
bool Reader::scan_escape() {
  if (position_ == document_.size()) {
    return fail(std::string(syntax::eof_string));
  }
  char decoded = 0;
  switch (byte_at(position_++)) {
    case '"':
      decoded = '"';
      break;
    case '\\':
      decoded = '\\';
      break;
    case '/':
      decoded = '/';
      break;
    case 'b':
      decoded = '\b';
      break;
    case 'f':
      decoded = '\f';
      break;
    case 'n':
      decoded = '\n';
      break;
    case 'r':
      decoded = '\r';
      break;
    case 't':
      decoded = '\t';
      break;
    case 'u':
      if constexpr (Decode) {
        return decode_unicode_escape();
      } else {
        std::uint16_t ignored = 0;
        return scan_hex_escape(ignored);
      }
    default:
      return fail(std::string(syntax::invalid_escape));
  }
  if constexpr (Decode) {
    scratch_.push_back(decoded);
  }
  return true;
}

template <bool Decode>
bool Reader::scan_string(std::string_view& out) {
  const std::size_t size = document_.size();
  const char* data = document_.data();
  ++position_;  // the opening quote
  std::size_t run_begin = position_;
  bool escaped = false;
  bool ill_formed = false;
  for (;;) {
    while (size - position_ >= 8) {
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, data + position_, sizeof bytes);
      if (run_ends_in(bytes)) {
        break;
      }
      position_ += 8;
    }
    while (position_ < size && !ends_run(byte_at(position_))) {
      ++position_;
    }
    if (position_ == size) {
      return fail(std::string(syntax::eof_string));
    }
    const unsigned char c = byte_at(position_);
    if (c == '"') {
      if constexpr (Decode) {
        if (escaped) {
          scratch_.append(data + run_begin, position_ - run_begin);
          out = scratch_;
        } else {
          out = document_.substr(run_begin, position_ - run_begin);
        }
      }
      ++position_;
      return !ill_formed || fail(std::string(syntax::invalid_code_point));
    }
    if (c == '\\') {
      if constexpr (Decode) {
        if (!escaped) {
          scratch_.clear();
          escaped = true;
        }
        scratch_.append(data + run_begin, position_ - run_begin);
      }
      ++position_;
      if (!scan_escape<Decode>()) {
        return false;
      }
      run_begin = position_;
    } else if (c < 0x20) {
      ++position_;
      return fail(std::string(syntax::control_character));
    } else if constexpr (Decode) {
      const std::size_t length = utf8_sequence_length(document_.substr(position_));
      ill_formed = ill_formed || length == 0;
      position_ += length == 0 ? 1 : length;
    } else {
      ++position_;
    }
  }
}

bool Reader::read_string(std::string_view& out) {
  return scan_string<true>(out);
}

bool Reader::skip_string() {
  std::string_view ignored;
  return scan_string<false>(ignored);
}

}  // namespace json_reader
