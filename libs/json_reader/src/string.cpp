// Strings: RFC 8259 §7. A string that is read has its escapes applied and its UTF-8 checked; a
// skipped one is only checked for its syntax.
#include <json_reader/messages.hpp>
#include <json_reader/reader.hpp>
#include <json_reader/sse2.hpp>
#include <utf8/utf8.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace json_reader {
namespace {

// The bytes that end a plain run of string content: the quote, the backslash and the control
// characters. Bytes from 0x80 up are plain: a run does not stop at them.
constexpr bool ends_run(unsigned char c) noexcept {
  return c == '"' || c == '\\' || c < 0x20;
}

// What the scan of a string has seen of its bytes from 0x80 up. Most such bytes in real text are
// two-byte UTF-8 sequences (accented Latin, Greek and Cyrillic letters, signs such as the micro
// sign): the scan proves those well-formed itself, a chunk at a time, and leaves every other
// sequence, and anything it cannot prove, to one full check once the string has closed.
struct Utf8Watch {
  unsigned pending = 0;   // 1 when the run so far ends with the lead byte of a two-byte sequence
  bool doubtful = false;  // the full check is due
};

// How many of the bytes from `p` on are plain string content, up to one chunk of them; `watch`
// takes in those plain bytes. The caller guarantees a whole chunk is readable. Thirty-two bytes at
// a time, as two SSE2 halves, where SSE2 is there (every x86-64 has it), else eight; in both, no
// byte before the first match is ever marked, so the lowest mark is exact. A chunk wider than one
// register pays off in text: escapes come every few words, and a run that crosses the end of a
// chunk costs a branch that no predictor learns.
#if JSON_READER_SSE2
constexpr std::ptrdiff_t chunk_size = 32;

// Bit i of a chunk's mask stands for byte i; one bit above the chunk stays free for a sentinel.
using ChunkMask = std::uint64_t;
constexpr ChunkMask whole_chunk = (ChunkMask{1} << chunk_size) - 1;

struct Chunk {
  __m128i low;
  __m128i high;
};

[[gnu::always_inline]] inline ChunkMask marks_of(__m128i low, __m128i high) noexcept {
  return static_cast<ChunkMask>(static_cast<unsigned>(_mm_movemask_epi8(low))) |
         static_cast<ChunkMask>(static_cast<unsigned>(_mm_movemask_epi8(high))) << 16;
}

// Takes in the plain bytes of a chunk, `plain` their bits and `high` those of them from 0x80 up;
// the run ends after them unless they are the whole chunk.
[[gnu::always_inline]] inline void watch_chunk(const Chunk& bytes, ChunkMask plain, ChunkMask high,
                                               Utf8Watch& watch) noexcept {
  // As signed bytes, the continuation bytes 0x80-0xBF are those below -64 and the two-byte leads
  // 0xC2-0xDF those from -62 to -33.
  const auto continuation_bytes = [](__m128i half) {
    return _mm_cmplt_epi8(half, _mm_set1_epi8(-64));
  };
  const auto lead_bytes = [](__m128i half) {
    return _mm_and_si128(_mm_cmpgt_epi8(half, _mm_set1_epi8(-63)),
                         _mm_cmplt_epi8(half, _mm_set1_epi8(-32)));
  };
  const ChunkMask continuation =
      marks_of(continuation_bytes(bytes.low), continuation_bytes(bytes.high)) & plain;
  const ChunkMask lead = marks_of(lead_bytes(bytes.low), lead_bytes(bytes.high)) & plain;
  const ChunkMask wanted = (lead << 1) | watch.pending;  // where a continuation byte is due
  const bool run_goes_on = plain == whole_chunk;
  // When the run ends in this chunk, the byte that ends it is never a continuation byte.
  const ChunkMask checked = run_goes_on ? plain : (plain << 1) | 1;
  watch.doubtful =
      watch.doubtful || high != (lead | continuation) || (wanted & checked) != continuation;
  watch.pending = run_goes_on ? static_cast<unsigned>(lead >> (chunk_size - 1)) : 0;
}

[[gnu::always_inline]] inline std::ptrdiff_t plain_bytes(const char* p, Utf8Watch& watch) noexcept {
  const Chunk bytes{_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))};
  // The control characters are the bytes that the unsigned minimum with 0x1F leaves unchanged.
  const auto run_enders = [](__m128i half) {
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(half, _mm_set1_epi8(0x1F)), half);
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(half, _mm_set1_epi8('"')),
                                     _mm_cmpeq_epi8(half, _mm_set1_epi8('\\'))),
                        controls);
  };
  const ChunkMask mask =
      marks_of(run_enders(bytes.low), run_enders(bytes.high)) | (ChunkMask{1} << chunk_size);
  const ChunkMask plain = (mask & (0 - mask)) - 1;  // the bits below the lowest mark
  // The watch runs on every chunk, whether or not its plain bytes hold one from 0x80 up: text
  // changes script every few words, and a branch on it would miss about as often.
  watch_chunk(bytes, plain, marks_of(bytes.low, bytes.high) & plain, watch);
  return std::countr_zero(mask);
}
#else
constexpr std::ptrdiff_t chunk_size = 8;

