#include <text_export_spike/round_trip.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/font_coverage.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/reordering.hpp>
#include <text_export_spike/row_pieces.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike {
namespace {

std::vector<std::size_t> indexes(const GlyphRow& row) {
  std::vector<std::size_t> result;
  for (const GlyphEntry& entry : row) {
    result.push_back(entry.char_index);
  }
  return result;
}

TEST(ClusterStarts, KeepOnePositionPerCluster) {
  struct Case {
    const char* what;
    GlyphRow glyphs;
    std::vector<std::size_t> kept;
    std::vector<float> xs;
  };
  // Glyphs without text are dropped before the first of equal indexes is chosen. With 18.85 and
  // 18.82 both at index 1, taking the first at once would keep the accent's 18.85 instead of the
  // 18.82 of x. Kept indexes may have gaps: after "fi" at 0 the next cluster is at 2.
  const std::vector<Case> cases{
      {"plain glyphs stay", {{0, 1, "a"}, {1, 2, "b"}}, {0, 1}, {1, 2}},
      // A mark drawn by a glyph of its own, as readers that count its index on give it: the
      // text-less glyph takes the next character's index but is no position.
      {"decomposed accent, index counted on",
       {{0, 10, "\u01D8"}, {1, 18.85F, ""}, {1, 18.82F, "x"}},
       {0, 1},
       {10, 18.82F}},
      {"decomposed accent, every glyph with its cluster's index",
       {{0, 10, "\u01D8"}, {0, 12, ""}, {1, 18.82F, "x"}},
       {0, 1},
       {10, 18.82F}},
      {"a mark at the end of a row", {{0, 1, "l"}, {1, 5, "\u01D8"}, {2, 9, ""}}, {0, 1}, {1, 5}},
      {"emoji with U+FE0F", {{0, 1, "\u26A0\uFE0F"}, {2, 9, ""}}, {0}, {1}},
      {"a ligature is one cluster", {{0, 1, "fi"}, {2, 9, "x"}}, {0, 2}, {1, 9}},
      {"the first of equal indexes wins", {{0, 1, "a"}, {0, 3, "a"}}, {0}, {1}},
      {"nothing", {}, {}, {}},
  };
  for (const Case& c : cases) {
    const GlyphRow kept = cluster_starts(c.glyphs);
    EXPECT_EQ(indexes(kept), c.kept) << c.what;
    std::vector<float> xs;
    for (const GlyphEntry& entry : kept) {
      xs.push_back(entry.x);
    }
    // Equal indexes make the index list alone blind to which glyph was kept; the positions show
    // it.
    EXPECT_EQ(xs, c.xs) << c.what;
  }
}

TEST(CompareRow, OnePositionPerClusterAndIndexesPastTheRowAreProblems) {
  // Four characters but three clusters: the tilde shares the cluster of q, and its place in xs, 8,
  // is also that of the space.
  const Row row{"q\u0303 x", {0.0F, 8.0F, 8.0F, 12.0F}, 0.0F, 10.0F, 20.0F};
  RowMeasurement m;
  // The tilde's own glyph sits far from where the next character starts: it is not compared.
  compare_row(
      m, row,
      {{0, 10.0F, "q\u0303"}, {2, 15.0F, ""}, {2, 18.25F, " "}, {3, 22.0F, "x"}, {7, 30.0F, "y"}},
      10.0F);
  ASSERT_EQ(m.clusters.size(), 3u);
  EXPECT_EQ(m.clusters[1].char_index, 2u);
  EXPECT_EQ(m.clusters[1].screen_x, 8.0F);
  // The reader's 18.25 less the row's start at 10 gives 8.25, against 8 on screen. The glyph past
  // the row, index 7, gives a problem and no cluster.
  EXPECT_EQ(m.clusters[1].reader_x, 8.25F);
  EXPECT_EQ(m.clusters[1].deviation, 0.25F);
  EXPECT_EQ(max_deviation(m), 0.25F);
  // A position in clusters, not a character index: the worst is the space, whose character index
  // is 2.
  EXPECT_EQ(worst_cluster(m), 1u);
  ASSERT_EQ(m.problems.size(), 1u);
  EXPECT_EQ(m.problems[0].kind, RowProblemKind::IndexPastRow);
  EXPECT_EQ(m.problems[0].message, "the reader placed character 7 of a row of 4 characters");
}

TEST(FontCoverage, TellsWhatTheEmbeddedFontDraws) {
  EXPECT_TRUE(embedded_font_covers(U'a'));
  EXPECT_TRUE(embedded_font_covers(U'\u00B1'));
  // Not in the font's map, but drawn from u, diaeresis and acute.
  EXPECT_TRUE(embedded_font_covers(U'\u01D8'));
  // Default ignorables draw nothing in any font.
  EXPECT_TRUE(embedded_font_covers(U'\uFE0F'));
  EXPECT_TRUE(embedded_font_covers(U'\u200D'));
  // The recorded scene's symbols that the font lacks.
  for (const char32_t c : {U'\u2300', U'\u23DA', U'\u2295', U'\u26A0'}) {
    EXPECT_FALSE(embedded_font_covers(c)) << static_cast<unsigned>(c);
  }
  // Missing characters are listed in order of appearance, repeats included.
  EXPECT_EQ(characters_missing_from_font("a\u2300b\u2295\u2300"), U"\u2300\u2295\u2300");
}

TEST(UndrawableSize, ASizeThatOverflowedIsNamedAsWritten) {
  const float inf = std::numeric_limits<float>::infinity();
  const RoundTripSettings settings;
  EXPECT_EQ(undrawable_size(inf, settings, "1e39"),
            "font size 1e39 is beyond the range of a 32-bit float, which reads it as inf");
  EXPECT_EQ(undrawable_size(-inf, settings, "-2.5E+40"),
            "font size -2.5E+40 is beyond the range of a 32-bit float, which reads it as -inf");
  // A size that can be drawn stays drawable, however it was written.
  EXPECT_EQ(undrawable_size(10.0F, settings, "1e1"), std::nullopt);
}

TEST(UndrawableSize, SizesTheLayoutCannotDrawAsExportedAreSkipped) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float size;
    float scale;
    std::optional<std::string> reason;
  };
  // The limit applies to size times scale times 8: 1024 gives exactly 8192 and passes, 1024.5
  // gives 8196 and does not, and 600 at scale 2 gives 9600. Being finite comes before the other
  // checks, so -inf is reported as not finite and not as not positive, and NaN, for which
  // comparisons with a limit are false, gets a reason too.
  const std::vector<Case> cases{
      {10.0F, 1.0F, std::nullopt},
      {1024.0F, 1.0F, std::nullopt},  // exactly 8192 px
      {1024.5F, 1.0F,
       "font size 1024.5 pt is above the text engine's largest size (8192 px at 8 px/pt)"},
      {3000.0F, 1.0F,
       "font size 3000 pt is above the text engine's largest size (8192 px at 8 px/pt)"},
      {600.0F, 2.0F,
       "font size 600 pt is above the text engine's largest size (8192 px at 16 px/pt)"},
      {inf, 1.0F, "font size inf is not finite"},
      {-inf, 1.0F, "font size -inf is not finite"},
      {nan, 1.0F, "font size NaN is not finite"},
      {0.0F, 1.0F, "font size 0 is not positive"},
      {-3.0F, 1.0F, "font size -3 is not positive"},
      {std::numeric_limits<float>::max(), 1.0F,
       "font size 340282350000000000000000000000000000000 pt is above the text engine's largest "
       "size (8192 px at 8 px/pt)"},
  };
  for (const Case& c : cases) {
    RoundTripSettings settings;
    settings.scale = c.scale;
    EXPECT_EQ(undrawable_size(c.size, settings), c.reason) << c.size;
  }
}

