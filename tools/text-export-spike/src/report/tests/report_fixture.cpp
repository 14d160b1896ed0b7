/*
 * Builds the report inputs that the tests feed to the page writer, with no file or font read. Rows
 * are made one character per byte on an even grid, and each reader's place is the screen place
 * plus a given deviation. The small input then overwrites single characters to get cases that the
 * grid cannot give, while the large one computes text and deviations from row and column numbers,
 * so equal arguments give equal inputs.
 */
#include "report_fixture.hpp"

#include <algorithm>

namespace text_export_report::testing {

ReportRow make_row(std::string source, const std::string& text, float font_size,
                   const std::vector<std::vector<float>>& deviations) {
  ReportRow row;
  row.source = std::move(source);
  row.text = text;
  row.font_size = font_size;
  // The size is cut to a whole number, so 12.0 gives "12", and the text goes in as it is, without
  // escaping.
  row.element = "<text x=\"10\" y=\"20\" font-size=\"" +
                std::to_string(static_cast<int>(font_size)) + "\">" + text + "</text>";
  for (std::size_t c = 0; c < text.size(); ++c) {
    ReportCharacter character;
    character.text = text.substr(c, 1);
    character.screen_x = static_cast<float>(c) * 0.55F * font_size;
    for (const std::vector<float>& reader : deviations) {
      // A reader with too short a list still gets a placement, with deviation 0. Only an empty
      // outer list gives characters without readers.
      const float deviation = c < reader.size() ? reader[c] : 0.0F;
      character.readers.push_back(ReaderPlacement{character.screen_x + deviation, deviation});
    }
    row.characters.push_back(std::move(character));
  }
  return row;
}

ReportInput tiny_input(const std::string& date, const std::string& draw_list) {
  ReportInput input;
  input.command_line = "text-export-audit --threshold 0.1 --report report.html " + draw_list;
  input.draw_lists = {draw_list};
  input.settings = {{"scale", "1"}, {"pixels per point", "1"}, {"hinting", "on"}};
  input.export_form = "text-length";
  input.readers = {{"builtin", "0.1.0"}, {"chromium", "156.0"}};
  input.font = {"Roboto", "Version 3.010",
                "15256405ecb0d880678833a582760efad538ab2932318b52c8105b267d159459"};
  input.date = date;
  input.label_count = 3;
  input.row_count = 3;
  input.cluster_count = 14;
  input.skipped = {{"drawlist.json op 9", "Huge", "undrawable size 1e+30"}};
  input.missing_characters = {{"\xE2\x8C\x80", 1}};
  input.text_operations = 2;
  input.sample_labels = 1;
  input.repeats = 1;
  input.statuses = {{"measured", "6"}, {"skipped", "1"}};
  input.cells = {{"text-length", 0, 14, ReaderFigures{0.01F, 0.05F, 0.12F, 0.125F},
                  "drawlist.json op 7", "EXCEEDED 0.1 pt"},
                 {"text-length", 1, 12, ReaderFigures{0.0F, 0.03F, 0.04F, 0.046875F},
                  "drawlist.json op 7", "passed 0.1 pt"},
                 {"x-list", 1, 0, std::nullopt, "", "not measured"}};
  input.readers_apart = {{0, 1, 12, 0.078125F, 0.09375F}};
  // The counts 11 + 2 + 1 add up to the 14 clusters above, which are also the 3 + 8 + 3 characters
  // of the rows below.
  input.histogram = {{0.0F, 0.05F, 11}, {0.05F, 0.1F, 2}, {0.1F, 0.15F, 1}};
  input.threshold = 0.1F;
  input.threshold_text = "0.1 pt";
  input.verdict = "Exceeded by text-length / builtin (0.125 pt).";

  input.rows.push_back(make_row("drawlist.json op 4", "Pin", 9.0F,
                                {{0.0F, 0.03125F, -0.0625F}, {0.0F, 0.015625F, 0.03125F}}));
  // Magnitudes, set by hand because make_row leaves them out: the -0.0625 above becomes 0.0625.
  input.rows.back().reader_deviations = {0.0625F, 0.03125F};
  input.rows.back().readers_apart = {{0, 1, 3, 0.0F, 0.09375F}};
  input.rows.push_back(make_row("drawlist.json op 7", "Valve 12", 12.0F,
                                {{0.0F, 0.0F, 0.0625F, 0.125F, 0.0F, 0.0F, 0.0F, 0.0F},
                                 {0.0F, 0.0F, 0.015625F, 0.046875F, 0.0F, 0.0F, 0.0F, 0.0F}}));
  input.rows.back().reader_deviations = {0.125F, 0.046875F};
  input.rows.back().fails = true;
  input.rows.back().notes = {"the same label at drawlist.json operation 8"};
  input.rows.back().readers_apart = {{0, 1, 8, 0.0F, 0.078125F}};
  input.rows.back().form = "text-length";
  // Built with a one-byte "x" because make_row cuts the text by bytes; the three-byte character
  // put in next would have become three characters.
  ReportRow missing = make_row("sample 2 @ 80 pt", "D x", 10.0F, {{0.0F, 0.0F, 0.0F}, {}});
  missing.text = "D \xE2\x8C\x80";
  missing.characters[2].text = "\xE2\x8C\x80";
  missing.characters[2].missing_from_font = true;
  // A large deviation on a character the font lacks. It must not count, so the first reader's
  // figure for the row stays 0.
  missing.characters[2].readers[0]->deviation = 2.5F;
  // The second reader has no placement for the space, which is not the same as a deviation of 0.
  missing.characters[1].readers[1].reset();
  missing.problems = {"chromium: the character U+2300 came from another font"};
  missing.reader_deviations = {0.0F, std::nullopt};
  input.rows.push_back(std::move(missing));
  return input;
}

ReportInput large_input(std::size_t rows, std::size_t length) {
  static constexpr char ALPHABET[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.-()";
  ReportInput input;
  input.readers = {{"builtin", "0.1.0"}, {"chromium", "156.0"}};
  input.threshold = 0.1F;
  input.threshold_text = "0.1 pt";
  for (std::size_t r = 0; r < rows; ++r) {
    std::string text;
    std::vector<std::vector<float>> deviations(2);
    for (std::size_t c = 0; c < length; ++c) {
      // The - 1 leaves out the terminating NUL, so the index stays within the 68 characters.
      text += ALPHABET[(r * 7 + c * 13) % (sizeof(ALPHABET) - 1)];
      // At most 96 / 640 = 0.15 here and 88 / 1280 = 0.06875 below, so only the first reader can
      // push a row above 0.1.
      deviations[0].push_back(static_cast<float>((r * 31 + c * 17) % 97) / 640.0F);
      deviations[1].push_back(static_cast<float>((r * 11 + c * 5) % 89) / 1280.0F);
    }
    input.rows.push_back(make_row("drawlist.json op " + std::to_string(r), text,
                                  8.0F + static_cast<float>(r % 9), deviations));
    // As the audit marks a row: a deviation of either reader above the threshold.
    for (const std::vector<float>& reader : deviations) {
      // Needs a length of at least 1, since max_element of an empty list gives an end iterator
      // that must not be read.
      input.rows.back().fails =
          input.rows.back().fails || *std::max_element(reader.begin(), reader.end()) > 0.1F;
    }
  }
  input.label_count = rows;
  input.row_count = rows;
  input.cluster_count = rows * length;
  return input;
}

std::size_t occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  // The needle must not be empty: the step would be 0 and the search would find the same place for
  // ever.
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

}  // namespace text_export_report::testing
