/*
 * Checks the HTML report by building inputs in memory, writing the page and searching its text for
 * exact markup. One test compares a whole page with a stored file; the others look at single
 * promises, such as escaping, row order, pictures, tables and size. The parts that decide those,
 * such as the escaping writer, the ranking and the histogram, are also called directly with small
 * cases. Each test makes its own input, so the tests can run in any order. Since the searches name
 * tags, classes and attribute order, a change to the page's markup has to be made here too.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <text_export_report/html_report.hpp>
#include <text_export_spike/text_sink.hpp>

#include "glyph_outlines.hpp"
#include "histogram.hpp"
#include "markup.hpp"
#include "report_fixture.hpp"
#include "row_figures.hpp"

namespace text_export_report {
namespace {

using testing::large_input;
using testing::make_row;
using testing::occurrences;
using testing::tiny_input;

// Goes on searching after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Line ends are dropped, and a final one leaves no trace: "a" with and without it gives one line.
// That is enough for a message; the pages themselves are compared whole.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The differing lines, numbered, as "-expected" / "+actual" pairs.
std::string line_diff(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> want = lines_of(expected);
  const std::vector<std::string> got = lines_of(actual);
  std::string diff;
  // Lines are paired by position up to the longer text, not aligned. One inserted line therefore
  // makes the lines after it show up as differing too, unless they happen to be equal.
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    // A null pointer stands for a line past the end of the shorter text, so only the side that has
    // the line is printed.
    const std::string* a = i < want.size() ? &want[i] : nullptr;
    const std::string* b = i < got.size() ? &got[i] : nullptr;
    if (a && b && *a == *b) {
      continue;
    }
    diff += "line " + std::to_string(i + 1) + ":\n";
    if (a) {
      diff += "-" + *a + "\n";
    }
    if (b) {
      diff += "+" + *b + "\n";
    }
  }
  return diff;
}

TEST(ReportGolden, TinyInputGivesTheStoredPage) {
  // The date and the draw list's absolute path change from run to run and machine to machine;
  // the test puts real ones in and takes them out again before comparing.
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::array<char, 32> date_text{};
  // strftime returns the number of characters written without the NUL, which is just the length
  // the string needs: 20 for a date such as 2026-12-15T12:00:00Z.
  const std::string date(date_text.data(),
                         std::strftime(date_text.data(), date_text.size(), "%FT%TZ", &utc));
  const std::string draw_list =
      std::string(SPIKE_SOURCE_DIR) + "/tools/tessellation-bench/drawlist_world.json";
  std::string page = html_report(tiny_input(date, draw_list));
  // Both replacements come before the golden file is written or read, so the stored page holds the
  // placeholders and never a real date or path.
  replace_all(page, date, "@DATE@");
  replace_all(page, SPIKE_SOURCE_DIR, "@SOURCE@");

  const std::string golden = std::string(REPORT_TEST_DATA) + "/tiny_report.html";
  // Only the presence of the variable counts, not its value. The test then stores the page and
  // ends as skipped, so such a run compares nothing.
  if (std::getenv("SPIKE_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << page;
    GTEST_SKIP() << "wrote " << golden;
  }
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << golden;
  // The braces matter: with parentheses this line would declare a function instead of reading the
  // file.
  const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Comparing inside EXPECT_TRUE keeps a failure from printing both whole pages; the differing
  // lines are added by hand.
  EXPECT_TRUE(page == expected) << "the page differs from " << golden
                                << " (see tests/data/README.md to accept a change):\n"
                                << line_diff(expected, page);
}

// --- escaping ---

constexpr const char* SCRIPT_LABEL = "</script><img src=x onerror=alert(1)>";
// Ends a CDATA section, opens another and then starts an element with a handler, for text that
// might be placed inside such a section.
constexpr const char* CDATA_LABEL = "a]]><![CDATA[<svg onload=alert(2)>";
// Closes a double-quoted attribute value and goes on with an attribute of its own; the single
// quote at the end covers values quoted the other way.
constexpr const char* QUOTE_LABEL = "\" onmouseover=\"alert(3)\" '";

// One place in the input where text can reach the page. The name is only for failure messages; the
// setter overwrites that place and leaves the rest of the input alone.
struct Field {
  const char* name;
  std::function<void(ReportInput&, const std::string&)> set;
};

// A text field is covered by the escaping test only if it has an entry here, so a new field of the
// input needs a new entry. The setters index straight into settings, readers, cells and rows, and
// so need an input filled as tiny_input fills it, with a second row of at least four characters.
// The list is built once, on the first call.
const std::vector<Field>& every_text_field() {
  static const std::vector<Field> fields = {
      {"command line", [](ReportInput& in, const std::string& s) { in.command_line = s; }},
      {"draw list", [](ReportInput& in, const std::string& s) { in.draw_lists = {s}; }},
      {"setting name", [](ReportInput& in, const std::string& s) { in.settings[0].name = s; }},
      {"setting value", [](ReportInput& in, const std::string& s) { in.settings[0].value = s; }},
      {"export form", [](ReportInput& in, const std::string& s) { in.export_form = s; }},
      {"reader name", [](ReportInput& in, const std::string& s) { in.readers[1].name = s; }},
      {"reader version", [](ReportInput& in, const std::string& s) { in.readers[0].version = s; }},
      {"font name", [](ReportInput& in, const std::string& s) { in.font.name = s; }},
      {"font version", [](ReportInput& in, const std::string& s) { in.font.version = s; }},
      {"font sha256", [](ReportInput& in, const std::string& s) { in.font.sha256 = s; }},
      {"date", [](ReportInput& in, const std::string& s) { in.date = s; }},
      {"skipped source", [](ReportInput& in, const std::string& s) { in.skipped[0].source = s; }},
      {"skipped text", [](ReportInput& in, const std::string& s) { in.skipped[0].text = s; }},
      {"skipped reason", [](ReportInput& in, const std::string& s) { in.skipped[0].reason = s; }},
      {"missing character",
       [](ReportInput& in, const std::string& s) { in.missing_characters[0].character = s; }},
      {"row source", [](ReportInput& in, const std::string& s) { in.rows[1].source = s; }},
      {"row text", [](ReportInput& in, const std::string& s) { in.rows[1].text = s; }},
      {"row element", [](ReportInput& in, const std::string& s) { in.rows[1].element = s; }},
      {"row problem", [](ReportInput& in, const std::string& s) { in.rows[1].problems = {s}; }},
      {"row note", [](ReportInput& in, const std::string& s) { in.rows[1].notes = {s}; }},
      {"status name", [](ReportInput& in, const std::string& s) { in.statuses[0].name = s; }},
      {"status count", [](ReportInput& in, const std::string& s) { in.statuses[0].value = s; }},
      {"cell form", [](ReportInput& in, const std::string& s) { in.cells[0].form = s; }},
      {"cell verdict", [](ReportInput& in, const std::string& s) { in.cells[0].verdict = s; }},
      {"threshold", [](ReportInput& in, const std::string& s) { in.threshold_text = s; }},
      {"verdict", [](ReportInput& in, const std::string& s) { in.verdict = s; }},
      {"pair form", [](ReportInput& in, const std::string& s) { in.readers_apart[0].form = s; }},
      {"compared form",
       [](ReportInput& in, const std::string& s) {
         // The small input has no comparison of forms, so the setter makes a whole table with one
         // form, whose name is the text under test.
         in.export_forms = FormComparisonTable{{{s, {{0.5F, 0.25F, {}}}, 100, true}}, "best"};
       }},
      {"form unmeasured",
       [](ReportInput& in, const std::string& s) {
         // This cell has no figures, which is the case where its reason is shown instead, so the
         // text has to go there to reach the page.
         in.export_forms = FormComparisonTable{{{"outlines", {{{}, {}, s}}, 100, false}}, "best"};
       }},
      {"recommendation",
       [](ReportInput& in, const std::string& s) { in.export_forms = FormComparisonTable{{}, s}; }},
      // The worst character's text goes into the picture's <title>.
      {"worst character",
       [](ReportInput& in, const std::string& s) { in.rows[1].characters[3].text = s; }},
  };
  return fields;
}

// A page of many rows is handed on in pieces while it is written, never held whole; the pieces
// are the page that the stored page above holds to.
TEST(ReportStreaming, APageOfManyRowsIsHandedOnInPieces) {
  const ReportInput input = large_input(400, 40);
  std::vector<std::size_t> sizes;
  std::string joined;
  // Appending copies the piece at once, so nothing here relies on the view after the callback has
  // returned.
  write_html_report(input, [&](std::string_view piece) {
    sizes.push_back(piece.size());
    joined += piece;
  });
  const std::string page = html_report(input);
  // Checked first because on a page shorter than this the number of pieces below would prove
  // nothing.
  ASSERT_GT(page.size(), 8 * text_export_spike::TextSink::PIECE_SIZE);
  EXPECT_GT(sizes.size(), 8u);
  for (const std::size_t size : sizes) {
    // The page's script and style are its largest single parts, well under a piece.
    EXPECT_LT(size, 2 * text_export_spike::TextSink::PIECE_SIZE);
  }
  // Cutting the page up must not lose, repeat or reorder a byte.
  EXPECT_EQ(joined, page);
}

// Puts each label into each field in turn, in a fresh input, so a failure points at one field and
// one label. The counts are taken over the whole page, because a field may be shown in more than
// one place.
TEST(ReportEscaping, NoFieldCanAddMarkupOrScript) {
  for (const Field& field : every_text_field()) {
    for (const std::string label : {SCRIPT_LABEL, CDATA_LABEL, QUOTE_LABEL}) {
      SCOPED_TRACE(std::string(field.name) + ": " + label);
      ReportInput input = tiny_input("2026-12-15T12:00:00Z", "drawlist.json");
      field.set(input, label);
      const std::string page = html_report(input);
      // The page's own one script and nothing that could start another, or an element.
      EXPECT_EQ(occurrences(page, "<script"), 1U);
      // A browser ends a script at the first closing tag, even one inside a string of the script,
      // so a second one anywhere would cut the page's script short or add markup.
      EXPECT_EQ(occurrences(page, "</script"), 1U);
      EXPECT_EQ(occurrences(page, "<img"), 0U);
      // Holds because the closing angle bracket is escaped, which turns the label's sequence into
      // "]]&gt;".
      EXPECT_EQ(occurrences(page, "]]>"), 0U);
      EXPECT_EQ(occurrences(page, "<![CDATA["), 0U);
      EXPECT_EQ(occurrences(page, "<svg onload"), 0U);
      EXPECT_EQ(occurrences(page, "\" onmouseover"), 0U);
      // ... while the text itself is still there to read.
      Markup escaped;
      // The expected text goes through the same escaping as the page, so this shows that the field
      // was really written. Without it, a field that the page ignored would pass all the counts
      // above.
      escaped.text(label);
      EXPECT_NE(page.find(escaped.str()), std::string::npos);
    }
  }
}

TEST(ReportEscaping, MarkupTextEscapesEverySpecialCharacter) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Text that already looks escaped is escaped again, since the input is plain text and not
  // markup. The NUL case gives its length because a string made from the bare literal would stop
  // at the NUL; it comes out as the replacement character U+FFFD. That literal is split before the
  // "b" because "b" is a hex digit and would be read as part of the escape.
  const std::vector<Case> cases = {
      {"plain ±16 g", "plain ±16 g"},
      {"a & b", "a &amp; b"},
      {"<tag>", "&lt;tag&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"it's", "it&#39;s"},
      {"]]>", "]]&gt;"},
      {"<!--", "&lt;!--"},
      {std::string("a\0b", 3),
       "a\xEF\xBF\xBD"
       "b"},
      {"&amp;", "&amp;amp;"},
  };
  for (const Case& c : cases) {
    Markup markup;
    markup.text(c.in);
    EXPECT_EQ(markup.str(), c.out) << c.in;
  }
}

TEST(ReportMarkup, CoordinatesAreRoundedToHundredthsWithoutTrailingZeros) {
  struct Case {
    double in;
    const char* out;
  };
  // 1.255 has no exact binary form and lies just below the tie, so it gives 1.25, while -2.125 is
  // exact and rounds away from zero to -2.13. A value that rounds to zero loses its minus sign,
  // and NaN and infinity become 0, so a coordinate is always a number that SVG can read.
  const std::vector<Case> cases = {
      {0.0, "0"},
      {-0.0, "0"},
      {-0.001, "0"},
      {1.0, "1"},
      {1.5, "1.5"},
      {1.255, "1.25"},
      {1.256, "1.26"},
      {-2.125, "-2.13"},
      {1234.5678, "1234.57"},
      {std::nan(""), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case& c : cases) {
    Markup markup;
    markup.coordinate(c.in);
    EXPECT_EQ(markup.str(), c.out) << c.in;
  }
}

// --- ranking ---

ReportRow row_with(float deviation) {
  // One reader and two characters, the first exactly in place, so the row's worst figure comes
  // from the second character alone.
  return make_row("s", "ab", 10.0F, {{0.0F, deviation}});
}

// The expected order follows the input positions: 2 and 5 are NaN and infinity, 3 is 0.5, 0 and 4
// are the equal 0.25s, 6 is the measured 0 and 1 has no figure. A row with a deviation of 0 thus
// still comes before a row that nobody measured.
TEST(ReportRanking, RowsGoWorstFirstWithBrokenFiguresFirstAndUnmeasuredLast) {
  std::vector<RowWorst> worsts;
  // No reader lists at all, so the characters have no placements and the row has no worst
  // deviation, not even 0.
  ReportRow unmeasured = make_row("s", "ab", 10.0F, {});
  for (const ReportRow& row :
       {row_with(0.25F), unmeasured, row_with(std::nanf("")), row_with(-0.5F), row_with(0.25F),
        row_with(std::numeric_limits<float>::infinity()), row_with(0.0F)}) {
    worsts.push_back(row_worst(row));
  }
  EXPECT_FALSE(worsts[1].deviation.has_value());
  EXPECT_EQ(worsts[3].deviation, 0.5F);  // the magnitude of a negative deviation
  // NaN and infinity rank alike, so they keep their input order, as equal figures do.
  EXPECT_EQ(worst_first(worsts), (std::vector<std::size_t>{2, 5, 3, 0, 4, 6, 1}));
}

TEST(ReportRanking, CharactersMissingFromTheFontTakeNoPart) {
  // The third character's 3.0 would win if it counted, so the result must be the second
  // character's 0.125.
  ReportRow row = make_row("s", "abc", 10.0F, {{0.0F, 0.125F, 3.0F}});
  row.characters[2].missing_from_font = true;
  const RowWorst worst = row_worst(row);
  ASSERT_TRUE(worst.deviation.has_value());
  EXPECT_EQ(*worst.deviation, 0.125F);
  EXPECT_EQ(worst.character, 1U);
}

TEST(ReportRanking, TheWorstCharacterNamesItsReader) {
  // The first reader's list stops after two characters and make_row fills in 0 for the third,
  // where the second reader is off by 0.2. Both indices count from 0.
  const RowWorst worst = row_worst(make_row("s", "abc", 10.0F, {{0.0F, 0.1F}, {0.0F, 0.0F, 0.2F}}));
  EXPECT_EQ(worst.character, 2U);
  EXPECT_EQ(worst.reader, 1U);
}

TEST(ReportRanking, ARowFailsAsTheAuditMarksIt) {
  // Whatever its figures: the audit knows each reader's bound, the page does not.
  ReportInput input = tiny_input("2026-12-15T12:00:00Z", "drawlist.json");
  // Turning every mark round leaves the one row above the threshold unmarked and the other two
  // marked, hence the count of 2. A page that worked out failures from the figures would still
  // show 1.
  for (ReportRow& row : input.rows) {
    row.fails = !row.fails;
  }
  const std::string page = html_report(input);
  EXPECT_EQ(occurrences(page, "<tr class=\"fail\""), 2u);
  EXPECT_NE(page.find("<span id=\"failing-count\">2</span>"), std::string::npos);
}

TEST(ReportRanking, ExaggerationKeepsTheLargestDeviationWithinThreePoints) {
  struct Case {
    float largest;
    double factor;
  };
  // At 0.125 a factor of 20 draws 2.5 pt, within the 3 pt; at 0.2 it would draw 4 pt, so the
  // factor drops to 10. With nothing to enlarge the factor is 10000, and it does not go below 1,
  // even for 5 pt, which is already over the bound.
  for (const Case& c : std::vector<Case>{{0.1F, 20.0},
                                         {0.125F, 20.0},
                                         {0.2F, 10.0},
                                         {0.0F, 10000.0},
                                         {5.0F, 1.0},
                                         {0.001F, 2000.0}}) {
    // The NaN row ranks first but must not affect the factor, so the expected values are those of
    // the finite row alone.
    const std::vector<RowWorst> worsts = {row_worst(row_with(c.largest)),
                                          row_worst(row_with(std::nanf("")))};
    EXPECT_EQ(exaggeration(worsts), c.factor) << c.largest;
  }
}

// --- the page ---

TEST(ReportPage, ListsRowsWorstFirstAndMarksTheFailingOne) {
  const std::string page = html_report(tiny_input("2026-12-15T12:00:00Z", "drawlist.json"));
  // The class is an optional group, so one pattern finds failing and passing rows alike, and
  // whether the group matched tells them apart.
  const std::regex row_pattern("<tr( class=\"fail\")? data-rank=\"(\\d+)\" data-dev=\"([^\"]+)\"");
  std::vector<std::string> devs;
  std::vector<bool> failing;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), row_pattern);
       it != std::sregex_iterator(); ++it) {
    devs.push_back((*it)[3]);
    failing.push_back((*it)[1].matched);
  }
  // The input order is 0.0625, 0.125, 0. The last row shows 0 because its deviation of 2.5 belongs
  // to a character that the font lacks.
  EXPECT_EQ(devs, (std::vector<std::string>{"0.125", "0.0625", "0"}));
  EXPECT_EQ(failing, (std::vector<bool>{true, false, false}));
  EXPECT_NE(page.find("<span id=\"failing-count\">1</span>"), std::string::npos);
  // The multiplication sign is written as UTF-8 bytes, and the literal is split after it so that
  // the digits of 20 are not read as part of the hex escape.
  EXPECT_NE(page.find("deviation \xC3\x97"
                      "20</text>"),
            std::string::npos);  // 0.125 * 20 < 3 pt
}

TEST(ReportPage, MakesNoRequestOfItsOwn) {
  const std::string page = html_report(tiny_input("2026-12-15T12:00:00Z", "drawlist.json"));
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"),
            std::string::npos);
  // The colon in "http:" keeps the http-equiv attribute of the policy element from matching. The
  // ban on "src=" holds for this input because it has no ink strips, whose pictures are inline
  // data in a src attribute.
  for (const char* fetching : {"src=", "<link", "url(", "@import", "fetch(", "XMLHttpRequest",
                               "http:", "https:", "//fonts", "<iframe", "<object", "<embed"}) {
    EXPECT_EQ(occurrences(page, fetching), 0U) << fetching;
  }
  // The only addresses are the SVG namespace and references to the page's own glyphs.
  const std::regex href("href=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator();
       ++it) {
    EXPECT_EQ((*it)[1].str().substr(0, 2), "#g") << (*it)[1];
  }
}

// Gathers the ids that are defined and the ids that are used, then asks for equal sets: a missing
// definition would leave a gap in a picture, and an unused one would only add to the size.
TEST(ReportPage, DefinesEachGlyphOutlineOnceAndRefersToEveryDefinition) {
  const std::string page = html_report(large_input(50, 30));
  std::set<std::string> defined;
  // Only outlines whose path data starts with a move are gathered, so a reference to a glyph with
  // an empty path would make the sets differ.
  const std::regex definition("<path id=\"(g\\d+)\" d=\"M");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), definition);
       it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(defined.insert((*it)[1]).second) << "defined twice: " << (*it)[1];
  }
  std::set<std::string> used;
  const std::regex use("<use href=\"#(g\\d+)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), use); it != std::sregex_iterator();
       ++it) {
    used.insert((*it)[1]);
  }
  // Without this, a page with no glyphs at all would pass, as two empty sets are equal.
  EXPECT_FALSE(used.empty());
  EXPECT_EQ(used, defined);
}

TEST(ReportPage, ACharacterOfSeveralCodePointsIsDrawnGlyphAfterGlyph) {
  // One cluster "fi" at 5 pt, and a base with a combining acute at 20 pt: the i follows the f by
  // the f's advance, while the mark, which advances by nothing, sits on its base.
  ReportRow row = make_row("s", "ab", 10.0F, {{0.0F, 0.125F}});
  // The row is built from two single bytes and its characters are replaced afterwards, since
  // make_row cannot give a character more than one byte.
  row.characters[0].text = "fi";
  row.characters[0].screen_x = 5.0F;
  row.characters[1].text = "e\xCC\x81";
  row.characters[1].screen_x = 20.0F;
  ReportInput input;
  input.readers = {{"builtin", "1"}};
  input.rows = {row};
  const std::string page = html_report(input);

  GlyphOutlines outlines;
  // The row is 10 pt high, so this turns points into font units: with an em of 1000 units, 5 pt
  // would be at x = 500.
  const double units_per_pt = outlines.units_per_em() / 10.0;
  // Builds the start of the element as the page writes it. The quote at the end closes the x
  // value, so that 512 cannot match inside 5120.
  const auto use = [&](char32_t c, double x) {
    Markup expected;
    expected.raw("<use href=\"#g").count(outlines.glyph(c)).raw("\" x=\"").coordinate(x);
    return expected.str() + "\"";
  };
  const double f_advance = outlines.advance(outlines.glyph(U'f'));
  // If the f had no advance, the i would be expected at the same x and its position would prove
  // nothing.
  ASSERT_GT(f_advance, 0.0);
  // Glyph 0 is what a font uses for a character it lacks, so the mark needs a glyph of its own for
  // the search below to mean anything.
  ASSERT_NE(outlines.glyph(U'\u0301'), 0U);
  EXPECT_NE(page.find(use(U'f', 5.0 * units_per_pt)), std::string::npos);
  EXPECT_NE(page.find(use(U'i', 5.0 * units_per_pt + f_advance)), std::string::npos);
  EXPECT_NE(page.find(use(U'e', 20.0 * units_per_pt)), std::string::npos);
  // The mark's x is the base's x plus the base's advance, the same rule as for the i after the f.
  EXPECT_NE(page.find(use(U'\u0301', 20.0 * units_per_pt + outlines.advance(outlines.glyph(U'e')))),
            std::string::npos);
}

TEST(ReportPage, PicturesOnlyTheWorstRowsAndSaysSo) {
  ReportOptions options;
  // Three of the ten rows get a picture, yet all ten keep their element text, and the note has to
  // count the remaining seven.
  options.max_pictures = 3;
  const std::string page = html_report(large_input(10, 12), options);
  EXPECT_EQ(occurrences(page, "<svg class=\"picture\""), 3U);
  EXPECT_EQ(occurrences(page, "<pre class=\"element\">"), 10U);
  EXPECT_NE(page.find("Pictures are drawn for the worst 3 rows; the other 7 rows are listed "
                      "without one."),
            std::string::npos);
}

TEST(ReportPage, SurvivesFiguresThatCannotBeDrawn) {
  ReportInput input = tiny_input("d", "p");
  // The bad sizes are set after the rows are built, because make_row converts the size to an int,
  // which NaN and 1e30 do not fit.
  input.rows[0].font_size = std::nanf("");
  input.rows[1].characters[2].screen_x = std::numeric_limits<float>::infinity();
  input.rows[1].characters[4].readers[0]->x = std::nanf("");
  input.rows[2].font_size = 1e30F;
  input.histogram.push_back({std::nanf(""), 1.0F, 3});
  input.threshold = std::numeric_limits<float>::infinity();
  ReportRow empty;
  // A row with no text, characters or readers. It must still get its line in the table, which
  // makes four rows in the count at the end.
  input.rows.push_back(empty);
  const std::string page = html_report(input);
  EXPECT_EQ(occurrences(page, "No picture: font size nan."), 1U);
  EXPECT_EQ(occurrences(page, "No picture: font size 1e+30."), 1U);
  // A NaN is shown as such where people read figures, never in a coordinate or a sort key.
  EXPECT_EQ(occurrences(page, "nan"),
            occurrences(page, ">nan<") + occurrences(page, "font size nan."));
  EXPECT_EQ(occurrences(page, "\"inf"), 0U);
  EXPECT_EQ(occurrences(page, "<tr "), 4U);
}

// A scene-sized audit (the recorded scene has a few hundred rows) pictured whole, and a
// 10,000-row audit with the default number of pictures, stay within the sizes users can open.
TEST(ReportPage, SizesStayWithinTheirBounds) {
  // Deviations and text come from fixed formulas, so the size depends only on the page's markup
  // and the font's outlines. All 600 pictures are expected, so the default limit on pictures must
  // not be below 600.
  const std::string scene = html_report(large_input(600, 40));
  EXPECT_EQ(occurrences(scene, "<svg class=\"picture\""), 600U);
  EXPECT_LT(scene.size(), 5U * 1000 * 1000);
  const std::string large = html_report(large_input(10'000, 40));
  EXPECT_LT(large.size(), 25U * 1000 * 1000);
  // Printed on success too, so that a page growing towards its bound can be seen before the test
  // fails.
  std::cout << "600 rows of 40 characters, all pictured: " << scene.size()
            << " bytes; 10,000 rows: " << large.size() << " bytes\n";
}

// --- the histogram ---

std::string histogram_of(const std::vector<HistogramBin>& bins, std::size_t readers,
                         std::optional<float> threshold) {
  std::vector<ReaderInfo> infos;
  for (std::size_t r = 0; r < readers; ++r) {
    // The angle brackets are there on purpose: the names must come out escaped in the legend and
    // the bar titles.
    infos.push_back({"reader <" + std::to_string(r) + ">", "1"});
  }
  Markup markup;
  append_histogram(markup, bins, infos, threshold);
  return markup.str();
}

// The texts under the axis, in order.
std::vector<std::string> axis_labels(const std::string& svg) {
  std::vector<std::string> labels;
  // Picks the labels by their height and centred anchor, which leaves out the count labels, as
  // those are anchored at their end. If the axis moves, no label matches and the cases below fail.
  const std::regex label("<text x=\"[^\"]+\" y=\"184\" text-anchor=\"middle\">([^<]*)</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator();
       ++it) {
    labels.push_back((*it)[1]);
  }
  return labels;
}

TEST(ReportHistogram, DrawsTheBinsThatHoldTheDataEachReaderASeries) {
  const float inf = std::numeric_limits<float>::infinity();
  // The audit's bins: most deviations in the first few, none from 0.25 on.
  const std::vector<HistogramBin> audit_bins{{0.0F, 0.001F, 5, {3, 2}}, {0.001F, 0.01F, 9, {4, 5}},
                                             {0.01F, 0.05F, 4, {4, 0}}, {0.05F, 0.1F, 0, {0, 0}},
                                             {0.1F, 0.25F, 1, {0, 1}},  {0.25F, 0.5F, 0, {0, 0}},
                                             {0.5F, 1.0F, 0, {0, 0}},   {1.0F, inf, 0, {0, 0}}};
  struct Case {
    const char* what;
    std::vector<HistogramBin> bins;
    std::size_t readers;
    std::optional<float> threshold;
    std::vector<std::string> labels;  // under the axis: each bin's low end, then the last's high
    std::size_t bars;
    bool legend;
  };
  // Drawing runs from the first to the last bin with data, widened to take in the threshold's bin.
  // The data ends at 0.25, which gives five bins, six labels and, with two readers, ten bars; an
  // empty bin in between still has its bars. A threshold of 0.6 lies in the bin from 0.5 to 1, so
  // seven bins are drawn, with fourteen bars. The open last bin has no finite high end and so adds
  // no label there, and empty bins before the data are left out.
  const std::vector<Case> cases{
      {"two readers, threshold inside the data",
       audit_bins,
       2,
       0.05F,
       {"0", "0.001", "0.01", "0.05", "0.1", "0.25"},
       10,
       true},
      {"the threshold's bin joins the bins drawn",
       audit_bins,
       2,
       0.6F,
       {"0", "0.001", "0.01", "0.05", "0.1", "0.25", "0.5", "1"},
       14,
       true},
      {"one reader: one series, no legend",
       audit_bins,
       1,
       std::nullopt,
       {"0", "0.001", "0.01", "0.05", "0.1", "0.25"},
       5,
       false},
      {"counts not by reader: the totals",
       {{0.0F, 1.0F, 2, {}}, {1.0F, inf, 3, {}}},
       2,
       std::nullopt,
       {"0", "1"},
       2,
       false},
      {"data only in the open last bin",
       {{0.0F, 1.0F, 0, {0}}, {1.0F, inf, 3, {3}}},
       1,
       std::nullopt,
       {"1"},
       1,
       false},
  };
  for (const Case& c : cases) {
    const std::string svg = histogram_of(c.bins, c.readers, c.threshold);
    // Each check adds the case's description, since the loop would otherwise not tell which case
    // failed.
    EXPECT_EQ(axis_labels(svg), c.labels) << c.what;
    EXPECT_EQ(occurrences(svg, "<rect class=\"bar\""), c.bars) << c.what;
    EXPECT_EQ(svg.find("<ul class=\"legend\">") != std::string::npos, c.legend) << c.what;
    EXPECT_EQ(occurrences(svg, "id=\"threshold\""), c.threshold ? 1U : 0U) << c.what;
    EXPECT_EQ(occurrences(svg, "<text"), occurrences(svg, "</text>")) << c.what;
  }
  // Each reader's bar says whose it is, its name escaped; the tallest count tops the axis.
  const std::string two = histogram_of(audit_bins, 2, std::nullopt);
  EXPECT_NE(two.find("<title>reader &lt;1&gt; [0.001, 0.01) pt: 5</title>"), std::string::npos);
  EXPECT_NE(two.find("<title>reader &lt;0&gt; [0.1, 0.25) pt: 0</title>"), std::string::npos);
  // The axis ends at 5, the tallest single bar, and not at 9, the total of both readers in that
  // bin.
  EXPECT_NE(two.find("text-anchor=\"end\">5</text>"), std::string::npos);
  EXPECT_EQ(two.find("<0>"), std::string::npos);
}

TEST(ReportHistogram, NothingCountedIsANoteNotAnEmptyChart) {
  // The threshold lies inside the first bin, but a threshold alone must not bring up a chart when
  // the counts are all 0.
  const std::string svg = histogram_of({{0.0F, 1.0F, 0, {0, 0}}, {1.0F, 2.0F, 0, {0, 0}}}, 2, 0.5F);
  EXPECT_EQ(svg, "<p class=\"note\">No deviations to draw.</p>");
}

// --- what each row shows ---

TEST(ReportPage, EachReaderHasAColumnAndTheRowsWorstIsMarked) {
  const std::string page = html_report(tiny_input("d", "p"));
  EXPECT_NE(
      page.find("<th class=\"num reader\">builtin</th><th class=\"num reader\">chromium</th>"),
      std::string::npos);
  // "Valve 12": builtin 0.125, chromium 0.046875; the deviation names the reader and the form.
  EXPECT_NE(page.find("0.1250<div class=\"where\">builtin, text-length</div></td>"),
            std::string::npos);
  // Figures are shown with four decimals, so 0.046875 reads 0.0469. Only the larger of the two
  // cells has the mark.
  EXPECT_NE(page.find("<td class=\"num reader worst\" title=\"the row's worst\">0.1250</td>"
                      "<td class=\"num reader\">0.0469</td>"),
            std::string::npos);
  // A reader that compared nothing in the row has a dash, never a 0.
  EXPECT_NE(page.find("<td class=\"num reader\">\xE2\x80\x94</td>"), std::string::npos);
  // "Pin" and "Valve 12"; in "D â" every reader put every character on screen.
  EXPECT_EQ(occurrences(page, "reader worst"), 2U);

  // With a single reader its column would repeat the row's deviation, so no cell of that class may
  // be left, neither in the head nor in the rows.
  ReportInput one = tiny_input("d", "p");
  one.readers.resize(1);
  const std::string single = html_report(one);
  EXPECT_EQ(occurrences(single, "<th class=\"num reader\">"), 0U);
  EXPECT_EQ(occurrences(single, "class=\"num reader"), 0U);
}

TEST(ReportPage, MissingCharactersShowTheirCodePointAndNameFoldedWhenMany) {
  ReportInput input = tiny_input("d", "p");
  input.missing_characters = {{"\xE2\x80\xAF", 2, "U+202F", "NARROW NO-BREAK SPACE"}};
  const std::string few = html_report(input);
  EXPECT_NE(few.find("<details id=\"missing-list\" open><summary>1 character</summary>"),
            std::string::npos);
  EXPECT_NE(few.find("<code>U+202F</code> NARROW NO-BREAK SPACE, in 2 rows"), std::string::npos);

  // One entry is there already, so the loop adds 19, which is the count expected at the end. They
  // differ only in their code point text, and the name with a tag in it checks the escaping.
  for (char32_t c = U'\u4E00'; input.missing_characters.size() < 20; ++c) {
    input.missing_characters.push_back({"x", 1, "U+" + std::to_string(c), "<b>"});
  }
  // With one missing character the list was open; with 20 the open attribute is gone and the
  // reader of the page has to unfold it. "1 row" also checks the singular against the "2 rows"
  // above.
  const std::string many = html_report(input);
  EXPECT_NE(many.find("<details id=\"missing-list\"><summary>20 characters</summary>"),
            std::string::npos);
  EXPECT_EQ(occurrences(many, "&lt;b&gt;, in 1 row"), 19U);
}

TEST(ReportPage, PicturesWaitInTemplatesTheirSizeKept) {
  const std::string page = html_report(tiny_input("d", "p"));
  // Browsers do not render what is inside a template, so the slot around it must reserve the space
  // itself. The groups take the slot's width and ratio and the picture's own width and height,
  // which have to agree or the page would jump when a picture is put in.
  const std::regex slot(
      "<div class=\"slot\" style=\"width: ([\\d.]+)px; aspect-ratio: ([\\d.]+) / ([\\d.]+)\">"
      "<template><svg class=\"picture\" width=\"([\\d.]+)\" height=\"([\\d.]+)\"");
  std::size_t slots = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), slot); it != std::sregex_iterator();
       ++it, ++slots) {
    EXPECT_EQ((*it)[1], (*it)[4]);
    EXPECT_EQ((*it)[2], (*it)[4]);
    EXPECT_EQ((*it)[3], (*it)[5]);
  }
  EXPECT_EQ(slots, 3U);
  // As many pictures in the page as slots found means that no picture stands outside a template.
  EXPECT_EQ(occurrences(page, "<svg class=\"picture\""), slots);
}

// The forms side by side: each reader's figures on a background that the largest deviation
// colours against the threshold, why a cell has none, the size, and the recommendation; and no
// such section for a run of one form.
TEST(ReportPage, ComparesTheExportFormsInATableColouredByDeviation) {
  ReportInput input = tiny_input("2026-12-15T12:00:00Z", "drawlist.json");
  // The table built below has one cell per reader in each form, so its shape relies on there being
  // two.
  ASSERT_EQ(input.readers.size(), 2U);
  EXPECT_EQ(html_report(input).find("id=\"export-forms\""), std::string::npos);
  // The first form has figures for both readers, a size and a yes. The second has neither figures
  // nor a size, only the reason, which has to show in both of its cells.
  input.export_forms = FormComparisonTable{
      {{"clusters", {{0.0F, 0.0F, {}}, {0.5F, 0.0625F, {}}}, 212934, true},
       {"outlines", {{{}, {}, "no pixels"}, {{}, {}, "no pixels"}}, std::nullopt, false}},
      "recommendation: clusters (worst 0.5 pt over builtin and chromium)"};
  const std::string page = html_report(input);
  // The checks look only inside this section, so equal cells elsewhere on the page cannot satisfy
  // them.
  const std::size_t section = page.find("<section id=\"export-forms\">");
  ASSERT_NE(section, std::string::npos);
  const std::string table = page.substr(section, page.find("</section>", section) - section);
  // 0 is green; 0.5 is above the 0.1 pt threshold, red.
  EXPECT_NE(table.find("<td class=\"num\" style=\"background:#1a9850\">0.0000 / 0.0000</td>"),
            std::string::npos)
      << table;
  // The first figure decides the colour: 0.5 is over the threshold although the second figure,
  // 0.0625, is under it.
  EXPECT_NE(table.find("<td class=\"num\" style=\"background:#d73027\">0.5000 / 0.0625</td>"),
            std::string::npos)
      << table;
  // A cell without figures has no style attribute, so a missing measurement cannot be taken for a
  // good or a bad one.
  EXPECT_EQ(occurrences(table, "<td class=\"num\">no pixels</td>"), 2U) << table;
  EXPECT_NE(table.find("<td class=\"num\">212934</td><td>yes</td>"), std::string::npos) << table;
  EXPECT_NE(table.find("<td>no</td>"), std::string::npos) << table;
  EXPECT_NE(table.find("<p id=\"recommendation\">recommendation: clusters (worst 0.5 pt over "
                       "builtin and chromium)</p>"),
            std::string::npos)
      << table;
}

}  // namespace
}  // namespace text_export_report

namespace text_export_report {
namespace {

TEST(ReportInkStrips, EachStripIsTheFontsPictureOverTheReadersAsInlinePngs) {
  ReportInput input = testing::tiny_input("2027-01-01T00:00:00Z", "a.json");
  EXPECT_EQ(html_report(input).find("id=\"ink-strips\""), std::string::npos);
  // Three by two pixels, so each list needs six values. The reader's pixels come first here and
  // the font's second, while the page shows them the other way round.
  input.ink_strips.push_back(
      {"a.json row 0 <b>", "AV", 8.0, 3, 2, {0, 128, 255, 0, 0, 0}, {255, 255, 0, 0, 0, 0}});
  // A strip whose pixels do not fill its size has no picture, and says so.
  input.ink_strips.push_back({"a.json row 1", "fi", 8.0, 3, 2, {0, 0}, {0, 0, 0, 0, 0, 0}});
  const std::string page = html_report(input);
  const std::size_t start = page.find("<section id=\"ink-strips\">");
  ASSERT_NE(start, std::string::npos);
  const std::string section = page.substr(start, page.find("</section>", start) - start);
  EXPECT_EQ(testing::occurrences(section, "<figure "), 2U);
  // Two pictures from the first strip and one from the second, whose reader pixels are only two
  // values instead of six. PNG data starts with a fixed signature, so one prefix finds them all.
  EXPECT_EQ(testing::occurrences(section, "src=\"data:image/png;base64,iVBORw0KGgo"), 3U);
  EXPECT_EQ(testing::occurrences(section, "the reader&#39;s pixels: no picture"), 1U) << section;
  // The embedded font's picture has to come first, as the one that the reader's is compared with.
  EXPECT_LT(section.find("alt=\"the embedded font\""), section.find("alt=\"the reader&#39;s"));
  // The first strip's source contains a tag, which must not reach the page unescaped.
  EXPECT_EQ(section.find("<b>"), std::string::npos);
}

}  // namespace
}  // namespace text_export_report