// A reader with answers of the test's own.
class ScriptedReader final : public Reader {
 public:
  explicit ScriptedReader(ReadResult answer) : answer_(std::move(answer)) {}
  [[nodiscard]] ReaderIdentity identity() const override { return {"scripted", "1"}; }
  [[nodiscard]] ReadResult read(std::span<const Document> documents) override {
    last_batch_ = documents.size();
    return answer_;
  }
  std::size_t last_batch_ = 0;

 private:
  ReadResult answer_;
};

TEST(MeasureRows, ADocumentsProblemStaysWithItsRowAndAReaderFailureEndsTheBatch) {
  const std::vector<Row> rows{{"ab", {0.0F, 5.0F}, 0.0F, 10.0F, 10.0F},
                              {"cd", {0.0F, 6.0F}, 0.0F, 10.0F, 12.0F},
                              {"ef", {0.0F, 4.0F}, 0.0F, 10.0F, 8.0F},
                              {"gh", {0.0F, 4.0F}, 0.0F, 10.0F, 8.0F}};
  std::vector<DocumentReading> readings(4);
  readings[0].text_nodes = {{{0, 10.0F, "a"}, {1, 15.5F, "b"}}};
  readings[1].problems = {"refused"};
  readings[2].font_used = false;
  ScriptedReader reader(readings);
  const RoundTripSettings settings;
  auto got = measure_rows(rows, 12.0F, settings, reader);
  ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(got));
  EXPECT_EQ(reader.last_batch_, 4u);
  const auto& m = std::get<std::vector<RowMeasurement>>(got);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_TRUE(m[0].problems.empty());
  EXPECT_EQ(max_deviation(m[0]), 0.5F);
  EXPECT_EQ(m[0].element,
            R"(<text x="10" y="20" font-size="12" textLength="10" lengthAdjust="spacing" )"
            R"(xml:space="preserve">ab</text>)");
  ASSERT_EQ(m[1].problems.size(), 1u);
  EXPECT_EQ(m[1].problems[0].kind, RowProblemKind::Reader);
  EXPECT_EQ(m[1].problems[0].message, "refused");
  ASSERT_EQ(m[2].problems.size(), 1u);
  EXPECT_EQ(m[2].problems[0].kind, RowProblemKind::FontNotUsed);
  ASSERT_EQ(m[3].problems.size(), 1u);
  EXPECT_EQ(m[3].problems[0].kind, RowProblemKind::NoTextNode);

  // Characters the reader laid out that could not be mapped onto the row's: not matched, with
  // the reader's reason, and nothing compared.
  std::vector<DocumentReading> unmapped(1);
  unmapped[0].text_nodes = {{}};
  unmapped[0].unmatched = {"U+2028 did not map"};
  ScriptedReader unmapping(unmapped);
  auto not_matched = measure_rows(std::span(rows).first(1), 12.0F, settings, unmapping);
  ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(not_matched));
  const RowMeasurement& n = std::get<std::vector<RowMeasurement>>(not_matched).front();
  ASSERT_EQ(n.problems.size(), 1u);
  EXPECT_EQ(n.problems[0].kind, RowProblemKind::NotMatched);
  EXPECT_EQ(n.problems[0].message, "U+2028 did not map");
  EXPECT_TRUE(n.clusters.empty());

  // Clusters the reader drew in another face: kept, marked, and never compared.
  std::vector<DocumentReading> other_face(1);
  other_face[0].text_nodes = {{{0, 10.0F, "a"}, {1, 25.0F, "b"}}};
  other_face[0].other_face = {{1}};
  ScriptedReader other_facing(other_face);
  auto marked = measure_rows(std::span(rows).first(1), 12.0F, settings, other_facing);
  ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(marked));
  const RowMeasurement& o = std::get<std::vector<RowMeasurement>>(marked).front();
  EXPECT_TRUE(o.problems.empty());
  ASSERT_EQ(o.clusters.size(), 2u);
  EXPECT_FALSE(o.clusters[0].font_not_used);
  EXPECT_TRUE(o.clusters[1].font_not_used);
  EXPECT_FALSE(is_compared(o.clusters[1]));
  EXPECT_EQ(max_deviation(o), 0.0F);

  ScriptedReader failing(ReaderFailure{"gone"});
  auto failed = measure_rows(rows, 12.0F, settings, failing);
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(failed));
  EXPECT_EQ(std::get<ReaderFailure>(failed).message, "gone");

  ScriptedReader short_answer(std::vector<DocumentReading>(1));
  auto short_got = measure_rows(rows, 12.0F, settings, short_answer);
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(short_got));
  EXPECT_EQ(std::get<ReaderFailure>(short_got).message, "scripted gave 1 readings for 4 documents");
}

