// The Firefox reader against the real browser. Where the browser is not installed the tests
// skip themselves with the reason, except under CI (CI=true), where that is a failure.
#include <text_export_spike/firefox_reader.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <thread>

#include <browser_test_support.hpp>
#include <text_export_spike/svg_export.hpp>

namespace text_export_spike {
namespace {

using namespace std::chrono_literals;
using testing::advance_per_em;
using testing::in_ci;
using testing::live_processes;

// Read by REQUIRE_BROWSER, so the path it looks for is the one a reader made with default options
// starts.
const FirefoxOptions DEFAULTS;

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in:
// inside a helper they would leave only the helper, and the test would go on without a browser.
#define REQUIRE_BROWSER()                                                                          \
  do {                                                                                             \
    if (!std::filesystem::exists(DEFAULTS.executable)) {                                           \
      if (in_ci()) {                                                                               \
        FAIL() << "firefox-esr is required under CI but " << DEFAULTS.executable << " is missing"; \
      }                                                                                            \
      GTEST_SKIP() << "firefox is not installed (" << DEFAULTS.executable                          \
                   << " is missing); install the Debian package \"firefox-esr\"";                  \
    }                                                                                              \
  } while (false)

// FAIL cannot be used here, since it returns no value and this function must. The failure is
// recorded with the reader's own message and null comes back, so each caller asserts on the
// pointer before using it.
std::unique_ptr<FirefoxReader> start(const FirefoxOptions& options = {}) {
  auto made = make_firefox_reader(options);
  if (std::holds_alternative<ReaderFailure>(made)) {
    ADD_FAILURE() << std::get<ReaderFailure>(made).message;
    return nullptr;
  }
  // The pointer has one owner and cannot be copied out of the variant, so it is moved.
  return std::move(std::get<std::unique_ptr<FirefoxReader>>(made));
}

// A failed read is recorded here and gives an empty vector. Callers therefore assert the number of
// readings before they index into them, which ends the test there instead of reading past the end.
std::vector<DocumentReading> read_all(Reader& reader, const std::vector<std::string>& documents) {
  ReadResult result = reader.read(documents);
  if (std::holds_alternative<ReaderFailure>(result)) {
    ADD_FAILURE() << std::get<ReaderFailure>(result).message;
    return {};
  }
  return std::get<std::vector<DocumentReading>>(std::move(result));
}

// The text goes into the XML as it stands, with no escaping, so a caller must not pass a bare
// ampersand or less-than sign. Positions expected below all rest on x 10 and font size 10: an
// advance of 0.5 em is 5 px. Preserved white space keeps leading and double spaces as characters.
std::string text_document(std::string_view text, std::string_view length_attributes) {
  return svg("<text x=\"10\" y=\"20\" font-size=\"10\" " + std::string(length_attributes) +
                 " xml:space=\"preserve\">" + std::string(text) + "</text>",
             200, 40);
}

// The browser lays glyphs out in whole 1/60 px units.
constexpr double UNIT = 1.0 / 60;

// Needs no installed browser and so does not skip: the path is one that does not exist. The
// message must name both the package to install and the path that was tried.
TEST(FirefoxReader, NamesThePackageWhenTheBrowserIsMissing) {
  FirefoxOptions options;
  options.executable = "/nonexistent/firefox-esr";
  auto made = make_firefox_reader(options);
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(made));
  const std::string& message = std::get<ReaderFailure>(made).message;
  EXPECT_NE(message.find("Debian package \"firefox-esr\""), std::string::npos) << message;
  EXPECT_NE(message.find("/nonexistent/firefox-esr"), std::string::npos) << message;
}

// A program that ends at once without naming a port: the reader says so and leaves nothing.
TEST(FirefoxReader, FailsCleanlyWhenTheProgramNamesNoPort) {
  FirefoxOptions options;
  options.executable = "/bin/true";
  // Only an upper bound. The message expected below speaks of the program's exit status, so its
  // end has to be noticed and reported.
  options.start_time_limit = 20s;
  auto made = make_firefox_reader(options);
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(made));
  const std::string& message = std::get<ReaderFailure>(made).message;
  EXPECT_NE(message.find("did not start"), std::string::npos) << message;
  EXPECT_NE(message.find("exited with status 0"), std::string::npos) << message;
}

