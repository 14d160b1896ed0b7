#pragma once

// Short plain numbers (at most seven digits before and after the point, an exponent that keeps
// them on Clinger's exact path), read in one pass a word at a time. Inline, because records hold
// many numbers: a call for each would send the reader's place in the document through memory
// and back. Everything else about numbers lives in number.cpp.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include <json_reader/sse2.hpp>
#include <json_reader/word_digits.hpp>

namespace json_reader::detail {

constexpr std::array<double, 23> exact_powers_of_ten = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Up to 10^8: a fraction of eight digits, which is refused, is scaled before the refusal.
constexpr std::array<std::uint32_t, 9> small_powers_of_ten = {
    1, 10, 100, 1000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

// A short plain number as read a word at a time: the value is mantissa * 10^exponent, exactly.
struct ShortNumber {
  const char* end = nullptr;  // the byte after it; null when the number is not short and plain
  std::uint64_t mantissa = 0;
  std::int32_t exponent = 0;
  bool is_integer = false;
};

// A short plain number that lies at least `word_room` bytes before the end of the document, the
// sign already passed: its integer part, fraction and exponent are each read a word at a time,
// which spares a branch per digit. Anything not that short and plain (a part of eight digits or
// more, a leading zero before more digits, an exponent of more than four digits or beyond Clinger's
// exact path, anything malformed) gives a null end: the general path reads those from the start. At
// most 7 + 7 digits keep the mantissa below 2^53.
constexpr std::ptrdiff_t word_room = 32;

[[gnu::always_inline]] inline ShortNumber scan_short_number(const char* p) {
  // Whether there is a point only selects values, and the refusals are gathered into one test:
  // integers and fractions come as mixed as the numbers, and a branch on which one is next, or on
  // the length of its parts, would miss about every other time. Exponents are rarer, and the
  // exponent's word is read only when there is one. Every byte read lies within `word_room`.
  const auto mask = [](bool condition) { return -static_cast<std::int32_t>(condition); };
  const WordDigits integer = word_digits(p);
  const char* q = p + integer.count;
  const bool point = *q == '.';
  const WordDigits fraction = word_digits(q + 1);  // read in any case; used after a point only
  const std::int32_t fraction_count = static_cast<std::int32_t>(fraction.count) & mask(point);
  const std::uint64_t mantissa =
      std::uint64_t{integer.value} * small_powers_of_ten[static_cast<std::size_t>(fraction_count)] +
      (fraction.value & static_cast<std::uint32_t>(mask(point)));
  q += (1 + fraction_count) & mask(point);
  const bool has_exponent = (*q | 0x20) == 'e';
  const bool refused = (integer.count == 0) | (integer.count == 8) |
                       ((integer.count > 1) & (*p == '0')) |
                       (point & ((fraction.count == 0) | (fraction.count == 8)));
  if (refused) {
    return {};
  }
  if (!has_exponent) {
    return {q, mantissa, -fraction_count, !point};
  }
  const bool negative_exponent = q[1] == '-';
  const char* const exponent_digits = q + 1 + static_cast<int>(negative_exponent | (q[1] == '+'));
  const WordDigits written = word_digits(exponent_digits);
  const std::int32_t exponent_sign = mask(negative_exponent);  // -1 or 0
  const std::int32_t exponent =
      ((static_cast<std::int32_t>(written.value) ^ exponent_sign) - exponent_sign) - fraction_count;
  if ((written.count == 0) | (written.count > 4) |
      (static_cast<std::uint32_t>(exponent + 22) > 44)) {
    return {};
  }
  return {exponent_digits + written.count, mantissa, exponent, false};
}

/// `number_bytes_end` a byte at a time: the form for targets without SSE2, and the reference that
/// the tests hold the SSE2 form to.
inline const char* number_bytes_end_one_by_one(const char* p) noexcept {
  const auto is_number_byte = [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
  };
  const char* const last = p + 16;
  while (p < last && is_number_byte(*p)) {
    ++p;
  }
  return p;
}

// Where the bytes that a number may be made of ([0-9.eE+-]) stop, among the sixteen from `p` on,
// which must all be readable; `p + 16` when they do not stop there. The reader's next step waits
// for a number's end: found here in a few steps, it does not wait for the number's parts to be
// read one after another, whose end it must equal for the number to be taken.
#if JSON_READER_SSE2
[[gnu::always_inline]] inline const char* number_bytes_end(const char* p) noexcept {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i from_zero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero);
  const __m128i letter_e =
      _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
  const __m128i signs = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('+')),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')));
  const __m128i marks =
      _mm_or_si128(_mm_or_si128(digits, letter_e),
                   _mm_or_si128(signs, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
  const unsigned number_bytes = static_cast<unsigned>(_mm_movemask_epi8(marks));
  return p + std::countr_zero(~number_bytes);
}
#else
[[gnu::always_inline]] inline const char* number_bytes_end(const char* p) noexcept {
  return number_bytes_end_one_by_one(p);
}
#endif

// The scales of a short number's exponent, entry i for the exponent i - 22, from -22 to 22: each
// exponent multiplies by its entry of `scale_up` and divides by its entry of `scale_down`, and one
// of the two is 10^0, which is exact, so that only one rounding happens, as on Clinger's path,
// without a branch on the sign of the exponent.
constexpr std::array<double, 45> exponent_scales(bool up) {
  std::array<double, 45> table{};
  for (int exponent = -22; exponent <= 22; ++exponent) {
    const bool own_side = up ? exponent >= 0 : exponent < 0;
    table[static_cast<std::size_t>(exponent + 22)] =
        own_side
            ? exact_powers_of_ten[static_cast<std::size_t>(exponent < 0 ? -exponent : exponent)]
            : 1.0;
  }
  return table;
}
constexpr std::array<double, 45> scale_up = exponent_scales(true);
constexpr std::array<double, 45> scale_down = exponent_scales(false);

// The correctly rounded double of a short number, its sign set as a bit.
[[gnu::always_inline]] inline double short_number_value(const ShortNumber& number, bool negative) {
  // The mantissa is below 2^53: converted as a signed integer, it needs no test of its top bit.
  const auto magnitude = static_cast<double>(static_cast<std::int64_t>(number.mantissa));
  const auto scale = static_cast<std::size_t>(number.exponent + 22);
  const double value = magnitude * scale_up[scale] / scale_down[scale];
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) |
                               (std::uint64_t{negative} << 63));
}

}  // namespace json_reader::detail
