#include "document/raw_characters.hpp"

#include <array>
#include <cstdio>

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <svg_reader/xml_character.hpp>

namespace svg_reader {
namespace {

// U+FFFE and U+FFFF are EF BF BE and EF BF BF.
constexpr unsigned char NONCHARACTER_LEAD = 0xEF;
constexpr unsigned char NONCHARACTER_SECOND = 0xBF;
constexpr unsigned char NONCHARACTER_FFFE_LAST = 0xBE;
constexpr unsigned char NONCHARACTER_FFFF_LAST = 0xBF;

// The character outside XML that starts at candidate byte `i` (a byte below 0x20, or the lead
// byte of U+FFFE and U+FFFF), if one does.
std::optional<CharacterOutsideXml> outside_xml_at(std::string_view text, std::size_t i) {
  const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  if (byte(i) < 0x20) {
    if (is_xml_character(byte(i))) {
      return std::nullopt;
    }
    return CharacterOutsideXml{i, byte(i)};
  }
  if (byte(i) == NONCHARACTER_LEAD && i + 2 < text.size() && byte(i + 1) == NONCHARACTER_SECOND &&
      (byte(i + 2) == NONCHARACTER_FFFE_LAST || byte(i + 2) == NONCHARACTER_FFFF_LAST)) {
    // The last byte's six low bits are the scalar value's.
    return CharacterOutsideXml{i, 0xFFC0U | (byte(i + 2) & 0x3FU)};
  }
  return std::nullopt;
}

[[nodiscard]] bool is_candidate(unsigned char byte) {
  return byte < 0x20 || byte == NONCHARACTER_LEAD;
}

#if defined(__x86_64__)
// The candidates among 32 bytes at `at`, one bit a byte.
__attribute__((target("avx2"))) inline __m256i candidates_at(const char* data, std::size_t at) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
  return _mm256_or_si256(
      _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, _mm256_set1_epi8(0x1F)), bytes),
      _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(NONCHARACTER_LEAD))));
}

// The character outside XML among the candidates of `mask`, a bit per byte from `at`.
std::optional<CharacterOutsideXml> outside_xml_in(std::string_view text, std::size_t at,
                                                  std::uint32_t mask) {
  while (mask != 0) {
    if (const auto found =
            outside_xml_at(text, at + static_cast<std::size_t>(__builtin_ctz(mask)))) {
      return found;
    }
    mask &= mask - 1;
  }
  return std::nullopt;
}

// The scan from `i` 128 bytes a step, which a document's font, free of candidates, passes at
// memory speed; `i` is left where fewer than 32 bytes remain.
__attribute__((target("avx2"))) std::optional<CharacterOutsideXml> outside_xml_avx2(
    std::string_view text, std::size_t& i) {
  const char* data = text.data();
  for (; i + 128 <= text.size(); i += 128) {
    const __m256i a = candidates_at(data, i);
    const __m256i b = candidates_at(data, i + 32);
    const __m256i c = candidates_at(data, i + 64);
    const __m256i d = candidates_at(data, i + 96);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (_mm256_testz_si256(any, any) != 0) {
      continue;
    }
    const std::array<std::uint32_t, 4> masks{static_cast<std::uint32_t>(_mm256_movemask_epi8(a)),
                                             static_cast<std::uint32_t>(_mm256_movemask_epi8(b)),
                                             static_cast<std::uint32_t>(_mm256_movemask_epi8(c)),
                                             static_cast<std::uint32_t>(_mm256_movemask_epi8(d))};
    for (std::size_t chunk = 0; chunk < masks.size(); ++chunk) {
      if (const auto found = outside_xml_in(text, i + 32 * chunk, masks[chunk])) {
        return found;
      }
    }
  }
  for (; i + 32 <= text.size(); i += 32) {
    if (const auto found = outside_xml_in(
            text, i, static_cast<std::uint32_t>(_mm256_movemask_epi8(candidates_at(data, i))))) {
      return found;
    }
  }
  return std::nullopt;
}
#endif

}  // namespace

std::optional<CharacterOutsideXml> first_character_outside_xml(std::string_view text) {
  std::size_t i = 0;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) {
    if (const auto found = outside_xml_avx2(text, i)) {
      return found;
    }
  }
#endif
#if defined(__SSE2__)
  // Sixteen bytes at a time, down to the candidates: in the documents read, a base64 font of
  // hundreds of kilobytes holds none, and a line of markup a few line feeds at most.
  const __m128i below_space = _mm_set1_epi8(0x1F);
  const __m128i lead = _mm_set1_epi8(static_cast<char>(NONCHARACTER_LEAD));
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i candidates = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, below_space), bytes),
                                            _mm_cmpeq_epi8(bytes, lead));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(candidates));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (const auto found = outside_xml_at(text, at)) {
        return found;
      }
      mask &= mask - 1;
    }
  }
#endif
  for (; i < text.size(); ++i) {
    if (is_candidate(static_cast<unsigned char>(text[i]))) {
      if (const auto found = outside_xml_at(text, i)) {
        return found;
      }
    }
  }
  return std::nullopt;
}

std::string describe_character_outside_xml(char32_t value) {
  if (value == 0) {
    return "malformed XML: NUL character";
  }
  std::array<char, 16> name{};
  (void)std::snprintf(name.data(), name.size(), "U+%04X", static_cast<unsigned>(value));
  return std::string(value < 0x20 ? "malformed XML: control character "
                                  : "malformed XML: noncharacter ") +
         name.data();
}

}  // namespace svg_reader
