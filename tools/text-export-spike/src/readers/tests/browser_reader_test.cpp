// Every browser reader against its real browser, through the same cases. Where a browser is not
// installed its cases skip themselves with the reason, except under CI (CI=true), where that is
// a failure.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <thread>
#include <utility>

#include <browser_test_support.hpp>
#include <reader_test_helpers.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/svg_export.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike::testing {
namespace {

using namespace std::chrono_literals;

// Runs the same cases against each browser of the table. A case takes the browser's default
// options, changes what it is about, makes a reader and checks either the failure message or the
// readings. `start_with` gives null after recording a failure, so cases assert the pointer before
// using it. Cases on this fixture put another program, or none, in the browser's place and need
// nothing installed; those on `InstalledBrowserTest` drive the real browser.
class BrowserReaderTest : public ::testing::TestWithParam<BrowserCase> {
 protected:
  [[nodiscard]] const BrowserCase& browser() const { return GetParam(); }
  [[nodiscard]] double unit() const { return GetParam().position_unit; }
  [[nodiscard]] std::unique_ptr<BrowserReader> start_with(const BrowserOptions& options) const {
    // `testing` is this project's namespace here; GoogleTest's own needs the leading `::`.
    return testing::start(browser(), options);
  }
  [[nodiscard]] std::unique_ptr<BrowserReader> start_default() const {
    return start_with(browser().defaults);
  }
};

// The cases that need the browser itself.
class InstalledBrowserTest : public BrowserReaderTest {
 protected:
  // The macro leaves by a return, so it has to stand in a void function. A skip or a fatal failure
  // in SetUp keeps the test body from running.
  void SetUp() override { SPIKE_REQUIRE_BROWSER(browser()); }
};

TEST_P(BrowserReaderTest, NamesThePackageWhenTheBrowserIsMissing) {
  BrowserOptions options = browser().defaults;
  // For Firefox this is /nonexistent/firefox-esr. The message also has to quote the package after
  // the words "Debian package", so the path alone cannot satisfy the first check.
  options.executable = "/nonexistent/" + browser().package;
  MadeBrowser made = browser().make(options);
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(made));
  const std::string& message = std::get<ReaderFailure>(made).message;
  EXPECT_NE(message.find("Debian package \"" + browser().package + "\""), std::string::npos)
      << message;
  EXPECT_NE(message.find(options.executable.string()), std::string::npos) << message;
}

// A program that ends at once, before it answers: the reader says so and leaves nothing.
TEST_P(BrowserReaderTest, FailsCleanlyWhenTheProgramEndsAtOnce) {
  BrowserOptions options = browser().defaults;
  // This program exists, so the start gets past a check for a missing file, and it ends with
  // status 0 without a word.
  options.executable = "/bin/true";
  options.start_time_limit = 20s;
  MadeBrowser made = browser().make(options);
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(made));
  const std::string& message = std::get<ReaderFailure>(made).message;
  EXPECT_NE(message.find(browser().name + " did not start"), std::string::npos) << message;
  // Naming the exit status shows that the reader looked at how the program ended, not only that no
  // answer came.
  EXPECT_NE(message.find("exited with status 0"), std::string::npos) << message;
  EXPECT_NE(message.find("profile removed"), std::string::npos) << message;
}

TEST_P(InstalledBrowserTest, ReportsItsNameAndVersion) {
  auto reader = start_default();
  ASSERT_NE(reader, nullptr);
  const ReaderIdentity identity = reader->identity();
  EXPECT_EQ(identity.name, browser().name);
  EXPECT_FALSE(identity.version.empty());
  EXPECT_NE(identity.version.find('.'), std::string::npos) << identity.version;
  // What it shows of itself names the grid its positions are measured on.
  const std::string grid =
      "positions are quantized to 1/" + std::to_string(std::lround(1.0 / unit())) + " px";
  // A whole entry has to match: for a unit of 1/64 it is "positions are quantized to 1/64 px".
  // Rounding matters because 1 / (1.0 / 60) need not come out as exactly 60, and cutting off the
  // fraction could then give 59.
  EXPECT_NE(std::find(identity.differences.begin(), identity.differences.end(), grid),
            identity.differences.end());
}