TEST(MeasureBatch, ARowXmlCannotCarryIsNotExportedAndSaysWhy) {
  const std::vector<Row> rows{{"a\x01"
                               "b\x1F",
                               {0.0F, 5.0F, 9.0F, 12.0F},
                               0.0F,
                               10.0F,
                               14.0F},
                              {"ab", {0.0F, 5.0F}, 0.0F, 10.0F, 10.0F},
                              {"x\xEF\xBF\xBFy\xEF\xBF\xBE\x07",
                               {0.0F, 5.0F, 9.0F, 12.0F, 14.0F, 16.0F},
                               0.0F,
                               10.0F,
                               18.0F}};
  std::vector<DocumentReading> readings(1);
  readings[0].text_nodes = {{{0, 10.0F, "a"}, {1, 15.25F, "b"}}};
  ScriptedReader reader(readings);
  auto got = measure_rows(rows, 12.0F, RoundTripSettings{}, reader);
  ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(got));
  // Only the row that can be written reaches the reader.
  EXPECT_EQ(reader.last_batch_, 1u);
  const auto& m = std::get<std::vector<RowMeasurement>>(got);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_TRUE(m[1].problems.empty());
  EXPECT_EQ(max_deviation(m[1]), 0.25F);
  const std::pair<std::size_t, std::string_view> refused[] = {
      {0,
       "the row holds U+0001 and U+001F, which an XML 1.0 document cannot carry; no document was "
       "written"},
      {2,
       "the row holds U+FFFF, U+FFFE and U+0007, which an XML 1.0 document cannot carry; no "
       "document was written"},
  };
  for (const auto& [row, message] : refused) {
    ASSERT_EQ(m[row].problems.size(), 1u) << row;
    EXPECT_EQ(m[row].problems[0].kind, RowProblemKind::NotExportable);
    EXPECT_EQ(m[row].problems[0].message, message);
    EXPECT_TRUE(m[row].element.empty());
    EXPECT_TRUE(m[row].clusters.empty());
  }

  // A failure counts the documents the reader was given; the batch counts its rows.
  ScriptedReader failing(
      ReaderFailure{"scripted failed while reading document 0: hung",
                    FailedDocuments{{0}, "scripted failed while reading ", ": hung"}});
  auto failed = measure_rows(rows, 12.0F, RoundTripSettings{}, failing);
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(failed));
  const ReaderFailure& failure = std::get<ReaderFailure>(failed);
  EXPECT_EQ(failure.message, "scripted failed while reading document 1: hung");
  ASSERT_TRUE(failure.documents);
  EXPECT_EQ(failure.documents->indices, std::vector<std::size_t>{1});

  // Nothing to write calls no reader, which could not tell an empty batch from a failure.
  ScriptedReader untouched(ReaderFailure{"called"});
  auto none = measure_rows(std::span(rows).first(1), 12.0F, RoundTripSettings{}, untouched);
  ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(none));
  EXPECT_EQ(std::get<std::vector<RowMeasurement>>(none)[0].problems[0].kind,
            RowProblemKind::NotExportable);
}