TEST(FirefoxReader, ReportsItsNameAndVersion) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  const ReaderIdentity identity = reader->identity();
  EXPECT_EQ(identity.name, "firefox");
  EXPECT_FALSE(identity.version.empty());
  EXPECT_NE(identity.version.find('.'), std::string::npos) << identity.version;
}

// Known answers at font size 10, element x 10.
TEST(FirefoxReader, PlacesCharactersWhereKnownAnswersSay) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  const std::string text = "Hello world";
  // advance_per_em gives a width for font size 1, so the factor 10 turns it into px at the
  // documents' font size.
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
    // The message after the check is evaluated only when the check fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(reading.problems.empty()) << reading.problems.front();
    ASSERT_EQ(reading.text_nodes.size(), 1U);
    ASSERT_FALSE(reading.text_nodes[0].empty());
    EXPECT_NEAR(reading.text_nodes[0][0].x, 10.0, UNIT);
    EXPECT_EQ(reading.text_nodes[0][0].char_index, 0U);
  }
  // Without textLength every character starts where the font's advances put it.
  const GlyphRow& plain = readings[0].text_nodes[0];
  ASSERT_EQ(plain.size(), text.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].char_index, i);
    EXPECT_EQ(plain[i].text, text.substr(i, 1));
    // The tolerance grows by one unit a character, as each advance before it may add its own
    // rounding. Character 4 is expected at 10 plus the width of "Hell", within 5/60, about 0.083
    // px.
    EXPECT_NEAR(plain[i].x, 10.0 + advance_per_em(text.substr(0, i)) * 10.0,
                static_cast<double>(i + 1) * UNIT)
        << "character " << i;
  }
  // With textLength the last character ends at x + textLength.
  const GlyphRow& stretched = readings[1].text_nodes[0];
  ASSERT_EQ(stretched.size(), text.size());
  // A reading holds where characters start, so the advance of the final "d" is added to get the
  // end of the text: 10 + 150 = 160.
  EXPECT_NEAR(stretched.back().x + advance_per_em("d") * 10.0, 10.0 + 150.0, 0.05);
  // Makes sure that 150 is wider than the text's own width, so that the case above really
  // stretches it.
  EXPECT_GT(150.0, natural);
  // A single character has no gap to spread textLength over.
  ASSERT_EQ(readings[2].text_nodes[0].size(), 1U);
  EXPECT_EQ(readings[2].text_nodes[0][0].text, "W");
}