// Known answers at font size 10, element x 10, every glyph on the browser's grid.
TEST_P(InstalledBrowserTest, PlacesCharactersWhereKnownAnswersSay) {
  auto reader = start_default();
  ASSERT_NE(reader, nullptr);
  const std::string text = "Hello world";
  // The width in px without textLength, needed at the end to show that 150 really stretches the
  // text.
  const double natural = advance_per_em(text) * 10.0;
  const std::vector<std::string> documents = {
      text_document(text, ""),
      text_document(text, "textLength=\"150\" lengthAdjust=\"spacing\""),
      text_document("W", "textLength=\"50\" lengthAdjust=\"spacing\""),
  };
  const auto readings = read_all(*reader, documents);
  ASSERT_EQ(readings.size(), documents.size());
  for (const DocumentReading& reading : readings) {
    EXPECT_TRUE(reading.font_used);
    // The text after `<<` is evaluated only when the check fails, so `front()` is never called on
    // an empty list.
    EXPECT_TRUE(reading.problems.empty()) << reading.problems.front();
    ASSERT_EQ(reading.text_nodes.size(), 1U);
    ASSERT_FALSE(reading.text_nodes[0].empty());
    EXPECT_NEAR(reading.text_nodes[0][0].x, 10.0, unit());
    EXPECT_EQ(reading.text_nodes[0][0].char_index, 0U);
  }
  // Without textLength every character starts where the font's advances put it.
  const GlyphRow& plain = readings[0].text_nodes[0];
  ASSERT_EQ(plain.size(), text.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].char_index, i);
    EXPECT_EQ(plain[i].text, text.substr(i, 1));
    // Each advance may be rounded to the grid and the errors add up, so the tolerance grows by one
    // unit per character: for the eleventh character at 1/64 it is 11/64, about 0.17 px.
    EXPECT_NEAR(plain[i].x, 10.0 + advance_per_em(text.substr(0, i)) * 10.0,
                static_cast<double>(i + 1) * unit())
        << "character " << i;
  }
  // With textLength the last character ends at x + textLength.
  const GlyphRow& stretched = readings[1].text_nodes[0];
  ASSERT_EQ(stretched.size(), text.size());
  // The last character's start plus the advance of "d" has to reach 160. The tolerance is 0.05 px,
  // three units of 1/60, and not the eleven units allowed for the same character above, because
  // textLength fixes the end.
  EXPECT_NEAR(stretched.back().x + advance_per_em("d") * 10.0, 10.0 + 150.0, 0.05);
  // Guards the case itself: if the text were naturally wider than 150, the document would test
  // squeezing instead.
  EXPECT_GT(150.0, natural);
  // A single character has no gap to spread textLength over: it stays at x (checked above).
  ASSERT_EQ(readings[2].text_nodes[0].size(), 1U);
  EXPECT_EQ(readings[2].text_nodes[0][0].text, "W");
}

TEST_P(InstalledBrowserTest, CountsCharactersInUnicodeScalarValues) {
  auto reader = start_default();
  ASSERT_NE(reader, nullptr);
  // U+1F600 takes two UTF-16 code units in the DOM and is one character here.
  const auto readings = read_all(*reader, {text_document("a\xF0\x9F\x98\x80"
                                                         "b\xC2\xB1",
                                                         "")});
  ASSERT_EQ(readings.size(), 1U);
  ASSERT_EQ(readings[0].text_nodes.size(), 1U);
  const GlyphRow& row = readings[0].text_nodes[0];
  ASSERT_EQ(row.size(), 4U);
  const char* const expected[] = {"a", "\xF0\x9F\x98\x80", "b", "\xC2\xB1"};
  for (std::size_t i = 0; i < row.size(); ++i) {
    // Counting in UTF-16 units would give "b" index 3; here it must be 2.
    EXPECT_EQ(row[i].char_index, i);
    EXPECT_EQ(row[i].text, expected[i]);
  }
  // The emoji has to take up some width, whichever font draws it, so "b" starts to its right.
  EXPECT_LT(row[1].x, row[2].x);
}

