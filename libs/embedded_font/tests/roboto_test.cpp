/*
 * Checks the font bytes linked into the program: FreeType must open them as the expected family,
 * and the span must point straight at the embedded array. Size and SHA-256 are compared only when
 * the default font was built in. Two helpers turn the digest and the name record into text for
 * those comparisons.
 */
#include <embedded_font/roboto.hpp>

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <array>
#include <cstdio>
#include <string>

namespace {

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(bytes.data(), bytes.size(), digest.data());
  std::string hex;
  for (unsigned char byte : digest) {
    // Two hex digits and the terminating NUL; the zero padding keeps byte 10 as "0a", so the
    // digest stays 64 characters long.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

// Name ID 1 as the font's Windows Unicode name record spells it (UTF-16BE, ASCII here).
std::string family_name_id1(FT_Face face) {
  for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
    FT_SfntName name{};
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_FONT_FAMILY ||
        name.platform_id != TT_PLATFORM_MICROSOFT) {
      continue;
    }
    std::string ascii;
    // Starts at the low byte of each big-endian unit: 00 52 00 6F gives "Ro".
    for (FT_UInt k = 1; k < name.string_len; k += 2) {
      ascii += static_cast<char>(name.string[k]);
    }
    return ascii;
  }
  return {};
}

TEST(Roboto, IsATrueTypeFontNamedRoboto) {
  const auto font = embedded_font::ROBOTO;
  // Asserted, not expected, because the indexing below needs these bytes.
  ASSERT_GE(font.size(), 12u);
  EXPECT_EQ(font[0], 0x00);
  EXPECT_EQ(font[1], 0x01);
  EXPECT_EQ(font[2], 0x00);
  EXPECT_EQ(font[3], 0x00);

  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library, font.data(), static_cast<FT_Long>(font.size()), 0, &face),
            0);
  EXPECT_TRUE(FT_IS_SFNT(face));
  EXPECT_EQ(family_name_id1(face), "Roboto");
  EXPECT_EQ(face->units_per_EM, 2048);
  // The face goes before the library that owns it.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST(Roboto, DefaultFontHasItsKnownSizeAndDigest) {
  if (!ROBOTO_IS_DEFAULT) {
    GTEST_SKIP() << "another font file was embedded";
  }
  EXPECT_EQ(embedded_font::ROBOTO.size(), std::size_t{ROBOTO_DEFAULT_SIZE});
  EXPECT_EQ(sha256_hex(embedded_font::ROBOTO), ROBOTO_DEFAULT_SHA256);
}

TEST(Roboto, IsStaticReadOnlyData) {
  // Two reads of the span must see one and the same storage: nothing copies the bytes.
  EXPECT_EQ(embedded_font::ROBOTO.data(), embedded_font_roboto_bytes);
}

}  // namespace
