#pragma once

// The digits that open eight bytes of a document, found and converted a word at a time: the
// number readers' way past a branch per digit, which no predictor learns on numbers of mixed
// lengths.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace json_reader {

/// How many digits open the eight bytes, up to eight, and their value.
struct WordDigits {
  std::ptrdiff_t count = 0;
  std::uint32_t value = 0;
};

/// The digits that open the eight bytes at `p`, which must all be readable.
[[nodiscard]] inline WordDigits word_digits(const char* p) noexcept {
  constexpr auto repeat = [](unsigned char byte) { return 0x0101010101010101ULL * byte; };
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);  // the first byte the lowest, as below
  }
  // Every test marks the high bit of a byte that is no digit; a carry or borrow only ever runs
  // from such a byte into the bytes after it, so the lowest mark, and every digit before it, are
  // exact.
  const std::uint64_t digits = word - repeat('0');  // below '0': the high bit is set
  const std::uint64_t marks = ((word + repeat(0x46)) | digits) & repeat(0x80);  // above '9' too
  const auto count = static_cast<std::ptrdiff_t>(std::countr_zero(marks) / 8);
  // The digits moved to the top of the word, so that the bytes below them read as leading zeros,
  // then combined in pairs, fours and the eight (as the fast_float paper's parser of eight digits
  // does). No digit at all is a zero word, without a branch: callers read words that may hold
  // none, and which ones do is as random as the numbers.
  std::uint64_t value =
      (digits << ((8 * (8 - count)) & 63)) * static_cast<std::uint64_t>(count != 0);
  value = value * 10 + (value >> 8);
  constexpr std::uint64_t pair_mask = 0x000000FF000000FF;
  value = (((value & pair_mask) * (100 + (1000000ULL << 32))) +
           (((value >> 16) & pair_mask) * (1 + (10000ULL << 32)))) >>
          32;
  return {count, static_cast<std::uint32_t>(value)};
}

}  // namespace json_reader
