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
  // 1500 ms is not a whole number of seconds, so the limit stays in milliseconds instead of being
  // rounded.
  EXPECT_EQ(failure_text({CallError::Kind::timed_out, "no answer in time"}, 1500ms),
            "no answer within 1500 ms");
  EXPECT_EQ(failure_text({CallError::Kind::closed, "the pipe closed"}, 2s), "the pipe closed");
}

TEST(ReadingOf, TakesThePageScriptsAnswer) {
  const auto reading = reading_of(
      R"({"nodes": [[[0, 10.5, "a"], [1, 16, "b"]], []], "fontUsed": true, "problems": []})");
  EXPECT_TRUE(reading.font_used);
  EXPECT_TRUE(reading.problems.empty());
  ASSERT_EQ(reading.text_nodes.size(), 2U);
  ASSERT_EQ(reading.text_nodes[0].size(), 2U);
  EXPECT_EQ(reading.text_nodes[0][0].x, 10.5F);
  EXPECT_EQ(reading.text_nodes[0][1].char_index, 1U);
  EXPECT_EQ(reading.text_nodes[0][1].x, 16.0F);
  EXPECT_EQ(reading.text_nodes[0][1].text, "b");
  EXPECT_TRUE(reading.text_nodes[1].empty());
  EXPECT_TRUE(reading.unmatched.empty());

  const auto unmatched = reading_of(
      R"({"nodes": [[]], "fontUsed": true, "problems": [], "unmatched": ["U+2028 did not map", 7]})");
  EXPECT_TRUE(unmatched.problems.empty());
  EXPECT_EQ(unmatched.unmatched, std::vector<std::string>{"U+2028 did not map"});

  for (const char* answer :
       {R"("text")", R"({"refused": "the browser refused it"})", R"({"fontUsed": true})",
        R"({"refused": 3})", R"({"nodes": [[]]} trailing)", R"({"nodes": [[]])", "null", ""}) {
    const auto broken = reading_of(answer);
    EXPECT_TRUE(broken.text_nodes.empty()) << answer;
    EXPECT_EQ(broken.problems.size(), 1U) << answer;
  }
}

// What the page's text does not say is left out, as a page script of another version might
// write it: an entry of another form, a problem that is not text, keys it does not know.
TEST(ReadingOf, LeavesOutWhatIsNotAReading) {
  const auto reading = reading_of(
      R"({"extra": {"a": [1, 2]}, "nodes": [[[0, 1.25, "a"], [-1, 2, "b"], [1.5, 3, "c"],
          [2, "4", "d"], [3, 5, 6], [4, 6], [5, 7, "e", 0], "f", [6, 8.125, "g\u00e9"]], 7],
          "fontUsed": "yes", "problems": ["one", null, "two"]})");
  EXPECT_FALSE(reading.font_used);
  EXPECT_EQ(reading.problems, (std::vector<std::string>{"one", "two"}));
  ASSERT_EQ(reading.text_nodes.size(), 2U);
  ASSERT_EQ(reading.text_nodes[0].size(), 2U);
  EXPECT_EQ(reading.text_nodes[0][0].char_index, 0U);
  EXPECT_EQ(reading.text_nodes[0][0].x, 1.25F);
  EXPECT_EQ(reading.text_nodes[0][1].char_index, 6U);
  EXPECT_EQ(reading.text_nodes[0][1].x, 8.125F);
  EXPECT_EQ(reading.text_nodes[0][1].text, "g\xC3\xA9");
  EXPECT_TRUE(reading.text_nodes[1].empty());
  // A key given twice counts as written last.
  const auto twice = reading_of(R"({"nodes": [], "problems": ["old"], "problems": ["new"]})");
  EXPECT_EQ(twice.problems, std::vector<std::string>{"new"});
  // Positions as the page writes them, to the float nearest to its double.
  const auto precise = reading_of(R"({"nodes": [[[0, 35.123456789012345, "a"]]]})");
  ASSERT_EQ(precise.text_nodes.size(), 1U);
  ASSERT_EQ(precise.text_nodes[0].size(), 1U);
  EXPECT_EQ(precise.text_nodes[0][0].x, static_cast<float>(35.123456789012345));
}

// A batch's answer gives each document its reading in order; a document it gives none gets
// that as its problem, and an answer that is not whole gives none to any.
TEST(ReadingsOf, GivesEachDocumentItsReadingInOrder) {
  const std::string good = R"({"nodes": [[[0, 1, "a"]]], "fontUsed": true, "problems": []})";
  const std::string refused = R"({"refused": "no"})";
  struct Case {
    std::string answer;
    std::size_t documents;
    std::vector<bool> read;  // per document: read, or the answer's missing reading
  };
  const Case cases[] = {
      {"[" + good + "," + refused + "]", 2, {true, false}},
      {"[" + good + "]", 3, {true, false, false}},
      {"[" + good + "," + good + "," + good + "]", 2, {true, true}},
      {"[" + good + ", 5]", 2, {true, false}},
      {"[" + good + "," + good, 2, {false, false}},
      {"[" + good + "] x", 1, {false}},
      {good, 1, {false}},
      {"null", 2, {false, false}},
      {"", 1, {false}},
  };
  for (const Case& c : cases) {
    const auto readings = readings_of(c.answer, c.documents);
    ASSERT_EQ(readings.size(), c.documents) << c.answer;
    for (std::size_t d = 0; d < c.documents; ++d) {
      if (c.read[d]) {
        ASSERT_EQ(readings[d].text_nodes.size(), 1U) << c.answer << ", " << d;
        EXPECT_TRUE(readings[d].problems.empty()) << c.answer << ", " << d;
        EXPECT_EQ(readings[d].text_nodes[0].at(0).text, "a") << c.answer << ", " << d;
      } else {
        EXPECT_TRUE(readings[d].text_nodes.empty()) << c.answer << ", " << d;
        ASSERT_EQ(readings[d].problems.size(), 1U) << c.answer << ", " << d;
      }
    }
  }
  EXPECT_EQ(readings_of("[" + good + "," + refused + "]", 2)[1].problems,
            std::vector<std::string>{"no"});
  EXPECT_EQ(readings_of("[]", 1)[0].problems,
            std::vector<std::string>{"the browser gave no reading of the document"});
}

}  // namespace
}  // namespace text_export_spike::browser