// The whole round trip through the built-in reader, on ordinary text that once broke it.
TEST(RoundTrip, OrdinaryTextWithMarksEmojiAndLigaturesMeasuresCleanly) {
  Layouter layouter(true);
  BuiltinReader reader;
  const RoundTripSettings settings;
  struct Case {
    const char* text;
    float size;
    std::u32string missing;
  };
  // missing lists only what the font cannot draw: the variation selector after U+26A0 and the
  // joiner between the two emoji draw nothing and are not counted.
  const std::vector<Case> cases{
      {"\u01D8x", 16.0F, U""},
      {"accelerometer reading for l\u01D8", 10.0F, U""},
      {"High acceleration \u26A0\uFE0F", 10.0F, U"\u26A0"},
      {"acceler q\u0303 x", 16.0F, U""},
      {"office affinity fluff", 14.0F, U""},
      {"e\u0301e\u0301e\u0301 the end", 12.0F, U""},
      {"\U0001F469\u200D\U0001F4BB pair", 12.0F, U"\U0001F469\U0001F4BB"},
  };
  for (const Case& c : cases) {
    const auto rows = layouter.lay(Label{c.text, c.size, std::nullopt}, 1.0F, 8.0F);
    ASSERT_EQ(rows.size(), 1u) << c.text;
    auto got = measure_rows(rows, c.size, settings, reader);
    ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(got)) << c.text;
    const RowMeasurement& m = std::get<std::vector<RowMeasurement>>(got).front();
    // The message is built only when the check fails, so front is not called on an empty list.
    EXPECT_TRUE(m.problems.empty()) << c.text << ": " << m.problems.front().message;
    EXPECT_FALSE(m.clusters.empty()) << c.text;
    for (const ClusterMeasurement& cluster : m.clusters) {
      EXPECT_LT(cluster.char_index, rows[0].xs.size()) << c.text;
    }
    EXPECT_EQ(m.missing_characters, c.missing) << c.text;
    // The reader agrees with the screen to a fraction of a point on ordinary text.
    EXPECT_LT(max_deviation(m), 0.2F) << c.text;
  }
}