// What the browser does differently from the built-in reader, as FIREFOX_DIFFERENCES and the
// README state it.
TEST(FirefoxReader, DiffersFromTheBuiltInReaderAsDocumented) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  // With the text starting at x 10, this length puts its end at 70, the figure checked below.
  const std::string spread = "textLength=\"60\" lengthAdjust=\"spacing\"";
  const auto readings =
      read_all(*reader, {text_document("MEMS accelerometer", ""),
                         text_document("e\xCC\x81xyz", spread),  // e + U+0301
                         text_document("exyz", spread),
                         text_document("a\xE2\x8C\x80"
                                       "b",
                                       ""),
                         text_document("office", ""), text_document("AV To", "")});
  // Readings come in the order of the documents, and the indices 0 to 5 below rely on it.
  ASSERT_EQ(readings.size(), 6U);
  for (const DocumentReading& reading : readings) {
    ASSERT_EQ(reading.text_nodes.size(), 1U);
  }
  // Positions are whole multiples of 1/60 px.
  for (const GlyphEntry& glyph : readings[0].text_nodes[0]) {
    // The distance from the element's x, counted in units of 1/60 px: an x of 17.35 gives 441. The
    // small tolerance is for floating-point error alone.
    const double units = (glyph.x - 10.0) * 60.0;
    EXPECT_NEAR(units, std::round(units), 1e-3) << glyph.text;
  }
  // textLength spreads over the gaps between characters, a combining mark's included: the mark
  // adds a gap, so x starts later than without it, while both texts still end at x + textLength.
  const GlyphRow& with_mark = readings[1].text_nodes[0];
  const GlyphRow& without = readings[2].text_nodes[0];
  ASSERT_EQ(with_mark.size(), 5U);
  ASSERT_EQ(without.size(), 4U);
  // The mark has an entry of its own, at the same x as the letter it belongs to.
  EXPECT_EQ(with_mark[1].x, with_mark[0].x);
  // Say 39 px are to be spread. Without the mark there are three gaps of 13 px, one of them before
  // x; with it there are four of 9.75 px, two of them before x, so x starts 6.5 px later if the
  // mark itself has no advance.
  EXPECT_GT(with_mark[2].x, without[1].x + 1.0);
  const double z_advance = advance_per_em("z") * 10.0;
  EXPECT_NEAR(with_mark.back().x + z_advance, 70.0, 0.05);
  EXPECT_NEAR(without.back().x + z_advance, 70.0, 0.05);
  // U+2300, which the embedded font lacks, is not drawn with its missing-glyph box: another
  // font supplies it, with another advance.
  const GlyphRow& missing = readings[3].text_nodes[0];
  ASSERT_EQ(missing.size(), 3U);
  const double box = advance_per_em("\xE2\x8C\x80") * 10.0;
  // The middle character's advance is the distance from its start to that of "b". A margin of 0.1
  // px is six units, more than rounding to 1/60 px could explain.
  EXPECT_GT(std::abs((missing[2].x - missing[1].x) - box), 0.1);
  // The characters of a ligature all start where the ligature starts.
  const GlyphRow& ligature = readings[4].text_nodes[0];
  ASSERT_EQ(ligature.size(), 6U);
  // In "office" the ligature covers indices 1 to 3; "c", at index 4, is the first character to
  // start further on.
  EXPECT_EQ(ligature[2].x, ligature[1].x);
  EXPECT_EQ(ligature[3].x, ligature[1].x);
  EXPECT_LT(ligature[3].x, ligature[4].x);
  // Kerning applies inside a word, not between a space and the next word.
  const GlyphRow& kerned = readings[5].text_nodes[0];
  ASSERT_EQ(kerned.size(), 5U);
  // The advance of "A" when "V" follows: the width of the pair less that of "V" alone. If the pair
  // were 1.25 em and "V" 0.65 em, it would be 0.60 em, or 6 px.
  const double av_kerned = (advance_per_em("AV") - advance_per_em("V")) * 10.0;
  // Proves that the font kerns this pair at all; without that, the next check would pass whether
  // or not the browser applied kerning.
  EXPECT_GT(std::abs(av_kerned - advance_per_em("A") * 10.0), 0.1);
  EXPECT_NEAR(kerned[1].x - kerned[0].x, av_kerned, UNIT);
  const double space = advance_per_em(" ") * 10.0;
  const double space_kerned = (advance_per_em(" T") - advance_per_em("T")) * 10.0;
  // Here too the font must hold a kerning value for space and "T", or finding the plain space
  // advance would say nothing about the browser.
  EXPECT_GT(std::abs(space_kerned - space), 0.1);
  EXPECT_NEAR(kerned[3].x - kerned[2].x, space, UNIT);
}

// Indices must have no hole after the wide character: "b" has index 2, where a count of UTF-16
// code units would give 3.
TEST(FirefoxReader, CountsCharactersInUnicodeScalarValues) {
  REQUIRE_BROWSER();
  auto reader = start();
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
    EXPECT_EQ(row[i].char_index, i);
    EXPECT_EQ(row[i].text, expected[i]);
  }
  EXPECT_LT(row[1].x, row[2].x);
}

// The document with the bad font comes first and a good one follows in the same read, so the test
// also shows that the flag stays with the document it belongs to.
TEST(FirefoxReader, FlagsADocumentWhoseFontCannotLoad) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  const std::string broken =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"40\">"
      "<style>@font-face { font-family: 'Roboto'; src: url(data:font/ttf;base64,AAAAAAAA); }"
      "</style><g font-family=\"Roboto\"><text x=\"10\" y=\"20\" font-size=\"10\">Hello</text>"
      "</g></svg>";
  const auto readings = read_all(*reader, {broken, text_document("Hello", "")});
  ASSERT_EQ(readings.size(), 2U);
  EXPECT_FALSE(readings[0].font_used);
  ASSERT_FALSE(readings[0].problems.empty());
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // problem begins with these words.
  EXPECT_EQ(readings[0].problems[0].rfind("font not used", 0), 0U) << readings[0].problems[0];
  EXPECT_TRUE(readings[1].font_used);
  EXPECT_TRUE(readings[1].problems.empty());
}