constexpr std::uint64_t repeat(unsigned char byte) noexcept {
  return 0x0101010101010101ULL * byte;
}

// Without SSE2 the scan proves nothing itself: any byte from 0x80 up makes the full check due.
[[gnu::always_inline]] inline std::ptrdiff_t plain_bytes(const char* p, Utf8Watch& watch) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    // Each test marks the high bit of every byte that matches.
    constexpr std::uint64_t highs = repeat(0x80);
    const auto zero_bytes = [](std::uint64_t v) { return (v - repeat(1)) & ~v & highs; };
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);
    const std::uint64_t marks = zero_bytes(bytes ^ repeat('"')) | zero_bytes(bytes ^ repeat('\\')) |
                                ((bytes - repeat(0x20)) & ~bytes & highs);
    const std::uint64_t plain = (marks & (0 - marks)) - 1;  // the bits below the lowest mark
    watch.doubtful = watch.doubtful || (bytes & highs & plain) != 0;
    return std::countr_zero(marks) / 8;
  } else {
    std::ptrdiff_t plain = 0;
    while (plain < chunk_size && !ends_run(static_cast<unsigned char>(p[plain]))) {
      watch.doubtful = watch.doubtful || static_cast<unsigned char>(p[plain]) >= 0x80;
      ++plain;
    }
    return plain;
  }
}
#endif

// The first byte from `p` on that ends a plain run of string content; `end` if none does.
[[gnu::always_inline]] inline const char* find_run_end(const char* p, const char* end,
                                                       Utf8Watch& watch) noexcept {
  while (end - p >= chunk_size) {
    const std::ptrdiff_t plain = plain_bytes(p, watch);
    p += plain;
    if (plain < chunk_size) {
      return p;
    }
  }
  // The last bytes of the document, fewer than a chunk: no proof is tried on them.
  watch.doubtful = watch.doubtful || watch.pending != 0;
  watch.pending = 0;
  while (p < end && !ends_run(static_cast<unsigned char>(*p))) {
    watch.doubtful = watch.doubtful || static_cast<unsigned char>(*p) >= 0x80;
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

constexpr char32_t combine_surrogates(std::uint16_t leading, std::uint16_t trailing) noexcept {
  return 0x10000 + ((leading - utf8::FIRST_SURROGATE) << 10U) +
         (trailing - FIRST_TRAILING_SURROGATE);
}

// The code unit that the four hexadecimal digits at `p` write, or -1 when one of them is none.
[[gnu::always_inline]] inline std::int32_t hex_unit(const char* p) noexcept {
  const auto digit = [p](int i) {
    return std::int32_t{hex_values[static_cast<unsigned char>(p[i])]};
  };
  const std::int32_t digits[4] = {digit(0), digit(1), digit(2), digit(3)};
  return (digits[0] | digits[1] | digits[2] | digits[3]) < 0
             ? -1
             : digits[0] << 12 | digits[1] << 8 | digits[2] << 4 | digits[3];
}

// The "\u" escape whose backslash is at `p`, or the surrogate pair written as two such escapes,
// when it is well-formed and lies whole before `end`: written at `out` as UTF-8, with its length
// in `written`, giving how many bytes of the document it took. 0 for anything else, which the
// careful path then reads or refuses.
[[gnu::always_inline]] inline std::ptrdiff_t decode_unicode_escape_quickly(
    const char* p, const char* end, char* out, std::size_t& written) noexcept {
  if (end - p < 6 || p[1] != 'u') {
    return 0;
  }
  const std::int32_t first = hex_unit(p + 2);
  if (first < 0 || is_trailing_surrogate(static_cast<std::uint16_t>(first))) {
    return 0;
  }
  if (!is_leading_surrogate(static_cast<std::uint16_t>(first))) {
    written = utf8::encode(static_cast<char32_t>(first), out);
    return 6;
  }
  if (end - p < 12 || p[6] != '\\' || p[7] != 'u') {
    return 0;
  }
  const std::int32_t second = hex_unit(p + 8);
  if (second < 0 || !is_trailing_surrogate(static_cast<std::uint16_t>(second))) {
    return 0;
  }
  written = utf8::encode(
      combine_surrogates(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(second)),
      out);
  return 12;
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
      return fail(std::string(syntax::lone_surrogate));
    }
  }
  std::uint16_t second = 0;
  if (!scan_hex_escape(second)) {
    return false;
  }
  if (!is_trailing_surrogate(second)) {
    return fail(std::string(syntax::lone_leading_surrogate));
  }
  out += utf8::encode(combine_surrogates(first, second), out);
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
  Utf8Watch watch;
  for (;;) {
    p = find_run_end(p, end, watch);
    if (p == end) {
      position_ = offset(end);
      return fail(std::string(syntax::eof_string));
    }
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      position_ = offset(p) + 1;
      if constexpr (Decode) {
        out = std::string_view(begin, static_cast<std::size_t>(p - begin));
        return !watch.doubtful || utf8::is_valid(out) ||
               fail(std::string(syntax::invalid_code_point));
      } else {
        return true;
      }
    }
    if (c == '\\') {
      position_ = offset(p);
      if constexpr (Decode) {
        return decode_escaped_string(begin, watch.doubtful, out);
      } else {
        ++position_;
        if (!skip_escape()) {
          return false;
        }
        p = data + position_;
      }
    } else {
      position_ = offset(p) + 1;
      return fail(std::string(syntax::control_character));
    }
  }
}

