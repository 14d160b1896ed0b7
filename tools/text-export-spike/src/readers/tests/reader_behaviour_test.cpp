// What each reader does with the tool's documents, measured: each test below pins one row of the
// table of the readers in docs/readers.md for every reader of the list that draws the embedded
// font, held to the behaviour its entry states, so that every CI run measures it again; the
// readers that draw the installed fonts are held to leaving the embedded one unused. Font size
// 10, the element at x = 10.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>

#include <browser_test_support.hpp>
#include <reader_test_helpers.hpp>
#include <text_export_spike/reader_list.hpp>
#include <text_export_spike/svg_export.hpp>

namespace text_export_spike::testing {
namespace {

struct ReaderCase {
  const ReaderEntry* entry;
};

void PrintTo(const ReaderCase& reader_case, std::ostream* out) {
  *out << reader_case.entry->name;
}

// Every reader that lays the text out in the embedded font: one that draws the fonts as installed
// measures another font's layout, which is not what the table describes.
std::vector<ReaderCase> reader_cases() {
  std::vector<ReaderCase> cases;
  for (const ReaderEntry& entry : reader_list()) {
    if (entry.draws_embedded_font) {
      cases.push_back({&entry});
    }
  }
  return cases;
}

// The program `entry` runs, as the audit finds it; nothing for one that runs none.
std::optional<std::filesystem::path> program_of(const ReaderEntry& entry) {
  const char* path = std::getenv("PATH");
  return program_for(entry, std::nullopt, path == nullptr ? "" : path);
}

const std::string SPREAD = "textLength=\"60\" lengthAdjust=\"spacing\"";
const std::string MARK = "e\xCC\x81xyz";  // e + U+0301: one cluster
const std::string MISSING =
    "a\xE2\x8C\x80"
    "b";  // U+2300, which the embedded font lacks

// The documents every case reads, in one batch.
enum Document {
  PLAIN,
  WITH_MARK,
  WITHOUT_MARK,
  WITH_MISSING,
  LIGATURE,
  KERNING,
  X_LIST,
  DOCUMENTS
};

// Four characters pinned 10 apart, far from their advances.
const std::vector<float> X_LIST_XS = {10.0F, 20.0F, 30.0F, 40.0F};

std::vector<std::string> documents() {
  std::vector<std::string> all(DOCUMENTS);
  all[PLAIN] = text_document("MEMS accelerometer", "");
  all[WITH_MARK] = text_document(MARK, SPREAD);
  all[WITHOUT_MARK] = text_document("exyz", SPREAD);
  all[WITH_MISSING] = text_document(MISSING, "");
  all[LIGATURE] = text_document("office", "");
  all[KERNING] = text_document("AV To", "");
  all[X_LIST] =
      svg("<text x=\"10 20 30 40\" y=\"20\" font-size=\"10\" xml:space=\"preserve\">abcd</text>",
          200, 40);
  return all;
}

class ReaderBehaviour : public ::testing::TestWithParam<ReaderCase> {
 protected:
  void SetUp() override {
    const ReaderEntry& entry = *GetParam().entry;
    if (entry.runs_program() && !program_of(entry)) {
      if (in_ci()) {
        FAIL() << entry.name << " is required under CI: " << not_found_message(entry);
      }
      GTEST_SKIP() << not_found_message(entry);
    }
    rows_ = rows_of(entry);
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
  // How near two positions that should be equal are: one step of the reader's grid, or how
  // exactly its positions are written.
  [[nodiscard]] double step() const {
    return std::max({behaviour().position_unit, behaviour().exactness, 1e-3});
  }
  [[nodiscard]] const Behaviour& behaviour() const { return GetParam().entry->behaviour; }

  std::vector<GlyphRow> rows_;

 private:
  // Each reader reads the documents once for all its cases.
  static std::vector<GlyphRow> rows_of(const ReaderEntry& entry) {
    static std::map<std::string_view, std::vector<GlyphRow>> read;
    if (const auto found = read.find(entry.name); found != read.end()) {
      return found->second;
    }
    MadeReader made = entry.make({program_of(entry).value_or(std::filesystem::path()), 1});
    if (const auto* failure = std::get_if<ReaderFailure>(&made)) {
      ADD_FAILURE() << failure->message;
      return {};
    }
    const std::unique_ptr<Reader> reader = std::get<std::unique_ptr<Reader>>(std::move(made));
    std::vector<GlyphRow> rows;
    for (const DocumentReading& reading : read_all(*reader, documents())) {
      EXPECT_TRUE(reading.font_used);
      EXPECT_EQ(reading.text_nodes.size(), 1U);
      rows.push_back(reading.text_nodes.empty() ? GlyphRow() : reading.text_nodes[0]);
    }
    read.emplace(entry.name, rows);
    return rows;
  }
};

// Positions: on the browser's grid of 1/64 or 1/60 px; the built-in reader's (HarfBuzz advances
// in font units) are on neither.
TEST_P(ReaderBehaviour, QuantizesPositions) {
  const double unit = behaviour().position_unit;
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
  if (behaviour().spread == Spread::ignored) {
    // The text at its own advances, 60 less its own length short of textLength's end.
    EXPECT_NEAR(x(WITHOUT_MARK, 3), 10.0 + advance_per_em("exy") * 10.0, step());
    EXPECT_LT(x(WITHOUT_MARK, 3) + z_advance, 70.0 - 30.0);
    return;
  }
  EXPECT_NEAR(x(WITH_MARK, 4) + z_advance, 70.0, 0.05);
  EXPECT_NEAR(x(WITHOUT_MARK, 3) + z_advance, 70.0, 0.05);
  if (behaviour().every_character_placed) {
    // Each character has its entry; the mark starts where its base does, or after it.
    ASSERT_EQ(rows_[WITH_MARK].size(), 5U);
    ASSERT_EQ(rows_[WITHOUT_MARK].size(), 4U);
    if (behaviour().mark_at_base) {
      EXPECT_EQ(x(WITH_MARK, 1), x(WITH_MARK, 0));
    } else {
      EXPECT_GT(x(WITH_MARK, 1), x(WITH_MARK, 0) + 1.0);
    }
  }
  if (behaviour().spread == Spread::clusters) {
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
  switch (behaviour().ligature) {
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
    case Ligature::none:
      // Each character at the advances of the letters alone, which the ligature's differ from.
      ASSERT_EQ(rows_[LIGATURE].size(), 6U);
      EXPECT_NEAR(x(LIGATURE, 2) - x(LIGATURE, 1), advance_per_em("f") * 10.0, step());
      EXPECT_NEAR(x(LIGATURE, 4) - x(LIGATURE, 1),
                  advance_per_em("f") * 20.0 + advance_per_em("i") * 10.0, step());
      EXPECT_GT(
          std::abs(advance_per_em("ffi") - advance_per_em("f") * 2 - advance_per_em("i")) * 10.0,
          2 * step());
      break;
  }
}

// An x list: each character where the list puts it, or the text at its own advances from the
// first x.
TEST_P(ReaderBehaviour, PlacesTheCharactersOfAnXList) {
  if (behaviour().honours_x_list) {
    for (std::size_t i = 0; i < X_LIST_XS.size(); ++i) {
      EXPECT_NEAR(x(X_LIST, i), X_LIST_XS[i], step()) << "character " << i;
    }
  } else {
    EXPECT_NEAR(x(X_LIST, 0), 10.0, step());
    EXPECT_NEAR(x(X_LIST, 3), 10.0 + advance_per_em("abc") * 10.0, step());
  }
}

// Kerning: every reader kerns inside a word ("AV") but WebKit's DOM; between a space and the next
// word (" T") some do and some do not.
TEST_P(ReaderBehaviour, Kerns) {
  const double av_kerned = (advance_per_em("AV") - advance_per_em("V")) * 10.0;
  EXPECT_GT(std::abs(av_kerned - advance_per_em("A") * 10.0), 0.1);
  EXPECT_NEAR(x(KERNING, 1) - x(KERNING, 0),
              behaviour().kerns_in_word ? av_kerned : advance_per_em("A") * 10.0, step());
  const double space = advance_per_em(" ") * 10.0;
  const double space_kerned = (advance_per_em(" T") - advance_per_em("T")) * 10.0;
  EXPECT_GT(std::abs(space_kerned - space), 0.1);
  // The figures docs/readers.md quotes.
  EXPECT_NEAR(space, 2.48, 0.005);
  EXPECT_NEAR(space_kerned, 2.29, 0.005);
  const double after_space = behaviour().kerns_after_space ? space_kerned : space;
  if (has_entry(KERNING, 2)) {
    EXPECT_NEAR(x(KERNING, 3) - x(KERNING, 2), after_space, step());
  } else {
    // A reader that gives the space no position (a PDF has no glyph for it): from the V on.
    const double from_v = (advance_per_em("V T") - advance_per_em("T")) * 10.0;
    EXPECT_NEAR(x(KERNING, 3) - x(KERNING, 1), from_v - space_kerned + after_space, step());
  }
}

// A character the embedded font lacks: its missing-glyph box, or another font's glyph with that
// font's advance (which font depends on the machine's fontconfig; that it is not the box does
// not).
TEST_P(ReaderBehaviour, DrawsACharacterMissingFromTheFont) {
  ASSERT_EQ(rows_[WITH_MISSING].size(), 3U);
  const double box = advance_per_em("\xE2\x8C\x80") * 10.0;
  EXPECT_NEAR(box, 4.43, 0.005);  // the figure docs/readers.md quotes
  const double advance = x(WITH_MISSING, 2) - x(WITH_MISSING, 1);
  if (behaviour().missing == MissingGlyph::box) {
    EXPECT_NEAR(advance, box, step());
  } else {
    EXPECT_GT(std::abs(advance - box), 0.1);
  }
}

// A test's name for the reader: its name with '_' for '-'.
std::string case_name(const ::testing::TestParamInfo<ReaderCase>& tested) {
  std::string name(tested.param.entry->name);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderBehaviour, ::testing::ValuesIn(reader_cases()), case_name);

// Every reader that draws the fonts as installed whatever the document embeds.
std::vector<ReaderCase> installed_font_cases() {
  std::vector<ReaderCase> cases;
  for (const ReaderEntry& entry : reader_list()) {
    if (!entry.draws_embedded_font) {
      cases.push_back({&entry});
    }
  }
  return cases;
}

// Whether the machine has a font of the embedded font's family installed, which such a reader
// would then draw.
bool embedded_family_installed() {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Roboto"));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool installed = fonts != nullptr && fonts->nfont > 0;
  if (fonts != nullptr) {
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return installed;
}

class InstalledFonts : public ::testing::TestWithParam<ReaderCase> {};

// The embedded font column: a reader that draws the installed fonts leaves the embedded one
// unused, so the text is read as not in it (never as drift), while every other reader's readings
// above are in it.
TEST_P(InstalledFonts, LeaveTheEmbeddedFontUnused) {
  const ReaderEntry& entry = *GetParam().entry;
  if (entry.runs_program() && !program_of(entry)) {
    if (in_ci()) {
      FAIL() << entry.name << " is required under CI: " << not_found_message(entry);
    }
    GTEST_SKIP() << not_found_message(entry);
  }
  if (embedded_family_installed()) {
    GTEST_SKIP() << "Roboto is installed on this machine, so " << entry.name << " draws it";
  }
  MadeReader made = entry.make({program_of(entry).value_or(std::filesystem::path()), 1});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Reader>>(made))
      << std::get<ReaderFailure>(made).message;
  const std::vector<DocumentReading> readings =
      read_all(*std::get<std::unique_ptr<Reader>>(made), {text_document("MEMS accelerometer", "")});
  ASSERT_EQ(readings.size(), 1U);
  EXPECT_EQ(readings[0].problems, std::vector<std::string>{});
  EXPECT_FALSE(readings[0].font_used);
}

INSTANTIATE_TEST_SUITE_P(Readers, InstalledFonts, ::testing::ValuesIn(installed_font_cases()),
                         case_name);

}  // namespace
}  // namespace text_export_spike::testing
