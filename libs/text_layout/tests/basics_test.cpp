// Font data, font sets, engine creation, UTF-8 and the coverage mapping.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <text_layout/options.hpp>
#include <utf8/utf8.hpp>

#include "roboto_engine.hpp"

namespace text_layout {
namespace {

// Three of the cases fail because the bytes do not open as a font, even when they start like one,
// as the first 100 bytes of Roboto do. The last passes whole font bytes with index 1, so only the
// face lookup can fail, and it has its own message.
TEST(FontData, RejectsBytesThatAreNoUsableFace) {
  static const std::array<std::uint8_t, 16> garbage{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o',
                                                    'n', 't', ' ', 'f', 'i', 'l', 'e', '!'};
  struct Case {
    const char* name;
    std::span<const std::uint8_t> bytes;
    std::uint32_t face_index;
    const char* message;
  };
  const std::vector<Case> cases{
      {"garbage", garbage, 0, "the bytes are not a font file"},
      {"empty", {}, 0, "the bytes are not a font file"},
      {"truncated", embedded_font::ROBOTO.first(100), 0, "the bytes are not a font file"},
      {"face index past the end", embedded_font::ROBOTO, 1,
       "the font file has no face at that index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = FontData::from_bytes(c.bytes, c.face_index);
    ASSERT_TRUE(std::holds_alternative<FontError>(result));
    EXPECT_EQ(std::get<FontError>(result).message, c.message);
    EXPECT_FALSE(std::get<FontError>(result).offset.has_value());
  }
}

// The address comparison is the point: equal pointers show that the data was not copied, so the
// caller's bytes must outlive the FontData.
TEST(FontData, BorrowsTheBytes) {
  const FontData data = testing::roboto_data();
  EXPECT_EQ(data.bytes().data(), embedded_font::ROBOTO.data());
  EXPECT_EQ(data.bytes().size(), embedded_font::ROBOTO.size());
  EXPECT_EQ(data.face_index(), 0U);
}

// The names "a" and "b" are bound without being registered, which the set accepts; names are
// resolved only when an engine is created.
TEST(FontSet, RegisteringANameAgainReplacesItAndBindingReplacesTheList) {
  FontSet fonts;
  EXPECT_TRUE(fonts.fonts().empty());
  EXPECT_TRUE(fonts.family(FontFamily::Proportional).empty());
  EXPECT_TRUE(fonts.family(FontFamily::Monospace).empty());
  fonts.register_font("roboto", testing::roboto_data());
  fonts.register_font("roboto", testing::roboto_data());
  EXPECT_EQ(fonts.fonts().size(), 1U);
  fonts.bind_family(FontFamily::Proportional, {"a", "b"});
  fonts.bind_family(FontFamily::Proportional, {"roboto"});
  EXPECT_EQ(fonts.family(FontFamily::Proportional), std::vector<std::string>{"roboto"});
  EXPECT_TRUE(fonts.family(FontFamily::Monospace).empty());
}

// The bound list starts with a name that does resolve, so the error has to name the entry that
// failed, not just the first one.
TEST(Engine, CreationNamesAFamilyEntryThatTheSetLacks) {
  FontSet fonts;
  fonts.register_font("roboto", testing::roboto_data());
  fonts.bind_family(FontFamily::Monospace, {"roboto", "missing"});
  const auto result = Engine::create(EngineOptions{}, std::move(fonts));
  ASSERT_TRUE(std::holds_alternative<UnknownFontName>(result));
  EXPECT_EQ(std::get<UnknownFontName>(result).name, "missing");
}

// The squared mapping is 2c - c * c, so 0.5 gives 1 - 0.25 = 0.75. Clamping has to come before it:
// 7 clamped to 1 gives 1, while 2 * 7 - 49 = -35 clamped afterwards would give 0. NaN counts as no
// coverage.
TEST(AlphaFromCoverage, MapsAndClampsCoverage) {
  struct Case {
    AlphaFromCoverage mapping;
    float coverage;
    float alpha;
  };
  const std::vector<Case> cases{
      {AlphaFromCoverage::Linear, 0.5F, 0.5F},
      {AlphaFromCoverage::TwoCoverageMinusSq, 0.5F, 0.75F},
      {AlphaFromCoverage::TwoCoverageMinusSq, 1.0F, 1.0F},
      {AlphaFromCoverage::TwoCoverageMinusSq, 0.0F, 0.0F},
      {AlphaFromCoverage::TwoCoverageMinusSq, -3.0F, 0.0F},
      {AlphaFromCoverage::TwoCoverageMinusSq, 7.0F, 1.0F},
      {AlphaFromCoverage::Linear, std::numeric_limits<float>::quiet_NaN(), 0.0F},
      {AlphaFromCoverage::Linear, std::numeric_limits<float>::infinity(), 1.0F},
  };
  for (const Case& c : cases) {
    // Exact comparison works because the expected values are all exact in binary floating point.
    EXPECT_EQ(alpha_from_coverage(c.mapping, c.coverage), c.alpha) << c.coverage;
  }
}

}  // namespace
}  // namespace text_layout
