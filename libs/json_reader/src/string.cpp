// Strings: RFC 8259 §7. A string that is read has its escapes applied and its UTF-8 checked; a
// skipped one is only checked for its syntax.
#include <json_reader/messages.hpp>
#include <json_reader/reader.hpp>
#include <utf8/utf8.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json_reader {
namespace {

constexpr bool ends_run(unsigned char c) noexcept {
  return c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
}

// How many of the bytes from `p` on are plain string content, up to one chunk of them: the first
// quote, backslash, control character or byte of a multi-byte UTF-8 sequence ends the count. The
// caller guarantees a whole chunk is readable. Sixteen bytes at a time where SSE2 is there (every
// x86-64 has it), else eight; in both, no byte before the first match is ever marked, so the
// lowest mark is exact.
#if defined(__SSE2__)
constexpr std::ptrdiff_t chunk_size = 16;

[[gnu::always_inline]] inline std::ptrdiff_t plain_bytes(const char* p) noexcept {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Bytes below 0x20 or from 0x80 up are exactly those that are signed-less-than 0x20.
  const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                                     _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
  const auto mask = static_cast<unsigned>(_mm_movemask_epi8(marks));
  return std::countr_zero(mask | (1U << chunk_size));
}
#else
constexpr std::ptrdiff_t chunk_size = 8;

constexpr std::uint64_t repeat(unsigned char byte) noexcept {
  return 0x0101010101010101ULL * byte;
}

[[gnu::always_inline]] inline std::ptrdiff_t plain_bytes(const char* p) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    // Each test marks the high bit of every byte that matches.
    constexpr std::uint64_t highs = repeat(0x80);
    const auto zero_bytes = [](std::uint64_t v) { return (v - repeat(1)) & ~v & highs; };
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);
    const std::uint64_t marks = zero_bytes(bytes ^ repeat('"')) | zero_bytes(bytes ^ repeat('\\')) |
                                ((bytes - repeat(0x20)) & ~bytes & highs) | (bytes & highs);
    return std::countr_zero(marks) / 8;
  } else {
    std::ptrdiff_t plain = 0;
    while (plain < chunk_size && !ends_run(static_cast<unsigned char>(p[plain]))) {
      ++plain;
    }
    return plain;
  }
}
#endif

// The first byte from `p` on that ends a plain run of string content; `end` if none does.
[[gnu::always_inline]] inline const char* find_run_end(const char* p, const char* end) noexcept {
  while (end - p >= chunk_size) {
    const std::ptrdiff_t plain = plain_bytes(p);
    p += plain;
    if (plain < chunk_size) {
      return p;
    }
  }
  while (p < end && !ends_run(static_cast<unsigned char>(*p))) {
    ++p;
  }
  return p;
}

// The value of each hexadecimal digit; -1 for every other byte.
constexpr std::array<std::int8_t, 256> hex_values = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (int digit = 0; digit < 10; ++digit) {
    table['0' + digit] = static_cast<std::int8_t>(digit);
  }
  for (int digit = 0; digit < 6; ++digit) {
    table['a' + digit] = static_cast<std::int8_t>(10 + digit);
    table['A' + digit] = static_cast<std::int8_t>(10 + digit);
  }
  return table;
}();

// What each single-character escape stands for; 0 where the character starts no such escape.
constexpr std::array<char, 256> simple_escapes = [] {
  std::array<char, 256> table{};
  table['"'] = '"';
  table['\\'] = '\\';
  table['/'] = '/';
  table['b'] = '\b';
  table['f'] = '\f';
  table['n'] = '\n';
  table['r'] = '\r';
  table['t'] = '\t';
  return table;
}();

// UTF-16 splits the surrogates in two halves: a leading one, then a trailing one.
constexpr char32_t FIRST_TRAILING_SURROGATE = 0xDC00;