// Firefox gives the soft hyphen and the bidirectional controls no position and counts fewer
// characters than the text holds; every other character keeps its place in the text, so that
// such rows are measured.
TEST_P(InstalledBrowserTest, MapsTheCharactersItAddressesOntoTheText) {
  auto reader = start_default();
  ASSERT_NE(reader, nullptr);
  const std::vector<std::string> texts{"Soft\u00ADhyphen", "Mark\u200Fright",
                                       "Part \u202Eabc\u202C 12", "a\U0001F600\u2067b\u2069\u00AD"};
  std::vector<std::string> documents;
  for (const std::string& text : texts) {
    documents.push_back(text_document(text, ""));
  }
  const auto readings = read_all(*reader, documents);
  ASSERT_EQ(readings.size(), texts.size());
  const std::u32string unaddressed = U"\u00AD\u200F\u202E\u202C\u2067\u2069";
  for (std::size_t d = 0; d < texts.size(); ++d) {
    const std::vector<char32_t> characters = utf8::decode_all(texts[d]);
    EXPECT_TRUE(readings[d].problems.empty()) << texts[d] << ": " << readings[d].problems.front();
    EXPECT_TRUE(readings[d].unmatched.empty()) << texts[d] << ": " << readings[d].unmatched.front();
    ASSERT_EQ(readings[d].text_nodes.size(), 1U) << texts[d];
    std::vector<bool> placed(characters.size(), false);
    for (const GlyphEntry& entry : readings[d].text_nodes[0]) {
      ASSERT_LT(entry.char_index, characters.size()) << texts[d];
      EXPECT_EQ(utf8::decode_all(entry.text), std::vector<char32_t>{characters[entry.char_index]})
          << texts[d];
      placed[entry.char_index] = true;
    }
    for (std::size_t i = 0; i < characters.size(); ++i) {
      if (unaddressed.find(characters[i]) == std::u32string::npos) {
        EXPECT_TRUE(placed[i]) << texts[d] << " character " << i;
      }
    }
  }
}

TEST_P(InstalledBrowserTest, FlagsADocumentWhoseFontCannotLoad) {
  auto reader = start_default();
  ASSERT_NE(reader, nullptr);
  // The rule declares the very family that the text asks for, so a font that fails to load must be
  // noticed and not quietly replaced by another.
  const std::string broken =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"40\">"
      "<style>@font-face { font-family: 'Roboto'; src: url(data:font/ttf;base64,AAAAAAAA); }"
      "</style><g font-family=\"Roboto\"><text x=\"10\" y=\"20\" font-size=\"10\">Hello</text>"
      "</g></svg>";
  // A good document with the same family name shares the read, to show that the failed font does
  // not spill over to it.
  const auto readings = read_all(*reader, {broken, text_document("Hello", "")});
  ASSERT_EQ(readings.size(), 2U);
  EXPECT_FALSE(readings[0].font_used);
  ASSERT_FALSE(readings[0].problems.empty());
  // `rfind` with position 0 matches only at the start, so this tests the prefix.
  EXPECT_EQ(readings[0].problems[0].rfind("font not used", 0), 0U) << readings[0].problems[0];
  EXPECT_TRUE(readings[1].font_used);
  EXPECT_TRUE(readings[1].problems.empty());
}

TEST_P(InstalledBrowserTest, ARefusedDocumentIsItsOwnProblem) {
  auto reader = start_default();
  ASSERT_NE(reader, nullptr);
  // Three different refusals between two good documents: XML that is not well formed, well-formed
  // XML whose root is not svg, and a UTF-8 lead byte with no continuation byte after it.
  const std::vector<std::string> documents = {
      text_document("before", ""),
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>unclosed</svg>",
      "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>",
      std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"><text>\xC3</text></svg>"),
      text_document("after", ""),
  };
  const auto readings = read_all(*reader, documents);
  ASSERT_EQ(readings.size(), documents.size());
  // A refused document still takes its place in the result, with one problem and no text, so
  // readings and documents keep the same index.
  for (const std::size_t refused : {1U, 2U, 3U}) {
    EXPECT_TRUE(readings[refused].text_nodes.empty()) << refused;
    ASSERT_EQ(readings[refused].problems.size(), 1U) << refused;
  }
  EXPECT_NE(readings[1].problems[0].find("refused"), std::string::npos) << readings[1].problems[0];
  EXPECT_NE(readings[2].problems[0].find("not an SVG"), std::string::npos);
  EXPECT_NE(readings[3].problems[0].find("UTF-8"), std::string::npos);
  // The neighbours on both sides must read as if the refused ones were not there.
  for (const std::size_t good : {0U, 4U}) {
    EXPECT_TRUE(readings[good].problems.empty()) << good;
    ASSERT_EQ(readings[good].text_nodes.size(), 1U);
    EXPECT_NEAR(readings[good].text_nodes[0][0].x, 10.0, unit());
  }
}

