/*
 * Checks the built-in sample labels and the way a harvest merges labels that are equal. The tests
 * pin the bytes of the sample table first, then the order in which add_sample_labels expands it,
 * since later indices rest on both. Labels go in one by one and come back in order of first
 * arrival, as plain labels and as entries with origins. A label met again adds no entry, but its
 * origin joins the repeats of the first one.
 */
#include <text_export_spike/labels.hpp>
#include <text_export_spike/sample_labels.hpp>

#include <gtest/gtest.h>
#include <utf8/utf8.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace text_export_spike {
namespace {

TEST(SampleLabels, HoldTheirExactBytes) {
  const std::vector<std::size_t> byte_lengths{29, 38, 38, 45, 37, 148, 139, 25, 15};
  ASSERT_EQ(SAMPLE_LABELS.size(), byte_lengths.size());
  for (std::size_t i = 0; i < SAMPLE_LABELS.size(); ++i) {
    EXPECT_EQ(SAMPLE_LABELS[i].text.size(), byte_lengths[i]) << "row " << i;
  }
  EXPECT_EQ(SAMPLE_LABELS[2].text.substr(35), "\xCF\x84)");
  // The 45 bytes hold 36 characters: seven characters take two bytes and the arrow takes three, so
  // 45 - 7 - 2 = 36.
  EXPECT_EQ(utf8::count_characters(SAMPLE_LABELS[3].text), 36u);
  EXPECT_EQ(SAMPLE_LABELS[3].text,
            "\u00B1"
            "5 V \u2192 3.3 V \u00B7 10 \u00B5"
            "F \u00B7 47 k\u03A9 \u00B7 25 \u00B0"
            "C");
}

TEST(SampleLabels, SweepEveryWrappingRowAfterItsOwnWidth) {
  LabelHarvest harvest;
  add_sample_labels(harvest);
  const std::vector<Label>& got = harvest.labels();
  // Widths 60 to 399 in steps of 3 are 114 values. Rows 5 and 6 each give their own width plus the
  // 113 others, so 5 + 114 + 114 + 2 = 235.
  ASSERT_EQ(got.size(), 235u);

  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(got[i].text, SAMPLE_LABELS[i].text);
    EXPECT_FALSE(got[i].wrap_width.has_value());
  }
  // Row 5 at its own width 180, then 60..177 and 183..399; row 6 likewise around 240.
  const auto expect_sweep = [&](std::size_t first, std::size_t row, float own) {
    EXPECT_EQ(got[first].text, SAMPLE_LABELS[row].text);
    EXPECT_EQ(got[first].wrap_width, own);
    std::vector<float> widths;
    for (std::size_t i = first + 1; i < first + 114; ++i) {
      EXPECT_EQ(got[i].text, SAMPLE_LABELS[row].text);
      EXPECT_EQ(got[i].size, SAMPLE_LABELS[row].size);
      // A missing width becomes -1, which is never among the expected widths, so it shows up as a
      // mismatch.
      widths.push_back(got[i].wrap_width.value_or(-1.0F));
    }
    std::vector<float> expected;
    for (int w = 60; w <= 399; w += 3) {
      // Both own widths lie on the step grid (180 = 60 + 40 * 3, 240 = 60 + 60 * 3), so the sweep
      // would give them a second time.
      if (static_cast<float>(w) != own) {
        expected.push_back(static_cast<float>(w));
      }
    }
    EXPECT_EQ(widths, expected);
  };
  // Row 5 fills indices 5 to 118 and row 6 fills 119 to 232, which leaves 233 and 234 for the last
  // two rows.
  expect_sweep(5, 5, 180.0F);
  expect_sweep(119, 6, 240.0F);
  EXPECT_EQ(got[233].text, SAMPLE_LABELS[7].text);
  EXPECT_EQ(got[234].text, SAMPLE_LABELS[8].text);
}

