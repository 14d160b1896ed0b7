// Wrapping cases kept as data: tests/data/wrapping.tests, one case per line (see the README
// beside it). Each case lays a text out in the embedded font at 8 pixels per point, unhinted,
// and compares the rows' characters.

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <utf8/utf8.hpp>

#include "roboto_engine.hpp"

namespace text_layout {
namespace {

// The defaults mean no width limit and no row limit, and stay in force when a case leaves them
// out. The line number serves the failure messages.
struct WrapCase {
  int line = 0;
  float size = 0.0F;
  float width = std::numeric_limits<float>::infinity();
  bool break_anywhere = false;
  std::uint32_t max_rows = std::numeric_limits<std::uint32_t>::max();
  std::string text;
  std::vector<std::string> rows;
};

// `getline` gives no field after a final separator and none for an empty string, so both are added
// by hand: "a|" gives "a" and "", and "" gives one empty field. An empty rows field thus expects
// one empty row, not zero rows.
std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, separator)) {
    fields.push_back(field);
  }
  if (!line.empty() && line.back() == separator) {
    fields.emplace_back();
  }
  if (line.empty()) {
    fields.emplace_back();
  }
  return fields;
}

// "\n" stands for a line feed and "\\" for a backslash.
std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out.push_back(text[i + 1] == 'n' ? '\n' : text[i + 1]);
      // Skips the escaped character so that it is not read again: an escaped backslash followed by
      // "n" stays a backslash and an "n". A lone backslash at the end is kept.
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The fields are size, width, options, text and rows. Splitting comes before unescaping and knows
// no escapes, so a text cannot contain a semicolon.
std::vector<WrapCase> read_cases() {
  std::ifstream file(TEXT_LAYOUT_TEST_DATA "/wrapping.tests");
  std::vector<WrapCase> cases;
  std::string line;
  // Counting in the loop header keeps the number right for lines skipped with `continue`.
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const auto fields = split(line, ';');
    if (fields.size() != 5) {
      // Fails the test but goes on reading, so one bad line does not hide the other cases.
      ADD_FAILURE() << "wrapping.tests:" << number << ": expected 5 fields";
      continue;
    }
    WrapCase c;
    c.line = number;
    c.size = std::stof(fields[0]);
    if (fields[1] != "-") {
      c.width = std::stof(fields[1]);
    }
    for (const std::string& option : split(fields[2], ',')) {
      if (option == "anywhere") {
        c.break_anywhere = true;
      } else if (option.starts_with("rows=")) {
        c.max_rows = static_cast<std::uint32_t>(std::stoul(option.substr(5)));
      } else if (!option.empty()) {
        ADD_FAILURE() << "wrapping.tests:" << number << ": unknown option " << option;
      }
    }
    c.text = unescape(fields[3]);
    // Rows are compared as written, without unescaping.
    c.rows = split(fields[4], '|');
    cases.push_back(std::move(c));
  }
  return cases;
}

TEST(WrappingData, EveryCaseGivesItsRows) {
  const auto cases = read_cases();
  // A data file that cannot be opened gives no cases; without this check the test would pass
  // having compared nothing.
  ASSERT_FALSE(cases.empty());
  Engine engine = testing::roboto_engine(EngineOptions{.font_hinting = false});
  for (const WrapCase& c : cases) {
    SCOPED_TRACE("wrapping.tests:" + std::to_string(c.line));
    LayoutRequest request = testing::single_section(c.text, c.size);
    request.wrap.max_width = c.width;
    request.wrap.break_anywhere = c.break_anywhere;
    request.wrap.max_rows = c.max_rows;
    const auto block = engine.layout(std::move(request), 8.0F, true);
    std::vector<std::string> rows;
    for (const LaidOutRow& row : block->rows) {
      std::string text;
      for (const Glyph& glyph : row.glyphs) {
        utf8::append(text, glyph.chr);
      }
      rows.push_back(text);
    }
    EXPECT_EQ(rows, c.rows);
  }
}

}  // namespace
}  // namespace text_layout
