#include "page_reading.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace text_export_spike::browser {
namespace {

using namespace std::chrono_literals;

TEST(DocumentsText, NamesARunOrEachDocument) {
  struct Case {
    std::vector<std::size_t> indices;
    const char* text;
  };
  const Case cases[] = {
      {{4}, "document 4"},
      {{0, 1, 2}, "documents 0 to 2"},
      {{0, 5, 7}, "documents 0, 5, 7"},  // documents that share a style need not be neighbours
      {{3, 4, 9}, "documents 3, 4, 9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe_documents(c.indices), c.text);
  }
}

TEST(FailureText, NamesTheLimitOfACommandThatRanOutOfTime) {
  EXPECT_EQ(failure_text({CallError::Kind::timed_out, "no answer in time"}, 2s),
            "no answer within 2 s");
  EXPECT_EQ(failure_text({CallError::Kind::timed_out, "no answer in time"}, 1500ms),
            "no answer within 1500 ms");
  EXPECT_EQ(failure_text({CallError::Kind::closed, "the pipe closed"}, 2s), "the pipe closed");
}

TEST(ReadingOf, TakesThePageScriptsAnswer) {
  const auto reading = reading_of(nlohmann::json::parse(
      R"({"nodes": [[[0, 10.5, "a"], [1, 16, "b"]], []], "fontUsed": true, "problems": []})"));
  EXPECT_TRUE(reading.font_used);
  EXPECT_TRUE(reading.problems.empty());
  ASSERT_EQ(reading.text_nodes.size(), 2U);
  ASSERT_EQ(reading.text_nodes[0].size(), 2U);
  EXPECT_EQ(reading.text_nodes[0][1].char_index, 1U);
  EXPECT_EQ(reading.text_nodes[0][1].x, 16.0F);
  EXPECT_EQ(reading.text_nodes[0][1].text, "b");
  EXPECT_TRUE(reading.text_nodes[1].empty());
  EXPECT_TRUE(reading.unmatched.empty());

  const auto unmatched = reading_of(nlohmann::json::parse(
      R"({"nodes": [[]], "fontUsed": true, "problems": [], "unmatched": ["U+2028 did not map", 7]})"));
  EXPECT_TRUE(unmatched.problems.empty());
  EXPECT_EQ(unmatched.unmatched, std::vector<std::string>{"U+2028 did not map"});

  for (const char* answer :
       {R"("text")", R"({"refused": "the browser refused it"})", R"({"fontUsed": true})"}) {
    const auto broken = reading_of(nlohmann::json::parse(answer));
    EXPECT_TRUE(broken.text_nodes.empty()) << answer;
    EXPECT_EQ(broken.problems.size(), 1U) << answer;
  }
}

}  // namespace
}  // namespace text_export_spike::browser
