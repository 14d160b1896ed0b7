#pragma once

// Short plain numbers (at most seven digits before and after the point, an exponent that keeps
// them on Clinger's exact path), read in one pass a word at a time. Inline, because records hold
// many numbers: a call for each would send the reader's place in the document through memory
// and back. Everything else about numbers lives in number.cpp.

#include <algorithm>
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

constexpr std::array<std::uint32_t, 8> small_powers_of_ten = {
    1, 10, 100, 1000, 10'000, 100'000, 1'000'000, 10'000'000};

// A short plain number as read a word at a time: the value is mantissa * 10^exponent, exactly.
struct ShortNumber {
  const char* end = nullptr;  // the byte after it; null when the number is not short and plain
  std::uint64_t mantissa = 0;
  std::int32_t exponent = 0;
  bool is_integer = false;
};

// A short plain number that lies at least `word_room` bytes before the end of the document, the
// sign already passed: its integer part, fraction and exponent are each read a word at a time,
// and whether there is a point or an exponent only selects values, which spares a branch per digit
// and per part. Anything not that short and plain (a part of eight digits or more, a leading zero
// before more digits, an exponent of more than four digits or beyond Clinger's exact path,
// anything malformed) gives a null end: the general path reads those from the start. At most
// 7 + 7 digits keep the mantissa below 2^53.
constexpr std::ptrdiff_t word_room = 32;

[[gnu::always_inline]] inline ShortNumber scan_short_number(const char* p) {
  const WordDigits integer = word_digits(p);
  if (integer.count == 0 || integer.count == 8 || (integer.count > 1 && *p == '0')) {
    return {};
  }
  p += integer.count;
  const bool point = *p == '.';
  const WordDigits fraction = word_digits(p + 1);  // read in any case; used after a point only
  if (point && (fraction.count == 0 || fraction.count == 8)) {
    return {};
  }
  const std::ptrdiff_t fraction_count = point ? fraction.count : 0;
  const std::uint64_t mantissa =
      std::uint64_t{integer.value} * small_powers_of_ten[static_cast<std::size_t>(fraction_count)] +
      (point ? fraction.value : 0);
  p += point ? 1 + fraction_count : 0;
  const bool has_exponent = *p == 'e' || *p == 'E';
  const bool negative_exponent = p[1] == '-';
  const char* const exponent_digits = p + (negative_exponent || p[1] == '+' ? 2 : 1);
  const WordDigits written = word_digits(exponent_digits);  // likewise
  if (has_exponent && (written.count == 0 || written.count > 4)) {
    return {};
  }
  const auto written_value = static_cast<std::int32_t>(written.value);
  const std::int32_t exponent =
      (has_exponent ? (negative_exponent ? -written_value : written_value) : 0) -
      static_cast<std::int32_t>(fraction_count);
  if (exponent < -22 || exponent > 22) {
    return {};
  }
  return {has_exponent ? exponent_digits + written.count : p, mantissa, exponent,
          !point && !has_exponent};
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

// The correctly rounded double of a short number: one of the two operations is by 10^0, which is
// exact, so that only one rounding happens, as on Clinger's path, without a branch on the sign of
// the exponent.
[[gnu::always_inline]] inline double short_number_value(const ShortNumber& number, bool negative) {
  const auto magnitude = static_cast<double>(number.mantissa);
  const auto up = static_cast<std::size_t>(std::max(number.exponent, 0));
  const auto down = static_cast<std::size_t>(std::max(-number.exponent, 0));
  const double value = magnitude * exact_powers_of_ten[up] / exact_powers_of_ten[down];
  return negative ? -value : value;
}

}  // namespace json_reader::detail
