#include <text_export_spike/text_filter.hpp>

#include <gtest/gtest.h>

#include <string>

namespace text_export_spike {
namespace {

TEST(TextFilter, KeepsTextsHoldingThePartInAnyCaseUnlessTheCaseIsAsked) {
  struct Case {
    std::string part;
    bool exact_case;
    std::string text;
    bool kept;
  };
  const Case cases[] = {
      {"", false, "anything", true},
      {"", true, "anything", true},
      {"office", false, "Office B.12", true},
      {"OFFICE", false, "back office", true},
      {"office", true, "Office B.12", false},
      {"Office", true, "Office B.12", true},
      // Beyond ASCII: Latin, Greek and Cyrillic letters lower alike.
      {"écrou", false, "ÉCROU M8", true},
      {"ΔΤ", false, "δτ 4 K", true},
      {"жк", false, "ЖК-дисплей", true},
      {"écrou", true, "ÉCROU M8", false},
      // An ill-formed byte compares as U+FFFD, never as a match of something else.
      {"a", false, "\xFF", false},
      {"zz", false, "Gain stage", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFilter(c.part, c.exact_case).keeps(c.text), c.kept)
        << '"' << c.part << "\" in \"" << c.text << "\", exact case " << c.exact_case;
  }
}

}  // namespace
}  // namespace text_export_spike
