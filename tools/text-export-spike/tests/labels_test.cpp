#include <text_export_spike/labels.hpp>
#include <text_export_spike/sample_labels.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <korvane_paint/record.hpp>

namespace text_export_spike {
namespace {

// A draw list written to a file of the test's own.
class DrawListFile {
 public:
  explicit DrawListFile(const std::string& content)
      : path_(std::filesystem::path(::testing::TempDir()) /
              (::testing::UnitTest::GetInstance()->current_test_info()->name() +
               std::string(".json"))) {
    std::ofstream(path_, std::ios::binary) << content;
  }
  DrawListFile(const DrawListFile&) = delete;
  DrawListFile& operator=(const DrawListFile&) = delete;
  ~DrawListFile() { std::filesystem::remove(path_); }
  [[nodiscard]] std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

std::string text_op(const std::string& kind, const std::string& text, const std::string& size,
                    const std::string& extra = "") {
  return R"({")" + kind +
         R"(": {"rect": [[0, 0], [1, 1]], "pos": [0, 0], "anchor": ["Min", "Min"], "text": ")" +
         text + R"(", "font": {"size": )" + size +
         R"(, "family": "Proportional"}, "color": [0, 0, 0, 255], "angle": 0)" + extra + "}}";
}

std::vector<Label> harvest_ok(const std::string& document) {
  const DrawListFile file(document);
  auto result = labels_from(file.path());
  if (const auto* error = std::get_if<HarvestError>(&result)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<std::vector<Label>>(result);
}

TEST(Labels, AnEmptyDrawListGivesTheSampleLabels) {
  LabelHarvest samples;
  add_sample_labels(samples);
  const std::vector<Label> got = harvest_ok("[]");
  ASSERT_EQ(got.size(), 235u);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].text, samples.labels()[i].text);
    EXPECT_EQ(got[i].wrap_width, samples.labels()[i].wrap_width);
  }
}

TEST(Labels, TakesTextOperationsInFileOrderBeforeTheSamples) {
  struct Case {
    const char* what;
    std::vector<std::string> operations;
    std::vector<Label> leading;  // the labels expected before the samples
    std::size_t total;
  };
  const std::string wrapped = text_op("TextWrapped", "w", "14", R"(, "max_width": 100)");
  const std::vector<Case> cases{
      {"two equal Text operations",
       {text_op("Text", "a", "14"), text_op("Text", "a", "14")},
       {{"a", 14.0F, {}}},
       236},
      {"Text and RotatedText with the same text and size",
       {text_op("Text", "a", "14"), text_op("RotatedText", "a", "14")},
       {{"a", 14.0F, {}}},
       236},
      {"Text and TextWrapped with the same text and size",
       {text_op("Text", "w", "14"), wrapped},
       {{"w", 14.0F, {}}, {"w", 14.0F, 100.0F}},
       237},
      {"sizes 14 and 14.0 are one size",
       {text_op("Text", "a", "14"), text_op("Text", "a", "14.0")},
       {{"a", 14.0F, {}}},
       236},
      {"sizes 0 and -0.0 differ",
       {text_op("Text", "a", "0"), text_op("Text", "a", "-0.0")},
       {{"a", 0.0F, {}}, {"a", -0.0F, {}}},
       237},
      {"an empty text is a label", {text_op("Text", "", "8")}, {{"", 8.0F, {}}}, 236},
      {"other operations give nothing",
       {R"({"Circle": {"center": [1, 2], "radius": 3, "fill": [0, 0, 0, 0], "stroke": [1, [0, 0, 0, 255]]}})"},
       {},
       235},
      {"a TextWrapped equal to sample row 5 takes its place",
       {text_op("TextWrapped", std::string(SAMPLE_LABELS[5].text), "12", R"(, "max_width": 180)")},
       {{std::string(SAMPLE_LABELS[5].text), 12.0F, 180.0F}},
       235},
      {"a Text equal to sample row 8 takes its place",
       {text_op("Text", "office affinity", "48")},
       {{"office affinity", 48.0F, {}}},
       235},
  };
  for (const Case& c : cases) {
    std::string document = "[";
    for (std::size_t i = 0; i < c.operations.size(); ++i) {
      document += (i > 0 ? ",\n" : "\n") + c.operations[i];
    }
    document += "\n]";
    const std::vector<Label> got = harvest_ok(document);
    ASSERT_EQ(got.size(), c.total) << c.what;
    for (std::size_t i = 0; i < c.leading.size(); ++i) {
      EXPECT_EQ(got[i].text, c.leading[i].text) << c.what;
      EXPECT_EQ(std::signbit(got[i].size), std::signbit(c.leading[i].size)) << c.what;
      EXPECT_EQ(got[i].size, c.leading[i].size) << c.what;
      EXPECT_EQ(got[i].wrap_width, c.leading[i].wrap_width) << c.what;
    }
  }
}

TEST(Labels, FailuresNameThePathAndTheReason) {
  const std::string missing =
      (std::filesystem::path(::testing::TempDir()) / "no-such-draw-list.json").string();
  auto result = labels_from(missing);
  ASSERT_TRUE(std::holds_alternative<HarvestError>(result));
  EXPECT_EQ(std::get<HarvestError>(result).message,
            missing + ": No such file or directory (os error 2)");

  const auto message_for = [](const std::string& content) {
    const DrawListFile file(content);
    auto got = labels_from(file.path());
    EXPECT_TRUE(std::holds_alternative<HarvestError>(got));
    const std::string text = std::holds_alternative<HarvestError>(got)
                                 ? std::get<HarvestError>(got).message
                                 : std::string();
    const std::string prefix = file.path() + ": ";
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    return text.substr(std::min(prefix.size(), text.size()));
  };
  EXPECT_EQ(message_for("[\"\xC3\x28\"]"), "stream did not contain valid UTF-8");
  EXPECT_EQ(message_for("\xED\xA0\x80"), "stream did not contain valid UTF-8");
  const std::string refused = R"({"Text": 1})";
  EXPECT_EQ(message_for(refused),
            std::get<korvane_paint::DrawListError>(korvane_paint::read_draw_list(refused)).message);
  EXPECT_EQ(message_for(""), "EOF while parsing a value at line 1 column 0");
}

TEST(Labels, ReadsTheRecordedScene) {
  auto result = labels();
  ASSERT_TRUE(std::holds_alternative<std::vector<Label>>(result))
      << std::get<HarvestError>(result).message;
  const auto& got = std::get<std::vector<Label>>(result);
  EXPECT_GT(got.size(), 235u);
  EXPECT_EQ(DRAW_LIST_PATH.substr(DRAW_LIST_PATH.size() - 42),
            "/../tessellation-bench/drawlist_world.json");
  EXPECT_EQ(DRAW_LIST_PATH.front(), '/');
}

}  // namespace
}  // namespace text_export_spike