// The screen's layout and both browsers shape a run of each script apart, with no kerning
// between them; the built-in reader once kerned "TΔ" as one run, 0.70 pt off. Each case gives
// the largest deviation that Chromium and Firefox were measured at on the same row (plain
// text, 18 pt); the built-in reader, which does not quantize, stays within one of Chromium's
// position steps (1/64 pt) of it.
TEST(RoundTrip, ARunOfEachScriptAsTheBrowsersShapeIt) {
  struct Case {
    const char* text;
    float browsers;  // the larger of Chromium's and Firefox's deviations
  };
  const std::vector<Case> cases{
      {"T\u0394", 0.0167F},  {"V\u0394", 0.0156F}, {"A\u0394", 0.0156F},
      {"I\u0394n", 0.0156F}, {"I\u03B1", 0.0156F}, {"I\u0436", 0.0156F},
  };
  Layouter layouter(true);
  BuiltinReader reader;
  RoundTripSettings settings;
  settings.export_form = ExportForm::Plain;
  for (const Case& c : cases) {
    const auto rows = layouter.lay(Label{c.text, 18.0F, std::nullopt}, 1.0F, 8.0F);
    ASSERT_EQ(rows.size(), 1u) << c.text;
    auto got = measure_rows(rows, 18.0F, settings, reader);
    ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(got)) << c.text;
    const RowMeasurement& m = std::get<std::vector<RowMeasurement>>(got).front();
    ASSERT_TRUE(m.problems.empty()) << c.text;
    EXPECT_EQ(m.clusters.size(), rows[0].xs.size()) << c.text;
    EXPECT_LE(max_deviation(m), c.browsers + 1.0F / 64.0F) << c.text;
  }
}

// An x list and a tspan per cluster place every character where the screen does, and the
// built-in reader honours every x. A tspan per word pins the first character of each word and
// leaves the reader the others.
TEST(RoundTrip, PinnedFormsLeaveTheReaderNothingToDriftOnWhereTheyPin) {
  Layouter layouter(true);
  BuiltinReader reader;
  const auto rows = layouter.lay(Label{"Connector J2 (4-pin)", 10.0F, std::nullopt}, 1.0F, 8.0F);
  const std::vector<std::size_t> words = word_starts(rows[0].text);
  for (const ExportForm form : {ExportForm::XList, ExportForm::Clusters, ExportForm::Words}) {
    RoundTripSettings settings;
    settings.export_form = form;
    auto got = measure_rows(rows, 10.0F, settings, reader);
    ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(got));
    const RowMeasurement& m = std::get<std::vector<RowMeasurement>>(got).front();
    ASSERT_TRUE(m.problems.empty()) << static_cast<int>(form);
    EXPECT_EQ(m.clusters.size(), rows[0].xs.size()) << static_cast<int>(form);
    EXPECT_EQ(m.element.find("textLength"), std::string::npos);
    std::size_t pinned = 0;
    for (const ClusterMeasurement& cluster : m.clusters) {
      if (form != ExportForm::Words ||
          std::find(words.begin(), words.end(), cluster.char_index) != words.end()) {
        EXPECT_LT(cluster.deviation, 0.001F)
            << static_cast<int>(form) << " " << text_of(m, cluster);
        ++pinned;
      }
    }
    EXPECT_EQ(pinned, form == ExportForm::Words ? words.size() : rows[0].xs.size());
  }
}

// Outlines have no characters to ask a reader about: the reader is never given the document,
// and the row says why it has no figure, never a deviation of 0.
TEST(RoundTrip, OutlinesAreNotGivenToAReaderOfCharacters) {
  const std::vector<Row> rows{{"fit", {0.0F, 3.0F, 6.0F}, 0.0F, 10.0F, 9.0F}};
  ScriptedReader reader(ReaderFailure{"the reader was asked"});
  const std::vector<RowToMeasure> batch{{&rows[0], 10.0F, ExportForm::Outlines}};
  auto got = measure_batch(batch, RoundTripSettings{}, reader);
  ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(got));
  EXPECT_EQ(reader.last_batch_, 0U);
  const RowMeasurement& m = std::get<std::vector<RowMeasurement>>(got).front();
  ASSERT_EQ(m.problems.size(), 1U);
  EXPECT_EQ(m.problems[0].kind, RowProblemKind::NoCharacters);
  EXPECT_TRUE(m.clusters.empty());
  EXPECT_NE(m.element.find("<path"), std::string::npos);
  BuiltinReader builtin;
  EXPECT_FALSE(row_document_clusters(batch[0], RoundTripSettings{},
                                     document_head(RoundTripSettings{}), builtin));
}