constexpr bool is_leading_surrogate(std::uint16_t unit) noexcept {
  return unit >= utf8::FIRST_SURROGATE && unit < FIRST_TRAILING_SURROGATE;
}
constexpr bool is_trailing_surrogate(std::uint16_t unit) noexcept {
  return unit >= FIRST_TRAILING_SURROGATE && unit <= utf8::LAST_SURROGATE;
}

}  // namespace

[[gnu::always_inline]] inline bool Reader::scan_hex_escape(std::uint16_t& out) {
  if (document_.size() - position_ < 4) {
    position_ = document_.size();
    return fail(std::string(syntax::eof_string));
  }
  const auto digit = [&](std::size_t i) { return hex_values[byte_at(position_ + i)]; };
  const std::int8_t digits[4] = {digit(0), digit(1), digit(2), digit(3)};
  if ((digits[0] | digits[1] | digits[2] | digits[3]) >= 0) {
    out = static_cast<std::uint16_t>(digits[0] << 12 | digits[1] << 8 | digits[2] << 4 | digits[3]);
    position_ += 4;
    return true;
  }
  // The refusal lies at the first digit that is not one.
  std::size_t bad = 0;
  while (digits[bad] >= 0) {
    ++bad;
  }
  position_ += bad + 1;
  return fail(std::string(syntax::invalid_escape));
}

// After "\u": one BMP character, or a UTF-16 surrogate pair written as two escapes, written to
// `out` as UTF-8.
bool Reader::decode_unicode_escape(char*& out) {
  std::uint16_t first = 0;
  if (!scan_hex_escape(first)) {
    return false;
  }
  if (is_trailing_surrogate(first)) {
    return fail(std::string(syntax::lone_leading_surrogate));
  }
  if (!is_leading_surrogate(first)) {
    out += utf8::encode(first, out);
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
  const char32_t code_point =
      0x10000 + ((first - utf8::FIRST_SURROGATE) << 10U) + (second - FIRST_TRAILING_SURROGATE);
  out += utf8::encode(code_point, out);
  return true;
}

// After a backslash of a string that is only checked.
bool Reader::skip_escape() {
  if (position_ == document_.size()) {
    return fail(std::string(syntax::eof_string));
  }
  const unsigned char kind = byte_at(position_++);
  if (kind == 'u') {
    std::uint16_t ignored = 0;
    return scan_hex_escape(ignored);
  }
  return simple_escapes[kind] != 0 || fail(std::string(syntax::invalid_escape));
}

// The escape whose backslash is at `p`, when it is not a one-letter escape (the copying loop
// decodes those itself): a "\u" escape written to `out`, which has room for four bytes, giving the
// byte after it; anything else is refused, giving null.
const char* Reader::decode_escape(const char* p, char*& out) {
  const char* const data = document_.data();
  if (document_.size() - static_cast<std::size_t>(p - data) < 2) {
    position_ = document_.size();
    fail(std::string(syntax::eof_string));
    return nullptr;
  }
  const auto kind = static_cast<unsigned char>(p[1]);
  position_ = static_cast<std::size_t>(p - data) + 2;
  if (kind == 'u') {
    return decode_unicode_escape(out) ? data + position_ : nullptr;
  }
  fail(std::string(syntax::invalid_escape));
  return nullptr;
}

template <bool Decode>
bool Reader::scan_string(std::string_view& out) {
  const char* const data = document_.data();
  const char* const end = data + document_.size();
  const char* p = data + position_ + 1;  // past the opening quote
  const char* const begin = p;
  const auto offset = [data](const char* q) { return static_cast<std::size_t>(q - data); };
  bool ill_formed = false;
  for (;;) {
    p = find_run_end(p, end);
    if (p == end) {
      position_ = offset(end);
      return fail(std::string(syntax::eof_string));
    }
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      if constexpr (Decode) {
        out = std::string_view(begin, static_cast<std::size_t>(p - begin));
      }
      position_ = offset(p) + 1;
      return !ill_formed || fail(std::string(syntax::invalid_code_point));
    }
    if (c == '\\') {
      position_ = offset(p);
      if constexpr (Decode) {
        return decode_escaped_string(begin, ill_formed, out);
      } else {
        ++position_;
        if (!skip_escape()) {
          return false;
        }
        p = data + position_;
      }
    } else if (c < 0x20) {
      position_ = offset(p) + 1;
      return fail(std::string(syntax::control_character));
    } else if constexpr (Decode) {
      const std::size_t length = utf8::decode(p, end).length;
      ill_formed = ill_formed || length == 0;
      p += length == 0 ? 1 : length;
    } else {
      ++p;
    }
  }
}

