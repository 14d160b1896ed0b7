// What each reader does with the tool's documents, measured: each test below pins one row of the
// table of the readers in docs/readers.md (the built-in one and each browser), so that every CI run
// measures it again. Font size 10, the element at x = 10.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <ostream>

#include <browser_test_support.hpp>
#include <reader_test_helpers.hpp>
#include <text_export_spike/builtin_reader.hpp>

namespace text_export_spike::testing {
namespace {

enum class Spread { clusters, characters };               // what textLength spreads over
enum class Ligature { one_entry, shared_out, at_start };  // where the characters of "ffi" start
enum class Missing { box, other_font };                   // how U+2300 is drawn

struct ReaderCase {
  std::string name;
  std::optional<BrowserCase> browser;  // none: the built-in reader
  double position_unit;                // 0: not quantized
  Spread spread;
  Ligature ligature;
  bool kerns_after_space;
  Missing missing;
  /// Whether the positions it reports hold the kerning inside a word ("AV"); WebKit's DOM does
  /// not, although WebKit draws it (its ink test).
  bool kerns = true;
  /// Whether a combining mark is reported where its base starts under textLength.
  bool mark_at_base = true;
};

void PrintTo(const ReaderCase& reader_case, std::ostream* out) {
  *out << reader_case.name;
}

std::vector<ReaderCase> reader_cases() {
  std::vector<ReaderCase> cases = {
      {"builtin", std::nullopt, 0.0, Spread::clusters, Ligature::one_entry, true, Missing::box}};
  for (BrowserCase& browser : browsers()) {
    const double unit = browser.position_unit;
    if (browser.name == "chromium") {
      cases.push_back({browser.name, std::move(browser), unit, Spread::clusters,
                       Ligature::shared_out, true, Missing::other_font});
    } else if (browser.name == "firefox") {
      cases.push_back({browser.name, std::move(browser), unit, Spread::characters,
                       Ligature::at_start, false, Missing::other_font});
    } else {
      // WebKit's DOM: no kerning at all, and a combining mark takes a textLength gap of its own.
      cases.push_back({browser.name, std::move(browser), unit, Spread::characters,
                       Ligature::shared_out, false, Missing::other_font, false, false});
    }
  }
  return cases;
}

const std::string SPREAD = "textLength=\"60\" lengthAdjust=\"spacing\"";
const std::string MARK = "e\xCC\x81xyz";  // e + U+0301: one cluster
const std::string MISSING =
    "a\xE2\x8C\x80"
    "b";  // U+2300, which the embedded font lacks

// The documents every case reads, in one batch.
enum Document { PLAIN, WITH_MARK, WITHOUT_MARK, WITH_MISSING, LIGATURE, KERNING, DOCUMENTS };

std::vector<std::string> documents() {
  std::vector<std::string> all(DOCUMENTS);
  all[PLAIN] = text_document("MEMS accelerometer", "");
  all[WITH_MARK] = text_document(MARK, SPREAD);
  all[WITHOUT_MARK] = text_document("exyz", SPREAD);
  all[WITH_MISSING] = text_document(MISSING, "");
  all[LIGATURE] = text_document("office", "");
  all[KERNING] = text_document("AV To", "");
  return all;
}

class ReaderBehaviour : public ::testing::TestWithParam<ReaderCase> {
 protected:
  void SetUp() override {
    if (GetParam().browser) {
      SPIKE_REQUIRE_BROWSER(*GetParam().browser);
    }
    rows_ = rows_of(GetParam());
    ASSERT_EQ(rows_.size(), static_cast<std::size_t>(DOCUMENTS));
  }

  // The x of the entry of character `index` in the row of `document`; the test fails without one.
  [[nodiscard]] double x(Document document, std::size_t index) const {
    for (const GlyphEntry& entry : rows_[document]) {
      if (entry.char_index == index) {
        return entry.x;
      }
    }
    ADD_FAILURE() << "document " << document << " has no entry for character " << index;
    return std::nan("");
  }
  [[nodiscard]] bool has_entry(Document document, std::size_t index) const {
    for (const GlyphEntry& entry : rows_[document]) {
      if (entry.char_index == index) {
        return true;
      }
    }
    return false;
  }
  // How near two positions that should be equal are: one step of the reader's grid.
  [[nodiscard]] double step() const { return std::max(GetParam().position_unit, 1e-3); }

  std::vector<GlyphRow> rows_;

