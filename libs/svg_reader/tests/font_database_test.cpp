// Loading faces from bytes and choosing among them as CSS font matching does.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <embedded_font/roboto.hpp>
#include <svg_reader/font_database.hpp>

#include "fonts/font_matching.hpp"

namespace svg_reader {
namespace {

// The tests feed raw font bytes to a FontDatabase and check which faces it registers, then test
// the matching rules on their own with face descriptions made by hand. The loading half starts
// from the embedded Roboto bytes, either as they are, cut short, or rewrapped as a collection by
// patching big-endian table offsets. The matching half needs no font data: each MatchCase lists
// faces and a query, and match_face must return the position of the expected face in that list. No
// state is shared between the loading tests, as each builds its own database.
std::vector<std::uint8_t> roboto_bytes() {
  return {embedded_font::ROBOTO.begin(), embedded_font::ROBOTO.end()};
}

// Font files store integers big-endian. Each byte is widened before its shift so that a top byte
// of 128 or more doesn't shift into the sign bit of an int. The caller must ensure that four bytes
// exist from `at` on.
std::uint32_t read_u32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24U) | (std::uint32_t{bytes[at + 1]} << 16U) |
         (std::uint32_t{bytes[at + 2]} << 8U) | std::uint32_t{bytes[at + 3]};
}

// The inverse of read_u32: the shifts run 24, 16, 8, 0, so the highest byte is written first. It
// overwrites in place and never grows the vector.
void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (24U - 8U * i));
  }
}

/// A TrueType collection of `count` faces that all share Roboto's one table directory.
std::vector<std::uint8_t> roboto_collection(std::uint32_t count) {
  // Twelve fixed bytes (tag, version, face count) and one 4-byte offset per face, so three faces
  // need 24 bytes.
  const std::uint32_t header = 12 + 4 * count;
  std::vector<std::uint8_t> font = roboto_bytes();
  // Bytes 4 and 5 of a single font hold its table count; the 16-byte table records follow from
  // byte 12.
  const std::size_t tables = (std::size_t{font[4]} << 8U) | font[5];
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = 12 + 16 * i;
    // Table offsets count from the start of the whole file, in a collection too. Putting the
    // header in front moves every table by its length, so each offset must grow by as much or the
    // faces would read the wrong bytes.
    put_u32(font, record + 8, read_u32(font, record + 8) + header);
  }
  std::vector<std::uint8_t> collection(header + font.size(), 0);
  collection[0] = 't';
  collection[1] = 't';
  collection[2] = 'c';
  collection[3] = 'f';
  put_u32(collection, 4, 0x00010000);
  put_u32(collection, 8, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each entry points at the same directory, right after the header, which is why patching the
    // records once serves all faces.
    put_u32(collection, 12 + 4 * i, header);
  }
  std::copy(font.begin(), font.end(), collection.begin() + header);
  return collection;
}

TEST(FontDatabase, ReadsFamilyWeightWidthAndStyleFromTheFontsTables) {
  FontDatabase database;
  database.load_font_data(roboto_bytes());
  ASSERT_EQ(database.size(), 1U);
  const FaceInfo& info = database.info(0);
  EXPECT_EQ(info.families, std::vector<std::string>{"Roboto"});
  EXPECT_EQ(info.weight, 400);
  EXPECT_EQ(info.stretch, 5);
  EXPECT_EQ(info.style, FontStyle::Normal);
}

TEST(FontDatabase, LoadsEveryFaceOfACollection) {
  FontDatabase database;
  database.load_font_data(roboto_collection(3));
  ASSERT_EQ(database.size(), 3U);
  EXPECT_EQ(database.info(2).families, std::vector<std::string>{"Roboto"});
}

TEST(FontDatabase, BytesWithoutAFontAddNothing) {
  FontDatabase database;
  database.load_font_data({});
  const std::string text = "not a font";
  database.load_font_data(std::vector<std::uint8_t>(text.begin(), text.end()));
  std::vector<std::uint8_t> truncated = roboto_bytes();
  // 64 bytes keep the 12-byte header and three whole table records (12 + 3 * 16 = 60) but cut the
  // directory short, so the data starts like a font and still must add no face.
  truncated.resize(64);
  database.load_font_data(truncated);
  EXPECT_EQ(database.size(), 0U);
  // With no faces at all, even the fallback to every face has nothing to choose from.
  EXPECT_FALSE(database.match(FontQuery{{"Roboto"}}).has_value());
}