// Every distinct style gets a page of its own; more of them than the reader keeps open are
// read all the same.
TEST_P(InstalledBrowserTest, ReadsDocumentsWithManyDistinctStyles) {
  auto reader = start_default();
  ASSERT_NE(reader, nullptr);
  std::vector<std::string> documents;
  for (int i = 0; i < 12; ++i) {
    std::string document = text_document("style " + std::to_string(i), "");
    // A CSS comment makes each style sheet's text different without changing how anything is
    // drawn. The 7 is the length of "<style>"; if the document had no such tag, `replace` would
    // throw.
    document.replace(document.find("<style>"), 7, "<style>/* " + std::to_string(i) + " */");
    documents.push_back(std::move(document));
  }
  const auto readings = read_all(*reader, documents);
  ASSERT_EQ(readings.size(), documents.size());
  for (std::size_t i = 0; i < readings.size(); ++i) {
    EXPECT_TRUE(readings[i].problems.empty()) << i << ": " << readings[i].problems.front();
    ASSERT_EQ(readings[i].text_nodes.size(), 1U) << i;
    // "style " is 6 characters, spaces counted, plus the digits: 7 for document 0 and 8 for
    // document 11.
    EXPECT_EQ(readings[i].text_nodes[0].size(), 6 + std::to_string(i).size()) << i;
  }
}

// Many documents to a page must read exactly as each document opened on its own.
TEST_P(InstalledBrowserTest, BatchedReadingEqualsOnePagePerDocument) {
  std::vector<std::string> documents;
  // The texts cover a two-byte character, punctuation, pairs that a font may join or kern, and
  // spaces at the ends and doubled. The first is split because "1" would otherwise be read as part
  // of the hex escape.
  for (const char* text : {"MEMS accelerometer, 3-axis, \xC2\xB1"
                           "16 g",
                           "Connector J2 (4-pin)", "fi ffl AV Wa", "  two  spaces  "}) {
    documents.push_back(text_document(text, ""));
    documents.push_back(text_document(text, "textLength=\"180\" lengthAdjust=\"spacing\""));
    documents.push_back(
        text_document(text, "textLength=\"120\" lengthAdjust=\"spacingAndGlyphs\""));
  }
  BrowserOptions batched = browser().defaults;
  // Four texts in three forms make 12 documents, more than fit on one page of five, so page
  // changes are covered as well.
  batched.documents_per_page = 5;
  BrowserOptions alone = browser().defaults;
  alone.one_page_per_document = true;
  auto batched_reader = start_with(batched);
  auto alone_reader = start_with(alone);
  ASSERT_NE(batched_reader, nullptr);
  ASSERT_NE(alone_reader, nullptr);
  const auto together = read_all(*batched_reader, documents);
  const auto apart = read_all(*alone_reader, documents);
  ASSERT_EQ(together.size(), documents.size());
  ASSERT_EQ(apart.size(), documents.size());
  for (std::size_t d = 0; d < documents.size(); ++d) {
    EXPECT_EQ(together[d].problems, apart[d].problems) << d;
    EXPECT_EQ(together[d].font_used, apart[d].font_used) << d;
    ASSERT_EQ(together[d].text_nodes.size(), 1U) << d;
    ASSERT_EQ(apart[d].text_nodes.size(), 1U) << d;
    const GlyphRow& a = together[d].text_nodes[0];
    const GlyphRow& b = apart[d].text_nodes[0];
    ASSERT_EQ(a.size(), b.size()) << d;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].char_index, b[i].char_index) << d << ":" << i;
      // Compared exactly, with no tolerance: both positions come from the same browser, so any
      // difference is caused by sharing a page.
      EXPECT_EQ(a[i].x, b[i].x) << d << ":" << i;
      EXPECT_EQ(a[i].text, b[i].text) << d << ":" << i;
    }
  }
}

