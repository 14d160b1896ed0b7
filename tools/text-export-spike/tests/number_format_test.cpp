/*
 * Pins down the text of two float formatters. svg_number writes plain positional digits even for
 * 1e30, while debug_float keeps a ".0" on whole numbers and turns to exponent form below about
 * 1e-4 and from about 1e16 up. Two tables fix exact strings for chosen values, and a sweep over
 * bit patterns then parses both texts again through read_back and compares the bits.
 */
#include <text_export_spike/number_format.hpp>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

namespace text_export_spike {
namespace {

struct NumberCase {
  float value;
  std::string_view expected;
};

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
constexpr float INFINITE = std::numeric_limits<float>::infinity();
constexpr float SMALLEST_SUBNORMAL = std::numeric_limits<float>::denorm_min();
constexpr float LARGEST = std::numeric_limits<float>::max();

TEST(SvgNumber, WritesShortestDigitsPositionally) {
  // The texts carry the fewest digits that name the float, not the literal as typed: 16777217 has
  // no float of its own and rounds to 16777216, and 123456.789 needs only 123456.79. The sign of
  // zero is kept, that of NaN is dropped.
  const NumberCase cases[] = {
      {10.0F, "10"},
      {400.0F, "400"},
      {13.5F, "13.5"},
      {0.1F, "0.1"},
      {-2.5F, "-2.5"},
      {1234.5F, "1234.5"},
      {123456.789F, "123456.79"},
      {0.001F, "0.001"},
      {1.5e-5F, "0.000015"},
      {1e30F, "1000000000000000000000000000000"},
      {1e-10F, "0.0000000001"},
      {0.0F, "0"},
      {-0.0F, "-0"},
      {16777217.0F, "16777216"},
      {LARGEST, "340282350000000000000000000000000000000"},
      {SMALLEST_SUBNORMAL, "0.000000000000000000000000000000000000000000001"},
      {NOT_A_NUMBER, "NaN"},
      {-NOT_A_NUMBER, "NaN"},
      {INFINITE, "inf"},
      {-INFINITE, "-inf"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(svg_number(value), expected) << "bits " << std::bit_cast<std::uint32_t>(value);
  }
}

TEST(DebugFloat, PositionalInsideItsRangeExponentFormOutside) {
  const NumberCase cases[] = {
      {0.0F, "0.0"},
      {-0.0F, "-0.0"},
      {10.0F, "10.0"},
      {2.0F, "2.0"},
      {0.375F, "0.375"},
      {-2.5F, "-2.5"},
      {0.1F, "0.1"},
      {16777217.0F, "16777216.0"},
      {123456.789F, "123456.79"},
      // The lower bound is the float nearest 0.0001, which is itself positional.
      {1e-4F, "0.0001"},
      {std::nextafter(1e-4F, 0.0F), "9.999999e-5"},
      {5e-5F, "5e-5"},
      {-5e-5F, "-5e-5"},
      {1.25e-7F, "1.25e-7"},
      {SMALLEST_SUBNORMAL, "1e-45"},
      // The upper bound, the float nearest 1e16, is the first in exponent form.
      {std::nextafter(1e16F, 0.0F), "9999999000000000.0"},
      {1e16F, "1e16"},
      {2e16F, "2e16"},
      {-1e20F, "-1e20"},
      {LARGEST, "3.4028235e38"},
      {NOT_A_NUMBER, "NaN"},
      {INFINITE, "inf"},
      {-INFINITE, "-inf"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(debug_float(value), expected) << "bits " << std::bit_cast<std::uint32_t>(value);
  }
}

TEST(NumberForms, AppendKeepsWhatIsThere) {
  std::string out = "x=";
  append_svg_number(out, 13.5F);
  out += ' ';
  append_debug_float(out, 10.0F);
  EXPECT_EQ(out, "x=13.5 10.0");
}

float read_back(const std::string& text) {
  // from_chars leaves value untouched when it fails, so a failed parse returns NaN, whose bits
  // match no finite float.
  float value = NOT_A_NUMBER;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(error, std::errc{}) << text;
  // A number followed by leftover characters would parse without an error; only the end pointer
  // shows it.
  EXPECT_EQ(end, text.data() + text.size()) << text;
  return value;
}

// Both forms must read back to the very same float, across the whole range of bit patterns
// (subnormals, both signs, every binade), and the SVG form never uses an exponent.
TEST(NumberForms, EveryFiniteFloatReadsBackExactly) {
  constexpr std::uint32_t STRIDE = 40'009;  // a prime, so every binade is visited
  // The counter is 64 bits wide because a 32-bit one would wrap past the maximum and never end the
  // loop. A binade holds 8388608 patterns, so about 209 of them are tried in each.
  for (std::uint64_t bits = 0; bits <= std::numeric_limits<std::uint32_t>::max(); bits += STRIDE) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (!std::isfinite(value)) {
      continue;
    }
    const std::string svg_text = svg_number(value);
    ASSERT_EQ(svg_text.find('e'), std::string::npos) << svg_text;
    // Comparing bits rather than values keeps -0 and 0 apart.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(read_back(svg_text)), bits) << svg_text;
    const std::string debug_text = debug_float(value);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(read_back(debug_text)), bits) << debug_text;
  }
}

}  // namespace
}  // namespace text_export_spike