// From the first backslash of a string on, its content is copied to the scratch buffer as it is
// scanned, a whole chunk at a time, before the chunk's plain bytes are counted: the buffer keeps
// room for a chunk and then for the at most four bytes that an escape gives. The loop keeps its
// place and the buffer's in locals: going through the reader's members would put a store and a
// load on the path from one escape to the next. A full UTF-8 check, when due, is made on the copy
// once the string has closed: an escape writes a whole well-formed sequence, never a continuation
// byte, so the copy is well-formed exactly when every run of bytes copied from the document is.
bool Reader::decode_escaped_string(const char* begin, bool doubtful, std::string_view& out) {
  const char* const data = document_.data();
  const char* const end = data + document_.size();
  const char* p = data + position_;
  const auto offset = [data](const char* q) { return static_cast<std::size_t>(q - data); };
  constexpr auto room = static_cast<std::size_t>(chunk_size) + utf8::MAX_SEQUENCE_LENGTH;
  std::size_t size = static_cast<std::size_t>(p - begin);
  if (scratch_.size() < size + room) {
    grow_scratch(size + room);
  }
  char* buffer = scratch_.data();
  std::size_t capacity =
      scratch_.size();  // a local: the bytes written below might alias the member
  // Most strings meet their first escape within a chunk: a copy of one whole chunk, where the
  // document holds one, spares a call for the few bytes before it (the buffer has that room).
  if (size <= static_cast<std::size_t>(chunk_size) && end - begin >= chunk_size) {
    std::memcpy(buffer, begin, static_cast<std::size_t>(chunk_size));
  } else {
    std::memcpy(buffer, begin, size);
  }
  Utf8Watch watch{0, doubtful};
  for (;;) {
    if (capacity - size < room) {
      grow_scratch(size + room);
      buffer = scratch_.data();
      capacity = scratch_.size();
    }
    if (end - p >= chunk_size) {
      std::memcpy(buffer + size, p, static_cast<std::size_t>(chunk_size));
      const std::ptrdiff_t plain = plain_bytes(p, watch);
      p += plain;
      size += static_cast<std::size_t>(plain);
      if (plain == chunk_size) {
        continue;
      }
    } else {
      const char* const run_end = find_run_end(p, end, watch);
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
      return !watch.doubtful || utf8::is_valid(out) ||
             fail(std::string(syntax::invalid_code_point));
    }
    if (c != '\\') {
      position_ = offset(p) + 1;
      return fail(std::string(syntax::control_character));
    }
    // The one-letter escapes and the well-formed "\u" escapes, nearly all of them, here; every
    // refusal below.
    if (end - p >= 2) {
      const char decoded = simple_escapes[static_cast<unsigned char>(p[1])];
      if (decoded != 0) {
        buffer[size++] = decoded;
        p += 2;
        continue;
      }
    }
    std::size_t written = 0;
    if (const std::ptrdiff_t taken = decode_unicode_escape_quickly(p, end, buffer + size, written);
        taken != 0) {
      size += written;
      p += taken;
      continue;
    }
    char* written_end = buffer + size;
    p = decode_escape(p, written_end);
    if (p == nullptr) {
      return false;
    }
    size = static_cast<std::size_t>(written_end - buffer);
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
