/*
 * Finds the first byte of a text that belongs to a small set, with a scalar loop and, on x86-64,
 * AVX2 and AVX-512 searches picked at run time. A vector search has three stages: big blocks
 * tested only for whether they hold a member, single vectors that locate it, and the scalar loop
 * for a tail shorter than a vector. Each stage starts at the index where the one before it
 * stopped.
 */
#include "byte_set.hpp"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace svg_reader {
namespace {

// Returns text.size() when no member is left, but a `from` beyond the end comes back unchanged.
[[nodiscard]] std::size_t find_bytewise(std::string_view text, std::size_t from,
                                        const ByteSet& set) {
  std::size_t i = from;
  while (i < text.size() && !set.contains(text[i])) {
    ++i;
  }
  return i;
}

#if defined(__x86_64__)
// A table lookup on each byte's low nibble gives the only member the byte could be.
__attribute__((target("avx2"))) inline __m256i members_at(const char* data, std::size_t at,
                                                          __m256i table) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
  // The shuffle gives zero for an index byte with its top bit set, so the high nibble has to go
  // first. For example, ')' is 0x29: entry 9 of its set is 0x29 too and matches, while 'I' (0x49)
  // meets the same entry and differs.
  const __m256i low_nibbles = _mm256_and_si256(bytes, _mm256_set1_epi8(0x0F));
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, low_nibbles), bytes);
}

__attribute__((target("avx2"))) std::size_t find_avx2(std::string_view text, std::size_t from,
                                                      const ByteSet& set) {
  const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(set.by_low_nibble.data()));
  // The shuffle cannot reach across 128-bit lanes, so both halves need the table.
  const __m256i table = _mm256_broadcastsi128_si256(half);
  const char* data = text.data();
  std::size_t i = from;
  // 128 bytes a step keep the loop from being bound by its own branch.
  for (; i + 128 <= text.size(); i += 128) {
    const __m256i a = members_at(data, i, table);
    const __m256i b = members_at(data, i + 32, table);
    const __m256i c = members_at(data, i + 64, table);
    const __m256i d = members_at(data, i + 96, table);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    // Breaking leaves i at the start of the block, and the next loop finds the exact place within
    // four steps.
    if (!_mm256_testz_si256(any, any)) {
      break;
    }
  }
  for (; i + 32 <= text.size(); i += 32) {
    // Bit k stands for the byte at i + k, so the lowest set bit is the first member: bits 5 and 8
    // give i + 5. The zero test must come first, as __builtin_ctz is undefined for 0.
    const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(members_at(data, i, table)));
    if (mask != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  // Fewer than 32 bytes are left, and another vector load would read past the text.
  return find_bytewise(text, i, set);
}

// The same lookup, 64 bytes at a time.
__attribute__((target("avx512f,avx512bw"))) inline __mmask64 members_at(const char* data,
                                                                        std::size_t at,
                                                                        __m512i table) {
  const __m512i bytes = _mm512_loadu_si512(data + at);
  const __m512i low_nibbles = _mm512_and_si512(bytes, _mm512_set1_epi8(0x0F));
  return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, low_nibbles), bytes);
}

__attribute__((target("avx512f,avx512bw"))) std::size_t find_avx512(std::string_view text,
                                                                    std::size_t from,
                                                                    const ByteSet& set) {
  // The shuffle looks up each 16-byte lane in its own copy of the table.
  std::array<char, 64> copies{};
  for (std::size_t lane = 0; lane < copies.size(); lane += set.by_low_nibble.size()) {
    std::copy(set.by_low_nibble.begin(), set.by_low_nibble.end(), copies.begin() + lane);
  }
  const __m512i table = _mm512_loadu_si512(copies.data());
  const char* data = text.data();
  std::size_t i = from;
  for (; i + 256 <= text.size(); i += 256) {
    const __mmask64 any = members_at(data, i, table) | members_at(data, i + 64, table) |
                          members_at(data, i + 128, table) | members_at(data, i + 192, table);
    if (any != 0) {
      break;
    }
  }
  for (; i + 64 <= text.size(); i += 64) {
    const __mmask64 mask = members_at(data, i, table);
    if (mask != 0) {
      // The mask has 64 bits; the 32-bit count would lose members at offsets 32 to 63.
      return i + static_cast<std::size_t>(__builtin_ctzll(mask));
    }
  }
  return find_bytewise(text, i, set);
}
#endif

}  // namespace

std::size_t find_first_in(std::string_view text, std::size_t from, const ByteSet& set) {
#if defined(__x86_64__)
  // The vector functions are compiled for instructions that the processor may lack, so they may
  // run only after this test. The widest comes first.
  if (__builtin_cpu_supports("avx512bw")) {
    return find_avx512(text, from, set);
  }
  if (__builtin_cpu_supports("avx2")) {
    return find_avx2(text, from, set);
  }
#endif
  return find_bytewise(text, from, set);
}

}  // namespace svg_reader