// A reader that draws a character the font lacks from another font moves, with that font's
// advance, the clusters of its grapheme and those whose place depends on it: every reader
// leaves them out alike.
TEST(LeaveOutMissing, WhatAMissingCharacterMovesInEachForm) {
  struct Case {
    const char* what;
    const char* text;
    ExportForm form;
    std::vector<std::size_t> left_out;
  };
  // "ab\u2300cd": the diameter sign at 2; "a\u2300\u0301b": with a mark of its grapheme.
  const std::vector<Case> cases{
      {"textLength spreads its advance", "ab\u2300cd", ExportForm::TextLength, {0, 1, 2, 3, 4}},
      {"so does spacingAndGlyphs", "ab\u2300cd", ExportForm::SpacingAndGlyphs, {0, 1, 2, 3, 4}},
      {"plain text moves what follows", "ab\u2300cd", ExportForm::Plain, {2, 3, 4}},
      {"an x list pins every other character", "ab\u2300cd", ExportForm::XList, {2}},
      {"a mark of its grapheme goes with it", "a\u2300\u0301b", ExportForm::XList, {1, 2}},
      {"a row the font draws whole keeps everything", "abcde", ExportForm::TextLength, {}},
      {"words move what follows in the word", "ab\u2300c de", ExportForm::Words, {2, 3, 4}},
      {"and nothing in the next word", "a\u2300 b\u2300", ExportForm::Words, {1, 2, 4}},
      {"clusters pin every other one", "ab\u2300cd", ExportForm::Clusters, {2}},
  };
  for (const Case& c : cases) {
    const std::vector<char32_t> characters = utf8::decode_all(c.text);
    Row row{c.text, {}, 0.0F, 10.0F, 0.0F};
    GlyphRow glyphs;
    for (std::size_t i = 0; i < characters.size(); ++i) {
      row.xs.push_back(static_cast<float>(5 * i));
      std::string character;
      utf8::append(character, characters[i]);
      // One position per character, as a browser gives them.
      glyphs.push_back({i, 10.0F + static_cast<float>(5 * i), character});
    }
    RowMeasurement m;
    compare_row(m, row, glyphs, 10.0F);
    leave_out_missing(m, row, c.form);
    std::vector<std::size_t> left_out;
    for (const ClusterMeasurement& cluster : m.clusters) {
      if (!is_compared(cluster)) {
        left_out.push_back(cluster.char_index);
      }
      EXPECT_EQ(cluster.left_out, !is_compared(cluster)) << c.what;
    }
    EXPECT_EQ(left_out, c.left_out) << c.what;
  }
}

TEST(LeaveOutMissing, ALeftOutClusterIsNeverTheWorst) {
  Layouter layouter(true);
  BuiltinReader reader;
  const auto rows = layouter.lay(Label{"ab \u2300 cd", 10.0F, std::nullopt}, 1.0F, 8.0F);
  ASSERT_EQ(rows.size(), 1u);
  // The batch holds pointers to rows, which must stay alive and in place until the measuring is
  // done.
  const std::vector<RowToMeasure> plain{{&rows[0], 10.0F, ExportForm::Plain}};
  auto got = measure_batch(plain, RoundTripSettings{}, reader);
  ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(got));
  RowMeasurement m = std::get<std::vector<RowMeasurement>>(got).front();
  // Seven characters, seven clusters: the missing one is at 3, so in plain text 0 to 2 stay and 3
  // to 6 are left out.
  ASSERT_EQ(m.clusters.size(), 7u);
  EXPECT_FALSE(m.clusters[2].left_out);
  EXPECT_TRUE(m.clusters[3].left_out);
  EXPECT_TRUE(m.clusters[6].left_out);
  // A planted 50 on a left-out cluster and 0.5 on a compared one: the worst must be the second, at
  // 1.
  m.clusters[6].deviation = 50.0F;
  m.clusters[1].deviation = 0.5F;
  EXPECT_EQ(worst_cluster(m), 1u);
  EXPECT_EQ(max_deviation(m), 0.5F);
}

TEST(ReorderingReason, NamesTheBidirectionalControlsAndRightToLeftCharacters) {
  struct Case {
    const char* text;
    std::optional<std::string> reason;
  };
  const std::string tail =
      ": a reader that applies the bidirectional algorithm may show it in another order than the "
      "screen's logical one";
  const std::vector<Case> cases{
      {"Part 12 \u00E9\u0301 \u0394 fi", std::nullopt},
      {"", std::nullopt},
      {"Part \u202Eabc\u202C 12", "the text holds bidirectional controls (U+202E, U+202C)" + tail},
      {"a\u200Fb\u200F", "the text holds bidirectional controls (U+200F)" + tail},
      {"x \u2067y\u2069", "the text holds bidirectional controls (U+2067, U+2069)" + tail},
      {"\u05E9\u05DC\u05D5\u05DD",
       "the text holds right-to-left characters (U+05E9, U+05DC, "
       "U+05D5, U+05DD)" +
           tail},
      {"\u0645\u0631\u062D\u0628\u0627 \u200E1",
       "the text holds bidirectional controls (U+200E) and right-to-left characters (U+0645, "
       "U+0631, U+062D, U+0628 and 1 more)" +
           tail},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reordering_reason(c.text), c.reason) << c.text;
  }
}