// From the first backslash of a string on, its content is copied to the scratch buffer as it is
// scanned, a whole chunk at a time, before the chunk's plain bytes are counted: the buffer keeps
// room for a chunk and then for the at most four bytes that an escape or a UTF-8 sequence gives.
// The loop keeps its place and the buffer's in locals: going through the reader's members would
// put a store and a load on the path from one escape to the next.
bool Reader::decode_escaped_string(const char* begin, bool ill_formed, std::string_view& out) {
  const char* const data = document_.data();
  const char* const end = data + document_.size();
  const char* p = data + position_;
  const auto offset = [data](const char* q) { return static_cast<std::size_t>(q - data); };
  constexpr auto room = static_cast<std::size_t>(chunk_size) + 4;
  std::size_t size = static_cast<std::size_t>(p - begin);
  if (scratch_.size() < size + room) {
    grow_scratch(size + room);
  }
  char* buffer = scratch_.data();
  std::size_t capacity =
      scratch_.size();  // a local: the bytes written below might alias the member
  std::memcpy(buffer, begin, size);
  for (;;) {
    if (capacity - size < room) {
      grow_scratch(size + room);
      buffer = scratch_.data();
      capacity = scratch_.size();
    }
    if (end - p >= chunk_size) {
      std::memcpy(buffer + size, p, static_cast<std::size_t>(chunk_size));
      const std::ptrdiff_t plain = plain_bytes(p);
      p += plain;
      size += static_cast<std::size_t>(plain);
      if (plain == chunk_size) {
        continue;
      }
    } else {
      const char* const run_end = find_run_end(p, end);
      std::memcpy(buffer + size, p, static_cast<std::size_t>(run_end - p));
      size += static_cast<std::size_t>(run_end - p);
      p = run_end;
      if (p == end) {
        position_ = offset(end);
        return fail(std::string(syntax::eof_string));
      }
    }
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      out = std::string_view(buffer, size);
      position_ = offset(p) + 1;
      return !ill_formed || fail(std::string(syntax::invalid_code_point));
    }
    if (c == '\\') {
      // The one-letter escapes, most of them, here; "\u" escapes and every refusal below.
      if (end - p >= 2) {
        const char decoded = simple_escapes[static_cast<unsigned char>(p[1])];
        if (decoded != 0) {
          buffer[size++] = decoded;
          p += 2;
          continue;
        }
      }
      char* written = buffer + size;
      p = decode_escape(p, written);
      if (p == nullptr) {
        return false;
      }
      size = static_cast<std::size_t>(written - buffer);
    } else if (c < 0x20) {
      position_ = offset(p) + 1;
      return fail(std::string(syntax::control_character));
    } else {
      const std::size_t length = utf8::decode(p, end).length;
      ill_formed = ill_formed || length == 0;
      const std::size_t taken = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < taken; ++i) {
        buffer[size + i] = p[i];
      }
      size += taken;
      p += taken;
    }
  }
}

void Reader::grow_scratch(std::size_t needed) {
  scratch_.resize(std::max({needed, 2 * scratch_.size(), std::size_t{256}}));
}

bool Reader::read_string(std::string_view& out) {
  return scan_string<true>(out);
}

bool Reader::skip_string() {
  std::string_view ignored;
  return scan_string<false>(ignored);
}

}  // namespace json_reader