 private:
  // Each reader reads the documents once for all its cases.
  static std::vector<GlyphRow> rows_of(const ReaderCase& reader_case) {
    static std::map<std::string, std::vector<GlyphRow>> read;
    if (const auto found = read.find(reader_case.name); found != read.end()) {
      return found->second;
    }
    std::unique_ptr<Reader> reader;
    if (reader_case.browser) {
      reader = start(*reader_case.browser, reader_case.browser->defaults);
    } else {
      reader = std::make_unique<BuiltinReader>();
    }
    if (reader == nullptr) {
      return {};
    }
    std::vector<GlyphRow> rows;
    for (const DocumentReading& reading : read_all(*reader, documents())) {
      EXPECT_TRUE(reading.font_used);
      EXPECT_EQ(reading.text_nodes.size(), 1U);
      rows.push_back(reading.text_nodes.empty() ? GlyphRow() : reading.text_nodes[0]);
    }
    read.emplace(reader_case.name, rows);
    return rows;
  }
};

// Positions: on the browser's grid of 1/64 or 1/60 px; the built-in reader's (HarfBuzz advances
// in font units) are on neither.
TEST_P(ReaderBehaviour, QuantizesPositions) {
  const double unit = GetParam().position_unit;
  ASSERT_FALSE(rows_[PLAIN].empty());
  std::size_t off_both_grids = 0;
  for (const GlyphEntry& glyph : rows_[PLAIN]) {
    const double offset = glyph.x - 10.0;
    const auto on_grid = [offset](double grid) {
      const double units = offset / grid;
      return std::abs(units - std::round(units)) <= 1e-3;
    };
    off_both_grids += on_grid(1.0 / 64) || on_grid(1.0 / 60) ? 0 : 1;
    if (unit > 0) {
      const double units = offset / unit;
      // A grid of binary fractions is exact in a float.
      const double exactness = std::exp2(std::round(std::log2(unit))) == unit ? 0.0 : 1e-3;
      EXPECT_NEAR(units, std::round(units), exactness) << glyph.text;
    }
  }
  if (unit == 0) {
    EXPECT_GT(off_both_grids, 0U);
  }
}

// textLength with lengthAdjust="spacing": spread over the gaps between clusters (a combining mark
// adds no gap: x, y and z sit where they sit without it) or between characters (the mark takes a
// gap of its own); the last character ends at x + textLength either way.
TEST_P(ReaderBehaviour, SpreadsTextLength) {
  const double z_advance = advance_per_em("z") * 10.0;
  EXPECT_NEAR(x(WITH_MARK, 4) + z_advance, 70.0, 0.05);
  EXPECT_NEAR(x(WITHOUT_MARK, 3) + z_advance, 70.0, 0.05);
  if (GetParam().browser) {
    // Each character has its entry; the mark starts where its base does, or after it.
    ASSERT_EQ(rows_[WITH_MARK].size(), 5U);
    ASSERT_EQ(rows_[WITHOUT_MARK].size(), 4U);
    if (GetParam().mark_at_base) {
      EXPECT_EQ(x(WITH_MARK, 1), x(WITH_MARK, 0));
    } else {
      EXPECT_GT(x(WITH_MARK, 1), x(WITH_MARK, 0) + 1.0);
    }
  }
  if (GetParam().spread == Spread::clusters) {
    for (std::size_t i = 1; i < 4; ++i) {
      EXPECT_NEAR(x(WITH_MARK, i + 1), x(WITHOUT_MARK, i), std::max(step(), 1.0 / 64))
          << "character " << i;
    }
  } else {
    EXPECT_GT(x(WITH_MARK, 2), x(WITHOUT_MARK, 1) + 1.0);
  }
}

// "ffi" in "office": one entry for the ligature's cluster, its advance shared out among its
// characters, or all three at the ligature's start.
TEST_P(ReaderBehaviour, PlacesTheCharactersOfALigature) {
  switch (GetParam().ligature) {
    case Ligature::one_entry:
      EXPECT_TRUE(has_entry(LIGATURE, 1));
      EXPECT_FALSE(has_entry(LIGATURE, 2));
      EXPECT_FALSE(has_entry(LIGATURE, 3));
      EXPECT_LT(x(LIGATURE, 1), x(LIGATURE, 4));
      break;
    case Ligature::shared_out:
      ASSERT_EQ(rows_[LIGATURE].size(), 6U);
      EXPECT_LT(x(LIGATURE, 1), x(LIGATURE, 2));
      EXPECT_LT(x(LIGATURE, 2), x(LIGATURE, 3));
      EXPECT_LT(x(LIGATURE, 3), x(LIGATURE, 4));
      break;
    case Ligature::at_start:
      ASSERT_EQ(rows_[LIGATURE].size(), 6U);
      EXPECT_EQ(x(LIGATURE, 2), x(LIGATURE, 1));
      EXPECT_EQ(x(LIGATURE, 3), x(LIGATURE, 1));
      EXPECT_LT(x(LIGATURE, 3), x(LIGATURE, 4));
      break;
  }
}

// Kerning: every reader kerns inside a word ("AV") but WebKit's DOM; between a space and the next
// word (" T") some do and some do not.
TEST_P(ReaderBehaviour, Kerns) {
  const double av_kerned = (advance_per_em("AV") - advance_per_em("V")) * 10.0;
  EXPECT_GT(std::abs(av_kerned - advance_per_em("A") * 10.0), 0.1);
  EXPECT_NEAR(x(KERNING, 1) - x(KERNING, 0),
              GetParam().kerns ? av_kerned : advance_per_em("A") * 10.0, step());
  const double space = advance_per_em(" ") * 10.0;
  const double space_kerned = (advance_per_em(" T") - advance_per_em("T")) * 10.0;
  EXPECT_GT(std::abs(space_kerned - space), 0.1);
  // The figures docs/readers.md quotes.
  EXPECT_NEAR(space, 2.48, 0.005);
  EXPECT_NEAR(space_kerned, 2.29, 0.005);
  EXPECT_NEAR(x(KERNING, 3) - x(KERNING, 2), GetParam().kerns_after_space ? space_kerned : space,
              step());
}

// A character the embedded font lacks: its missing-glyph box, or another font's glyph with that
// font's advance (which font depends on the machine's fontconfig; that it is not the box does
// not).
TEST_P(ReaderBehaviour, DrawsACharacterMissingFromTheFont) {
  ASSERT_EQ(rows_[WITH_MISSING].size(), 3U);
  const double box = advance_per_em("\xE2\x8C\x80") * 10.0;
  EXPECT_NEAR(box, 4.43, 0.005);  // the figure docs/readers.md quotes
  const double advance = x(WITH_MISSING, 2) - x(WITH_MISSING, 1);
  if (GetParam().missing == Missing::box) {
    EXPECT_NEAR(advance, box, step());
  } else {
    EXPECT_GT(std::abs(advance - box), 0.1);
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderBehaviour, ::testing::ValuesIn(reader_cases()),
                         [](const auto& tested) { return tested.param.name; });

}  // namespace
}  // namespace text_export_spike::testing
