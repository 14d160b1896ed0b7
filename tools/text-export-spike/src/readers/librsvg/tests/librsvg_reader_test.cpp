// librsvg's two ways with the embedded font, and its documents' faults, which stay the documents'.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include <reader_test_helpers.hpp>
#include <text_export_spike/librsvg_reader.hpp>

namespace text_export_spike::testing {
namespace {

// ADD_FAILURE records the failure without ending the test, so a reader that could not be made
// comes back as null and each caller must stop on ASSERT_NE before using it.
std::unique_ptr<Reader> made(bool embedded_font_installed) {
  auto reader = make_librsvg_reader(LibrsvgOptions{embedded_font_installed});
  if (auto* failure = std::get_if<ReaderFailure>(&reader)) {
    ADD_FAILURE() << failure->message;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<Reader>>(reader));
}

// The literal is in two pieces because a hex escape takes in every hex digit after it: joined,
// \x80b would be read as one escape too large for a char.
const std::string WITH_MISSING =
    "a\xE2\x8C\x80"
    "b";  // U+2300, which the embedded font lacks

TEST(LibrsvgReader, WithTheFontInstalledMarksOnlyWhatTheFontLacks) {
  const auto reader = made(true);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->identity().name, "librsvg");
  const std::vector<DocumentReading> readings =
      read_all(*reader, {text_document(WITH_MISSING, ""), text_document("ab", "")});
  ASSERT_EQ(readings.size(), 2U);
  for (const DocumentReading& reading : readings) {
    EXPECT_TRUE(reading.font_used);
    EXPECT_TRUE(reading.problems.empty());
    // Asserted rather than expected, since the lines after the loop index row 0 of both readings.
    ASSERT_EQ(reading.other_face.size(), 1U);
  }
  // Clusters are counted, not bytes: a is 0, the three-byte U+2300 is 1 and b is 2, so only 1 is
  // marked.
  EXPECT_EQ(readings[0].other_face[0], std::vector<std::size_t>{1});
  EXPECT_TRUE(readings[1].other_face[0].empty());
}

TEST(LibrsvgReader, AsInstalledDrawsAnotherFaceForEveryCluster) {
  const auto reader = made(false);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->identity().name, "librsvg-system");
  const std::vector<DocumentReading> readings = read_all(*reader, {text_document("ab c", "")});
  ASSERT_EQ(readings.size(), 1U);
  EXPECT_FALSE(readings[0].font_used);
  ASSERT_EQ(readings[0].other_face.size(), 1U);
  // The space is cluster 2 and is not listed, as it has no glyph whose face could differ; a, b and
  // c are 0, 1 and 3.
  EXPECT_EQ(readings[0].other_face[0], (std::vector<std::size_t>{0, 1, 3}));
}

// Both ways side by side in one process, as an audit of both runs them: each keeps its fonts.
TEST(LibrsvgReader, BothWaysKeepTheirOwnFontsSideBySide) {
  const auto installed = made(true);
  const auto system = made(false);
  ASSERT_NE(installed, nullptr);
  ASSERT_NE(system, nullptr);
  // The second round reads with each reader after the other has drawn, so a font setting leaking
  // between them would show there.
  for (int round = 0; round < 2; ++round) {
    const auto with_font = read_all(*installed, {text_document("ab", "")});
    const auto without = read_all(*system, {text_document("ab", "")});
    ASSERT_EQ(with_font.size(), 1U);
    ASSERT_EQ(without.size(), 1U);
    EXPECT_TRUE(with_font[0].font_used) << round;
    EXPECT_FALSE(without[0].font_used) << round;
  }
}

TEST(LibrsvgReader, ADocumentItRefusesIsThatDocumentsProblem) {
  const auto reader = made(true);
  ASSERT_NE(reader, nullptr);
  // The unclosed document goes first, so the second reading also shows that a refusal does not
  // stop or shift what follows.
  const std::vector<DocumentReading> readings = read_all(
      *reader, {"<svg xmlns=\"http://www.w3.org/2000/svg\"><text>", text_document("ab", "")});
  ASSERT_EQ(readings.size(), 2U);
  ASSERT_EQ(readings[0].problems.size(), 1U);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the rest of the message free.
  EXPECT_EQ(readings[0].problems[0].rfind("librsvg refused the document: ", 0), 0U)
      << readings[0].problems[0];
  EXPECT_TRUE(readings[1].problems.empty());
  ASSERT_EQ(readings[1].text_nodes.size(), 1U);
  EXPECT_EQ(readings[1].text_nodes[0].size(), 2U);
}

}  // namespace
}  // namespace text_export_spike::testing