TEST(MeasureRows, EveryReadingOfAReorderableRowSaysWhy) {
  const std::vector<Row> rows{{"a\u202Eb", {0.0F, 5.0F, 5.0F}, 0.0F, 10.0F, 10.0F},
                              {"a\u202Eb", {0.0F, 5.0F, 5.0F}, 0.0F, 10.0F, 10.0F},
                              {"ab", {0.0F, 5.0F}, 0.0F, 10.0F, 10.0F}};
  std::vector<DocumentReading> readings(3);
  readings[0].text_nodes = {{{0, 10.0F, "a"}, {1, 15.0F, "\u202E"}, {2, 15.0F, "b"}}};
  readings[1].problems = {"refused"};
  readings[2].text_nodes = {{{0, 10.0F, "a"}, {1, 15.0F, "b"}}};
  ScriptedReader reader(readings);
  auto got = measure_rows(rows, 12.0F, RoundTripSettings{}, reader);
  ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(got));
  const auto& m = std::get<std::vector<RowMeasurement>>(got);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].reordering, reordering_reason("\u202E"));
  EXPECT_EQ(m[1].reordering, reordering_reason("\u202E"));
  ASSERT_TRUE(m[0].reordering.has_value());
  EXPECT_NE(m[0].reordering->find("U+202E"), std::string::npos);
  EXPECT_EQ(m[2].reordering, std::nullopt);
}

TEST(DocumentClusters, TheBuiltInReadingsClusterStartsOrNothing) {
  struct Case {
    const char* what;
    DocumentReading reading;
    std::optional<std::vector<std::size_t>> starts;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"a ligature and a mark, in the reader's order",
       {{{{0, 1, "o"}, {4, 9, "c"}, {1, 3, "ffi"}, {5, 11, "e\u0301"}, {5, 12, ""}}}, true, {}},
       std::vector<std::size_t>{0, 1, 4, 5}});
  cases.push_back({"refused", {{}, true, {"refused"}}, std::nullopt});
  cases.push_back({"no text node", {}, std::nullopt});
  cases.push_back(
      {"a text node of text-less glyphs only", {{{{0, 1, ""}}}, true, {}}, std::nullopt});
  cases.push_back({"an empty text node", {{GlyphRow{}}, true, {}}, std::nullopt});
  for (const Case& c : cases) {
    EXPECT_EQ(document_clusters(c.reading), c.starts) << c.what;
  }
}

// What a browser that gives every character of "office" a position, as Firefox does, makes of
// the row: the second and third "f" and the "i" of the ligature at its start.
DocumentReading every_character_placed(const Row& row) {
  DocumentReading reading;
  GlyphRow per_character;
  for (std::size_t i = 0; i < row.xs.size(); ++i) {
    const std::size_t shown = i >= 1 && i <= 3 ? 1 : i;  // "ffi" all at its start
    per_character.push_back({i, 10.0F + row.xs[shown] - row.xs[0], row.text.substr(i, 1)});
  }
  reading.text_nodes = {per_character};
  return reading;
}

std::vector<std::size_t> compared_clusters(const RowMeasurement& measurement) {
  std::vector<std::size_t> compared;
  for (const ClusterMeasurement& cluster : measurement.clusters) {
    compared.push_back(cluster.char_index);
  }
  return compared;
}

// Only the document's clusters take part, so that the characters of the ligature after its
// first, which start where it starts, are no positions of their own.
TEST(MeasureBatch, OnlyTheDocumentsClustersTakePartWhateverTheReaderPlaces) {
  Layouter layouter(true);
  const auto rows = layouter.lay(Label{"office", 16.0F, std::nullopt}, 1.0F, 8.0F);
  ASSERT_EQ(rows.size(), 1u);
  ScriptedReader reader(std::vector<DocumentReading>{every_character_placed(rows[0])});
  RoundTripSettings settings;
  settings.export_form = ExportForm::Plain;
  auto got = measure_rows(rows, 16.0F, settings, reader);
  ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(got));
  const RowMeasurement& m = std::get<std::vector<RowMeasurement>>(got).front();
  EXPECT_EQ(compared_clusters(m), (std::vector<std::size_t>{0, 1, 4, 5}));
  EXPECT_EQ(max_deviation(m), 0.0F);
}