TEST(FirefoxReader, ARefusedDocumentIsItsOwnProblem) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  // Three ways to be refused, between two good documents: XML that is not well formed, well-formed
  // XML whose root is not svg, and a byte that opens a two-byte UTF-8 sequence but is followed by
  // a less-than sign.
  const std::vector<std::string> documents = {
      text_document("before", ""),
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>unclosed</svg>",
      "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>",
      std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"><text>\xC3</text></svg>"),
      text_document("after", ""),
  };
  const auto readings = read_all(*reader, documents);
  ASSERT_EQ(readings.size(), documents.size());
  // A refused document still has its place in the result, with no text nodes and exactly one
  // problem, so later readings do not shift.
  for (const std::size_t refused : {1U, 2U, 3U}) {
    EXPECT_TRUE(readings[refused].text_nodes.empty()) << refused;
    ASSERT_EQ(readings[refused].problems.size(), 1U) << refused;
  }
  EXPECT_NE(readings[1].problems[0].find("refused"), std::string::npos) << readings[1].problems[0];
  EXPECT_NE(readings[2].problems[0].find("not an SVG"), std::string::npos);
  EXPECT_NE(readings[3].problems[0].find("UTF-8"), std::string::npos);
  for (const std::size_t good : {0U, 4U}) {
    EXPECT_TRUE(readings[good].problems.empty()) << good;
    ASSERT_EQ(readings[good].text_nodes.size(), 1U);
    EXPECT_NEAR(readings[good].text_nodes[0][0].x, 10.0, UNIT);
  }
}

// Many documents to a page must read exactly as each document opened on its own.
TEST(FirefoxReader, BatchedReadingEqualsOnePagePerDocument) {
  REQUIRE_BROWSER();
  std::vector<std::string> documents;
  // The texts cover what could depend on layout: a character outside ASCII, ligatures, kerned
  // pairs, and leading, double and trailing spaces. With three variants each they make 12
  // documents.
  for (const char* text : {"MEMS accelerometer, 3-axis, \xC2\xB1"
                           "16 g",
                           "Connector J2 (4-pin)", "fi ffl AV Wa", "  two  spaces  "}) {
    documents.push_back(text_document(text, ""));
    documents.push_back(text_document(text, "textLength=\"180\" lengthAdjust=\"spacing\""));
    documents.push_back(
        text_document(text, "textLength=\"120\" lengthAdjust=\"spacingAndGlyphs\""));
  }
  FirefoxOptions batched;
  // 12 is not a multiple of 5, so the documents cannot fill every page evenly, and a partly filled
  // page is covered as well.
  batched.documents_per_page = 5;
  FirefoxOptions alone;
  alone.one_page_per_document = true;
  auto batched_reader = start(batched);
  auto alone_reader = start(alone);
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
      // Compared exactly, without the 1/60 px tolerance used elsewhere: sharing a page must not
      // move a character at all.
      EXPECT_EQ(a[i].x, b[i].x) << d << ":" << i;
      EXPECT_EQ(a[i].text, b[i].text) << d << ":" << i;
    }
  }
}

// A document that asks for something over the network gets nothing: the request never leaves.
TEST(FirefoxReader, LetsNoRequestOut) {
  REQUIRE_BROWSER();
  // Non-blocking, so that the accept at the end returns at once when no connection is waiting. A
  // blocking one would hang the test in just the case that should pass.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  // The address was bound with port 0, which lets the system choose a free port; this reads the
  // chosen one back for the URL.
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  // Both ways of putting documents on pages are tried against the same listener. Each reader is
  // destroyed at the end of its round, before the listener is examined.
  for (const bool alone : {false, true}) {
    FirefoxOptions options;
    options.one_page_per_document = alone;
    auto reader = start(options);
    ASSERT_NE(reader, nullptr);
    // Asks for the network in three ways: an image, a paint reference in a style, and an imported
    // style sheet.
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
    // Keeping requests in must not stop the embedded font from loading.
    EXPECT_TRUE(readings[0].font_used);
    ASSERT_EQ(readings[0].text_nodes.size(), 1U);
  }
  // The system completes connections to a listening socket by itself and queues them, so even one
  // opened and dropped without a request would be found here.
  const int accepted = ::accept(listener, nullptr, nullptr);
  EXPECT_LT(accepted, 0) << "the browser connected to " << url;
  if (accepted >= 0) {
    ::close(accepted);
  }
  ::close(listener);
}