TEST(FontDatabase, FindsAFaceByGlyph) {
  FontDatabase database;
  database.load_font_data(roboto_bytes());
  EXPECT_EQ(database.face_with_glyph(U'a'), 0U);
  EXPECT_FALSE(database.face_with_glyph(U'\u4E00').has_value());
}

TEST(FontDatabase, CopiesShareTheLoadedFaces) {
  FontDatabase database;
  database.load_font_data(roboto_bytes());
  const FontDatabase copy = database;
  // Comparing the pointers, not the contents, shows that the copy refers to the same face object.
  EXPECT_EQ(copy.face(0).get(), database.face(0).get());
}

FaceInfo face(std::string family, int weight, FontStyle style = FontStyle::Normal,
              int stretch = 5) {
  return FaceInfo{{std::move(family)}, weight, stretch, style};
}

struct MatchCase {
  const char* name;
  std::vector<FaceInfo> faces;
  FontQuery query;
  std::size_t expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure instead
// of a dump of its bytes.
void PrintTo(const MatchCase& match_case, std::ostream* out) {
  *out << match_case.name;
}

// `expected` is an index into the case's own `faces`, so reordering faces changes the answer.
// Where two rules could compete, the faces are picked to tell them apart: for stretch 7 the faces
// are 6 and 9, and 9 must win although 6 is nearer. In the first case "Missing" is skipped and "a"
// matches "A" at index 1, ahead of "B" at index 0.
const std::vector<MatchCase>& match_cases() {
  static const std::vector<MatchCase> cases{
      {"first_listed_family_that_exists_wins",
       {face("B", 400), face("A", 400)},
       FontQuery{{"Missing", "a", "B"}},
       1},
      {"no_family_known_falls_back_to_every_face",
       {face("A", 700), face("B", 400)},
       FontQuery{{"Missing"}},
       1},
      {"weight_400_prefers_500_before_lighter",
       {face("A", 300), face("A", 500), face("A", 700)},
       FontQuery{{"A"}, 400},
       1},
      {"weight_500_prefers_400_then_lighter",
       {face("A", 300), face("A", 400), face("A", 600)},
       FontQuery{{"A"}, 500},
       1},
      {"light_weight_looks_lighter_first",
       {face("A", 100), face("A", 500)},
       FontQuery{{"A"}, 300},
       0},
      {"bold_looks_heavier_first", {face("A", 500), face("A", 900)}, FontQuery{{"A"}, 700}, 1},
      {"bold_falls_back_to_the_heaviest_lighter_face",
       {face("A", 300), face("A", 500)},
       FontQuery{{"A"}, 700},
       1},
      {"italic_prefers_oblique_to_normal",
       {face("A", 400), face("A", 400, FontStyle::Oblique)},
       FontQuery{{"A"}, 400, 5, FontStyle::Italic},
       1},
      {"style_narrows_before_weight",
       {face("A", 400, FontStyle::Normal), face("A", 700, FontStyle::Italic)},
       FontQuery{{"A"}, 400, 5, FontStyle::Italic},
       1},
      {"condensed_looks_narrower_first",
       {face("A", 400, FontStyle::Normal, 6), face("A", 400, FontStyle::Normal, 2)},
       FontQuery{{"A"}, 400, 3},
       1},
      {"expanded_looks_wider_first",
       {face("A", 400, FontStyle::Normal, 6), face("A", 400, FontStyle::Normal, 9)},
       FontQuery{{"A"}, 400, 7},
       1},
      {"tie_goes_to_the_face_loaded_first", {face("A", 400), face("A", 400)}, FontQuery{{"A"}}, 0},
  };
  return cases;
}

class MatchFaceTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchFaceTest, ChoosesTheExpectedFace) {
  EXPECT_EQ(match_face(GetParam().faces, GetParam().query), GetParam().expected);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MatchFaceTest, ::testing::ValuesIn(match_cases()),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace svg_reader