// The clusters a row carries, worked out once for all its readers, are the ones compared; only
// a row without them has its document read again.
TEST(MeasureBatch, TheClustersARowCarriesChooseItsClusters) {
  Layouter layouter(true);
  const auto rows = layouter.lay(Label{"office", 16.0F, std::nullopt}, 1.0F, 8.0F);
  ASSERT_EQ(rows.size(), 1u);
  struct Case {
    const char* what;
    std::optional<std::optional<std::vector<std::size_t>>> carried;
    std::vector<std::size_t> compared;
  };
  const std::vector<Case> cases{
      {"none carried: the document's", std::nullopt, {0, 1, 4, 5}},
      {"carried", std::vector<std::size_t>{0, 4}, {0, 4}},
      {"carried as none: the reader's own stand",
       std::optional<std::vector<std::size_t>>{},
       {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    ScriptedReader reader(std::vector<DocumentReading>{every_character_placed(rows[0])});
    RowToMeasure row{&rows[0], 16.0F, ExportForm::Plain};
    if (c.carried) {
      row.document_clusters = &*c.carried;
    }
    auto got = measure_batch({&row, 1}, RoundTripSettings{}, reader);
    ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(got)) << c.what;
    EXPECT_EQ(compared_clusters(std::get<std::vector<RowMeasurement>>(got).front()), c.compared)
        << c.what;
  }
}

// What measure_batch would find by reading a row's document with the built-in reader: in each
// form its own document, in which an x list pins every character and so breaks the ligature;
// nothing for a row that gets no document.
TEST(RowDocumentClusters, TheBuiltInReadingOfTheRowsDocumentInItsForm) {
  Layouter layouter(true);
  const auto rows = layouter.lay(Label{"office", 16.0F, std::nullopt}, 1.0F, 8.0F);
  ASSERT_EQ(rows.size(), 1u);
  BuiltinReader builtin;
  const DocumentHead head = document_head(RoundTripSettings{});
  const std::vector<std::pair<ExportForm, std::vector<std::size_t>>> cases{
      {ExportForm::TextLength, {0, 1, 4, 5}},
      {ExportForm::SpacingAndGlyphs, {0, 1, 4, 5}},
      {ExportForm::XList, {0, 1, 2, 3, 4, 5}},
      {ExportForm::Plain, {0, 1, 4, 5}},
  };
  for (const auto& [form, starts] : cases) {
    // The settings' own form is not the row's.
    EXPECT_EQ(row_document_clusters({&rows[0], 16.0F, form}, RoundTripSettings{}, head, builtin),
              starts)
        << static_cast<int>(form);
  }
  const Row bell{
      "a\x07"
      "b",
      {0.0F, 5.0F, 5.0F},
      0.0F,
      10.0F,
      10.0F};
  EXPECT_EQ(
      row_document_clusters({&bell, 16.0F, ExportForm::Plain}, RoundTripSettings{}, head, builtin),
      std::nullopt);
}

TEST(MeasureBatch, EachRowInItsOwnFormAndSize) {
  const Row row{"ab", {0.0F, 5.0F}, 0.0F, 10.0F, 10.0F};
  BuiltinReader reader;
  const RoundTripSettings settings;
  // The same row twice, so the two elements can differ only by form and size. In the x list 10 and
  // 15 are the start plus 0 and 5.
  const std::vector<RowToMeasure> batch{{&row, 12.0F, ExportForm::XList},
                                        {&row, 8.0F, ExportForm::TextLength}};
  auto got = measure_batch(batch, settings, reader);
  ASSERT_TRUE(std::holds_alternative<std::vector<RowMeasurement>>(got));
  const auto& m = std::get<std::vector<RowMeasurement>>(got);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].element,
            R"(<text x="10 15" y="20" font-size="12" xml:space="preserve">ab</text>)");
  EXPECT_EQ(m[1].element,
            R"(<text x="10" y="20" font-size="8" textLength="10" lengthAdjust="spacing" )"
            R"(xml:space="preserve">ab</text>)");
  EXPECT_EQ(m[0].clusters.size(), 2u);
  EXPECT_EQ(m[1].clusters.size(), 2u);
}

TEST(BuiltinReader, ARefusedDocumentIsItsProblemNotAFailure) {
  BuiltinReader reader;
  EXPECT_EQ(reader.identity().name, "builtin");
  EXPECT_FALSE(reader.identity().version.empty());
  const std::vector<Document> documents{"<svg", svg("<text x=\"1\" y=\"2\">ab</text>", 9, 9)};
  auto got = reader.read(documents);
  ASSERT_TRUE(std::holds_alternative<std::vector<DocumentReading>>(got));
  const auto& readings = std::get<std::vector<DocumentReading>>(got);
  ASSERT_EQ(readings.size(), 2u);
  ASSERT_EQ(readings[0].problems.size(), 1u);
  EXPECT_TRUE(readings[0].text_nodes.empty());
  EXPECT_TRUE(readings[1].problems.empty());
  ASSERT_EQ(readings[1].text_nodes.size(), 1u);
  EXPECT_EQ(indexes(readings[1].text_nodes[0]), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(readings[1].text_nodes[0][0].x, 1.0F);
}

}  // namespace
}  // namespace text_export_spike