TEST(LabelHarvest, KeepsTheFirstOfLabelsWithEqualBitPatterns) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    Label first;
    Label second;
    bool both_kept;
  };
  // Float equality would get two of these cases wrong: 0.0 == -0.0 yet both stay, and NaN != NaN
  // yet the second merges.
  const std::vector<Case> cases{
      {"same text and size", {"a", 14.0F, {}}, {"a", 14.0F, {}}, false},
      {"other text", {"a", 14.0F, {}}, {"b", 14.0F, {}}, true},
      {"text is a prefix", {"ab", 14.0F, {}}, {"a", 14.0F, {}}, true},
      {"other size", {"a", 14.0F, {}}, {"a", 12.0F, {}}, true},
      {"zero and negative zero", {"a", 0.0F, {}}, {"a", -0.0F, {}}, true},
      {"NaN equals itself", {"a", nan, {}}, {"a", nan, {}}, false},
      {"absent and present width", {"a", 14.0F, {}}, {"a", 14.0F, 180.0F}, true},
      {"same width", {"a", 14.0F, 180.0F}, {"a", 14.0F, 180.0F}, false},
      {"other width", {"a", 14.0F, 180.0F}, {"a", 14.0F, 183.0F}, true},
      {"empty text", {"", 14.0F, {}}, {"", 14.0F, {}}, false},
  };
  for (const Case& c : cases) {
    LabelHarvest harvest;
    harvest.add_label(c.first, DrawListOrigin{"a.json", 0});
    harvest.add_label(c.second, DrawListOrigin{"a.json", 1});
    ASSERT_EQ(harvest.labels().size(), c.both_kept ? 2u : 1u) << c.what;
    EXPECT_EQ(harvest.labels()[0].text, c.first.text) << c.what;
    // A merged label keeps the origin of its repeat.
    const std::vector<HarvestedLabel>& entries = harvest.entries();
    ASSERT_EQ(entries[0].repeats.size(), c.both_kept ? 0u : 1u) << c.what;
    if (!c.both_kept) {
      EXPECT_EQ(describe_origin(entries[0].repeats[0]), "a.json operation 1") << c.what;
    }
  }
}

TEST(LabelHarvest, AnEarlierLabelTakesTheSampleRowsPlace) {
  LabelHarvest harvest;
  // Text, size and width must all match row 5 for the sample to merge into this label.
  harvest.add_label(Label{std::string(SAMPLE_LABELS[5].text), 12.0F, 180.0F},
                    DrawListOrigin{"mine.json", 3});
  harvest.add_label(Label{"office affinity", 48.0F, {}}, DrawListOrigin{"mine.json", 7});
  add_sample_labels(harvest);
  const std::vector<Label>& got = harvest.labels();
  // Of the 235 samples, row 5 at 180 and row 8 merge into the two labels above, which leaves 233.
  ASSERT_EQ(got.size(), 2u + 233u);
  // Row 5 adds its 113 other widths, starting at 60; row 8 adds nothing.
  EXPECT_EQ(got[2 + 5].text, SAMPLE_LABELS[5].text);
  EXPECT_EQ(got[2 + 5].wrap_width, 60.0F);
  EXPECT_EQ(got.back().text, SAMPLE_LABELS[7].text);
  // Each label keeps where it was first met.
  const std::vector<HarvestedLabel>& entries = harvest.entries();
  EXPECT_EQ(describe_origin(entries[1].origin), "mine.json operation 7");
  EXPECT_EQ(describe_origin(entries[2 + 5].origin), "sample row 5 at wrap width 60");
  EXPECT_EQ(describe_origin(entries.back().origin), "sample row 7");
  // The sample rows met before keep their own place in the repeats of the earlier labels.
  // Row 5 is itself at 180 and its sweep meets 180 again.
  ASSERT_EQ(entries[0].repeats.size(), 2u);
  EXPECT_EQ(describe_origin(entries[0].repeats[0]), "sample row 5");
  EXPECT_EQ(describe_origin(entries[0].repeats[1]), "sample row 5 at wrap width 180");
  ASSERT_EQ(entries[1].repeats.size(), 1u);
  EXPECT_EQ(describe_origin(entries[1].repeats[0]), "sample row 8");
}

}  // namespace
}  // namespace text_export_spike