// The recorded scene's rows as the audit writes them, read by one page and by four at once
// (several pages to each, so that shares end inside a page of the one-page reading): the same
// readings, in the same order.
TEST_P(InstalledBrowserTest, ReadsTheSameForAnyNumberOfPages) {
  const RoundTripSettings settings;
  Layouter layouter(!settings.hinting);
  const HarvestResult scene = labels();
  ASSERT_TRUE(std::holds_alternative<std::vector<Label>>(scene));
  std::vector<Document> documents;
  for (const Label& label : std::get<std::vector<Label>>(scene)) {
    for (const Row& row : layouter.lay(label, settings.scale, settings.pixels_per_point)) {
      if (documents.size() < 43) {
        documents.push_back(row_document(row_element(row, label.size, settings), settings));
      }
    }
  }
  ASSERT_EQ(documents.size(), 43U);
  // Read by one page; by four, sharing out each read, and given batches of 11 (the last of 10),
  // a whole one to each page.
  std::vector<std::vector<DocumentReading>> by_pages;
  for (const std::size_t pages : {1U, 4U}) {
    BrowserOptions options = browser().defaults;
    options.pages = pages;
    options.documents_per_page = 4;
    auto reader = start_with(options);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->batches_at_once(), pages);
    by_pages.push_back(read_all(*reader, documents));
    ASSERT_EQ(by_pages.back().size(), documents.size()) << pages << " pages";
    if (pages == 1) {
      continue;
    }
    std::vector<std::span<const Document>> batches;
    for (std::size_t first = 0; first < documents.size(); first += 11) {
      batches.emplace_back(documents.data() + first,
                           std::min<std::size_t>(11, documents.size() - first));
    }
    ASSERT_EQ(batches.size(), 4U);
    auto results = reader->read_batches(batches);
    ASSERT_EQ(results.size(), batches.size());
    std::vector<DocumentReading>& joined = by_pages.emplace_back();
    for (std::size_t b = 0; b < results.size(); ++b) {
      ASSERT_TRUE(std::holds_alternative<std::vector<DocumentReading>>(results[b]))
          << std::get<ReaderFailure>(results[b]).message;
      auto& readings = std::get<std::vector<DocumentReading>>(results[b]);
      ASSERT_EQ(readings.size(), batches[b].size()) << "batch " << b;
      std::move(readings.begin(), readings.end(), std::back_inserter(joined));
    }
  }
  for (std::size_t d = 0; d < documents.size(); ++d) {
    for (std::size_t other = 1; other < by_pages.size(); ++other) {
      const DocumentReading& one = by_pages[0][d];
      const DocumentReading& many = by_pages[other][d];
      EXPECT_EQ(one.font_used, many.font_used) << d << ", reading " << other;
      EXPECT_EQ(one.problems, many.problems) << d << ", reading " << other;
      EXPECT_EQ(one.unmatched, many.unmatched) << d << ", reading " << other;
      ASSERT_EQ(one.text_nodes.size(), many.text_nodes.size()) << d << ", reading " << other;
      EXPECT_FALSE(one.text_nodes.empty()) << d << ", reading " << other;
      for (std::size_t n = 0; n < one.text_nodes.size(); ++n) {
        ASSERT_EQ(one.text_nodes[n].size(), many.text_nodes[n].size())
            << d << ", reading " << other << ", node " << n;
        for (std::size_t g = 0; g < one.text_nodes[n].size(); ++g) {
          const GlyphEntry& a = one.text_nodes[n][g];
          const GlyphEntry& b = many.text_nodes[n][g];
          EXPECT_EQ(a.char_index, b.char_index) << d << ", glyph " << g;
          EXPECT_EQ(a.x, b.x) << d << ", glyph " << g;
          EXPECT_EQ(a.text, b.text) << d << ", glyph " << g;
        }
      }
    }
  }
}

