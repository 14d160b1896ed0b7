// The size of the report of the recorded scene, every row pictured: the scene's labels (and the
// built-in samples, which the harvest adds) laid out as the audit lays them out. The readers'
// positions do not change the size much, so they are taken as the screen's here.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <variant>

#include <text_export_report/html_report.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/svg_export.hpp>
#include <utf8/utf8.hpp>

#include "report_fixture.hpp"

namespace text_export_report {
namespace {

using testing::occurrences;

TEST(ReportOfTheRecordedScene, EveryRowIsPicturedAndThePageStaysUnderFiveMegabytes) {
  auto harvested = text_export_spike::labels();
  ASSERT_TRUE(std::holds_alternative<std::vector<text_export_spike::Label>>(harvested))
      << std::get<text_export_spike::HarvestError>(harvested).message;
  text_export_spike::Layouter layouter(true);
  ReportInput input;
  input.readers = {{"builtin", "0.1.0"}, {"chromium", "156.0"}};
  for (const text_export_spike::Label& label :
       std::get<std::vector<text_export_spike::Label>>(harvested)) {
    ++input.label_count;
    for (const text_export_spike::Row& row : layouter.lay(label, 1.0F, 8.0F)) {
      ReportRow report_row;
      report_row.source = "drawlist_world.json";
      report_row.text = row.text;
      report_row.font_size = label.size;
      report_row.element = text_export_spike::text_element(row, false, 10.0F, 20.0F, label.size);
      const std::vector<char32_t> characters = utf8::decode_all(row.text);
      for (std::size_t i = 0; i < characters.size() && i < row.xs.size(); ++i) {
        ReportCharacter character;
        utf8::append(character.text, characters[i]);
        character.screen_x = row.xs[i];
        character.readers = {ReaderPlacement{row.xs[i], 0.0F}, ReaderPlacement{row.xs[i], 0.0F}};
        report_row.characters.push_back(std::move(character));
      }
      input.rows.push_back(std::move(report_row));
    }
  }
  const std::string page = html_report(input);
  EXPECT_EQ(occurrences(page, "<svg class=\"picture\""), input.rows.size());
  EXPECT_LT(page.size(), 5U * 1000 * 1000);
  std::cout << input.label_count << " labels, " << input.rows.size()
            << " rows, every one pictured: " << page.size() << " bytes\n";
}

}  // namespace
}  // namespace text_export_report