TEST(FirefoxReader, LeavesNothingBehindWhenItGoesAway) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  const pid_t browser = reader->browser_process();
  // Process id and path are copied now, because the reader that supplies them is gone when they
  // are checked.
  const std::filesystem::path profile = reader->profile_directory();
  EXPECT_TRUE(std::filesystem::is_directory(profile));
  ASSERT_EQ(read_all(*reader, {text_document("x", "")}).size(), 1U);
  // Shows that live_processes does find the running browser, so that an empty answer after the
  // reset means something.
  EXPECT_FALSE(live_processes(browser, profile).empty());
  reader.reset();
  EXPECT_FALSE(std::filesystem::exists(profile));
  const auto left = live_processes(browser, profile);
  EXPECT_TRUE(left.empty()) << left.front();
}

// The browser killed in the middle of a read: the read fails with the documents and the reason,
// and the reader stops everything it started.
TEST(FirefoxReader, SurvivesTheBrowserKilledDuringARead) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  const pid_t browser = reader->browser_process();
  const std::filesystem::path profile = reader->profile_directory();
  // Stopped first, so that the read is certainly waiting for it when the kill comes.
  ASSERT_EQ(::kill(browser, SIGSTOP), 0);
  // Written by the reading thread and looked at only after join, so the two threads never touch it
  // at the same time.
  ReadResult result;
  std::thread reading(
      [&] { result = reader->read(std::vector<std::string>(3, text_document("x", ""))); });
  // Gives the other thread time to get into its read before the kill.
  std::this_thread::sleep_for(300ms);
  // SIGKILL ends a process even while it is stopped; it need not be continued first.
  ASSERT_EQ(::kill(browser, SIGKILL), 0);
  reading.join();
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(result));
  const std::string& message = std::get<ReaderFailure>(result).message;
  // Document numbers count from 0 and include the last, so three documents are 0 to 2.
  EXPECT_NE(message.find("documents 0 to 2"), std::string::npos) << message;
  EXPECT_NE(message.find("killed by signal 9"), std::string::npos) << message;
  // The reader object still exists here: the failed read itself must clean up, without waiting for
  // the destructor.
  EXPECT_FALSE(std::filesystem::exists(profile));
  const auto left = live_processes(browser, profile);
  EXPECT_TRUE(left.empty()) << left.front();
  // It stays failed.
  const ReadResult again = reader->read(std::vector<std::string>(1, text_document("x", "")));
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(again));
  // The first failure is kept word for word: the message still speaks of documents 0 to 2,
  // although this call passed only one.
  EXPECT_EQ(std::get<ReaderFailure>(again).message, message);
}

// A stopped browser is still alive and its connection stays open, so nothing but the time limit
// can end the read. That sets this case apart from the killed browser above.
TEST(FirefoxReader, StopsABrowserThatHangs) {
  REQUIRE_BROWSER();
  FirefoxOptions options;
  // Short, because the test has to wait it out in full; the message checked below repeats the
  // figure.
  options.batch_time_limit = 2s;
  auto reader = start(options);
  ASSERT_NE(reader, nullptr);
  const pid_t browser = reader->browser_process();
  const std::filesystem::path profile = reader->profile_directory();
  ASSERT_EQ(::kill(browser, SIGSTOP), 0);
  const ReadResult result = reader->read(std::vector<std::string>(2, text_document("x", "")));
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(result));
  const std::string& message = std::get<ReaderFailure>(result).message;
  EXPECT_NE(message.find("documents 0 to 1"), std::string::npos) << message;
  EXPECT_NE(message.find("no answer within 2 s"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(profile));
  // The stopped processes must be gone too, although they cannot act on a polite request to quit.
  const auto left = live_processes(browser, profile);
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
}  // namespace text_export_spike