// A document that asks for something over the network gets nothing: the request never leaves.
TEST_P(InstalledBrowserTest, LetsNoRequestOut) {
  // Non-blocking, so that the `accept` at the end returns at once when nobody has connected
  // instead of waiting forever.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still 0 here, which lets the system choose a free one; `getsockname` below reads
  // back which.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  // Listening starts before the browser does. The system completes and queues connections by
  // itself, so one made during a read is still there to be found afterwards.
  ASSERT_EQ(::listen(listener, 8), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  // Both ways of opening documents are tried, since a block that works for one need not cover the
  // other.
  for (const bool alone : {false, true}) {
    BrowserOptions options = browser().defaults;
    options.one_page_per_document = alone;
    auto reader = start_with(options);
    ASSERT_NE(reader, nullptr);
    // Three ways to ask for something outside: an image, a paint reference in a style attribute
    // and an imported style sheet. The `@import` comes first in a style element of its own,
    // because CSS ignores one that follows other rules.
    const std::string document =
        svg("<image href=\"" + url +
                "/image.png\" width=\"10\" height=\"10\"/>"
                "<text x=\"10\" y=\"20\" font-size=\"10\" style=\"fill: url(" +
                url +
                "/paint#p)\">"
                "Hello</text><style>@import url(" +
                url + "/style.css);</style>",
            200, 40);
    const auto readings = read_all(*reader, {document});
    ASSERT_EQ(readings.size(), 1U);
    // Blocking the requests must not stop the embedded font from being used or the text from being
    // read.
    EXPECT_TRUE(readings[0].font_used);
    ASSERT_EQ(readings[0].text_nodes.size(), 1U);
  }
  // Checked once, after both readers are gone, so it covers both rounds; a negative result means
  // that no connection was waiting.
  const int accepted = ::accept(listener, nullptr, nullptr);
  EXPECT_LT(accepted, 0) << "the browser connected to " << url;
  if (accepted >= 0) {
    ::close(accepted);
  }
  ::close(listener);
}

TEST_P(InstalledBrowserTest, LeavesNothingBehindWhenItGoesAway) {
  auto reader = start_default();
  ASSERT_NE(reader, nullptr);
  // Copied now, because the reader can no longer be asked once it is gone. The pid also serves as
  // the process group when looking for survivors.
  const pid_t browser_pid = reader->browser_process();
  const std::filesystem::path profile = reader->profile_directory();
  EXPECT_TRUE(std::filesystem::is_directory(profile));
  ASSERT_EQ(read_all(*reader, {text_document("x", "")}).size(), 1U);
  // Shows that the search does find the running browser; without this, the empty list below would
  // prove nothing.
  EXPECT_FALSE(live_processes(browser_pid, profile).empty());
  // Destroying the reader is the only clean-up asked for; the checks that follow rely on it having
  // finished when this returns.
  reader.reset();
  EXPECT_FALSE(std::filesystem::exists(profile));
  const auto left = live_processes(browser_pid, profile);
  EXPECT_TRUE(left.empty()) << left.front();
}

// The browser killed in the middle of a read: the read fails with the documents and the reason,
// and the reader stops everything it started.
TEST_P(InstalledBrowserTest, SurvivesTheBrowserKilledDuringARead) {
  // With two pages the first browser reads the first three of six documents, or the first of
  // two batches of three, and its failure fails the reader, whose other browser is stopped too;
  // of the batches, only the failed one has a result.
  for (const auto& [pages, in_batches] : {std::pair{1U, false}, {2U, false}, {2U, true}}) {
    BrowserOptions options = browser().defaults;
    options.pages = pages;
    auto reader = start_with(options);
    ASSERT_NE(reader, nullptr);
    const pid_t browser_pid = reader->browser_process();
    const std::filesystem::path profile = reader->profile_directory();
    // Stopped first, so that the read is certainly waiting for it when the kill comes.
    ASSERT_EQ(::kill(browser_pid, SIGSTOP), 0);
    ReadResult result;
    const std::vector<Document> documents(3 * pages, text_document("x", ""));
    // Copied, since clang 14 cannot capture a structured binding in a lambda.
    const bool batched = in_batches;
    std::thread reading([&] {
      if (!batched) {
        result = reader->read(documents);
        return;
      }
      const std::span<const Document> all(documents);
      const std::span<const Document> batches[] = {all.first(3), all.subspan(3)};
      auto results = reader->read_batches(batches);
      ASSERT_EQ(results.size(), 1U);
      result = std::move(results.front());
    });
    std::this_thread::sleep_for(pages == 1 ? 300ms : 5s);
    ASSERT_EQ(::kill(browser_pid, SIGKILL), 0);
    reading.join();
    ASSERT_TRUE(std::holds_alternative<ReaderFailure>(result))
        << pages << " pages" << (in_batches ? ", in batches" : "");
    const std::string& message = std::get<ReaderFailure>(result).message;
    EXPECT_NE(message.find(browser().name + " failed while reading documents 0 to 2"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("killed by signal 9"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(profile));
    const auto left = live_processes(browser_pid, profile);
    EXPECT_TRUE(left.empty()) << left.front();
    // It stays failed.
    const ReadResult again = reader->read(std::vector<Document>(1, text_document("x", "")));
    ASSERT_TRUE(std::holds_alternative<ReaderFailure>(again));
    EXPECT_EQ(std::get<ReaderFailure>(again).message, message);
  }
}

// A browser that hangs in the middle of a read: the batch's time limit ends the read, named in
// the message with the documents.
TEST_P(InstalledBrowserTest, StopsABrowserThatHangs) {
  BrowserOptions options = browser().defaults;
  options.batch_time_limit = 2s;
  auto reader = start_with(options);
  ASSERT_NE(reader, nullptr);
  const pid_t browser_pid = reader->browser_process();
  const std::filesystem::path profile = reader->profile_directory();
  ASSERT_EQ(::kill(browser_pid, SIGSTOP), 0);
  const ReadResult result = reader->read(std::vector<Document>(2, text_document("x", "")));
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(result));
  const std::string& message = std::get<ReaderFailure>(result).message;
  EXPECT_NE(message.find("documents 0 to 1"), std::string::npos) << message;
  EXPECT_NE(message.find("no answer within 2 s"), std::string::npos) << message;
  // The documents come apart from the words around them, what the browser's end did included,
  // so that a caller can name them its own way.
  const auto& failed = std::get<ReaderFailure>(result).documents;
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->indices, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(failed->before + "documents 0 to 1" + failed->after, message);
  EXPECT_NE(message.find("profile removed"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(profile));
  const auto left = live_processes(browser_pid, profile);
  EXPECT_TRUE(left.empty()) << left.front();
}

// A browser that hangs before it answers at all: the start time limit ends the start. A script
// that only sleeps stands in for it.
TEST_P(BrowserReaderTest, StopsABrowserThatHangsAtStart) {
  // The browser's name and this process's id keep test runs that go on at the same time from
  // sharing a script.
  const std::filesystem::path script =
      std::filesystem::temp_directory_path() /
      ("text-export-hanging-" + browser().name + "-" + std::to_string(::getpid()));
  {
    // The inner block closes the file before it is run: Linux refuses to execute a file that is
    // still open for writing, and the text might not be written out yet.
    std::ofstream file(script);
    // `exec` puts sleep in the shell's place, so the process the reader started is the one that
    // hangs. Arguments meant for a browser are ignored, and 600 s is far beyond the limit of 1 s.
    file << "#!/bin/sh\nexec sleep 600\n";
  }
  // A file made by `ofstream` is not executable, so the start would fail for the wrong reason.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  BrowserOptions options = browser().defaults;
  options.executable = script;
  options.start_time_limit = 1s;
  MadeBrowser made = browser().make(options);
  // Removed before the first assertion, since a failing ASSERT returns at once and would leave the
  // script behind.
  std::filesystem::remove(script);
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(made));
  const std::string& message = std::get<ReaderFailure>(made).message;
  EXPECT_NE(message.find(browser().name + " did not start"), std::string::npos) << message;
  EXPECT_NE(message.find("within 1 s"), std::string::npos) << message;
  EXPECT_NE(message.find("was stopped and its profile removed"), std::string::npos) << message;
}

// The last argument names each case after its browser. GoogleTest wants letters, digits and
// underscores there, so the browser's name fits while a package such as firefox-esr would not.
INSTANTIATE_TEST_SUITE_P(Browsers, BrowserReaderTest, ::testing::ValuesIn(browsers()),
                         [](const auto& tested) { return case_name(tested.param); });
// A derived fixture is a suite of its own and does not take over the parameters given to its base,
// so it needs this second line.
INSTANTIATE_TEST_SUITE_P(Browsers, InstalledBrowserTest, ::testing::ValuesIn(browsers()),
                         [](const auto& tested) { return case_name(tested.param); });

}  // namespace
}  // namespace text_export_spike::testing
