// The Chromium reader against the real browser. Where the browser is not installed the tests
// skip themselves with the reason, except under CI (CI=true), where that is a failure.
#include <text_export_spike/chromium_reader.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <hb.h>
#include <korvane_paint/font.hpp>
#include <text_export_spike/svg_export.hpp>

namespace text_export_spike {
namespace {

using namespace std::chrono_literals;

const ChromiumOptions DEFAULTS;

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

#define REQUIRE_BROWSER()                                                                       \
  do {                                                                                          \
    if (!std::filesystem::exists(DEFAULTS.executable)) {                                        \
      if (in_ci()) {                                                                            \
        FAIL() << "chromium is required under CI but " << DEFAULTS.executable << " is missing"; \
      }                                                                                         \
      GTEST_SKIP() << "chromium is not installed (" << DEFAULTS.executable                      \
                   << " is missing); install the Debian package \"chromium\"";                  \
    }                                                                                           \
  } while (false)

std::unique_ptr<ChromiumReader> start(const ChromiumOptions& options = {}) {
  auto made = make_chromium_reader(options);
  if (std::holds_alternative<ReaderFailure>(made)) {
    ADD_FAILURE() << std::get<ReaderFailure>(made).message;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<ChromiumReader>>(made));
}

std::vector<DocumentReading> read_all(Reader& reader, const std::vector<std::string>& documents) {
  ReadResult result = reader.read(documents);
  if (std::holds_alternative<ReaderFailure>(result)) {
    ADD_FAILURE() << std::get<ReaderFailure>(result).message;
    return {};
  }
  return std::get<std::vector<DocumentReading>>(std::move(result));
}

// The embedded font's advance of `text` per unit of font size, as HarfBuzz shapes it.
double advance_per_em(std::string_view text) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(korvane_paint::ROBOTO.data()),
                                   static_cast<unsigned>(korvane_paint::ROBOTO.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  const auto upem = static_cast<int>(hb_face_get_upem(face));
  hb_font_set_scale(font, upem, upem);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  double advance = 0;
  for (unsigned i = 0; i < count; ++i) {
    advance += positions[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return advance / upem;
}

std::string text_document(std::string_view text, std::string_view length_attributes) {
  return svg("<text x=\"10\" y=\"20\" font-size=\"10\" " + std::string(length_attributes) +
                 " xml:space=\"preserve\">" + std::string(text) + "</text>",
             200, 40);
}

// Processes still alive (zombies are not) in the group `group` or naming `profile` in their
// command line.
std::vector<std::string> live_processes(pid_t group, const std::filesystem::path& profile) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat_file(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)), {});
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
      continue;
    }
    char state = 0;
    long parent = 0;
    long process_group = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &process_group) !=
        3) {
      continue;
    }
    std::ifstream command_file(entry.path() / "cmdline");
    std::string command((std::istreambuf_iterator<char>(command_file)), {});
    const bool ours = process_group == group ||
                      (!profile.empty() && command.find(profile.string()) != std::string::npos);
    if (ours && state != 'Z') {
      found.push_back(name + " " + state + " " + command.substr(0, 80));
    }
  }
  return found;
}

TEST(ChromiumReader, NamesThePackageWhenTheBrowserIsMissing) {
  ChromiumOptions options;
  options.executable = "/nonexistent/chromium";
  auto made = make_chromium_reader(options);
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(made));
  const std::string& message = std::get<ReaderFailure>(made).message;
  EXPECT_NE(message.find("Debian package \"chromium\""), std::string::npos) << message;
  EXPECT_NE(message.find("/nonexistent/chromium"), std::string::npos) << message;
}

TEST(ChromiumReader, ReportsItsNameAndVersion) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  const ReaderIdentity identity = reader->identity();
  EXPECT_EQ(identity.name, "chromium");
  EXPECT_FALSE(identity.version.empty());
  EXPECT_NE(identity.version.find('.'), std::string::npos) << identity.version;
}

// Known answers at font size 10, element x 10. Positions are quantized to 1/64 px per glyph.
TEST(ChromiumReader, PlacesCharactersWhereKnownAnswersSay) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  const std::string text = "Hello world";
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
    EXPECT_TRUE(reading.problems.empty()) << reading.problems.front();
    ASSERT_EQ(reading.text_nodes.size(), 1U);
    ASSERT_FALSE(reading.text_nodes[0].empty());
    EXPECT_NEAR(reading.text_nodes[0][0].x, 10.0, 1.0 / 64);
    EXPECT_EQ(reading.text_nodes[0][0].char_index, 0U);
  }
  // Without textLength every character starts where the font's advances put it.
  const GlyphRow& plain = readings[0].text_nodes[0];
  ASSERT_EQ(plain.size(), text.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].char_index, i);
    EXPECT_EQ(plain[i].text, text.substr(i, 1));
    EXPECT_NEAR(plain[i].x, 10.0 + advance_per_em(text.substr(0, i)) * 10.0, (i + 1) / 64.0)
        << "character " << i;
  }
  // With textLength the last character ends at x + textLength.
  const GlyphRow& stretched = readings[1].text_nodes[0];
  ASSERT_EQ(stretched.size(), text.size());
  EXPECT_NEAR(stretched.back().x + advance_per_em("d") * 10.0, 10.0 + 150.0, 0.05);
  EXPECT_GT(150.0, natural);
  // A single character has no gap to spread textLength over.
  ASSERT_EQ(readings[2].text_nodes[0].size(), 1U);
  EXPECT_EQ(readings[2].text_nodes[0][0].text, "W");
}

// What the browser does differently from the built-in reader, as the README states it.
TEST(ChromiumReader, DiffersFromTheBuiltInReaderAsDocumented) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  const std::string spread = "textLength=\"60\" lengthAdjust=\"spacing\"";
  const auto readings =
      read_all(*reader, {text_document("MEMS accelerometer", ""),
                         text_document("e\xCC\x81xyz", spread),  // e + U+0301: one cluster
                         text_document("exyz", spread),
                         text_document("a\xE2\x8C\x80"
                                       "b",
                                       "")});
  ASSERT_EQ(readings.size(), 4U);
  for (const DocumentReading& reading : readings) {
    ASSERT_EQ(reading.text_nodes.size(), 1U);
  }
  // Positions are whole multiples of 1/64 px.
  for (const GlyphEntry& glyph : readings[0].text_nodes[0]) {
    const double units = (glyph.x - 10.0) * 64.0;
    EXPECT_EQ(units, std::round(units)) << glyph.text;
  }
  // textLength spreads over the gaps between clusters, not between characters: the combining
  // mark adds no gap, so x, y and z sit where they sit without it.
  const GlyphRow& with_mark = readings[1].text_nodes[0];
  const GlyphRow& without = readings[2].text_nodes[0];
  ASSERT_EQ(with_mark.size(), 5U);
  ASSERT_EQ(without.size(), 4U);
  EXPECT_EQ(with_mark[1].x, with_mark[0].x);
  for (std::size_t i = 1; i < without.size(); ++i) {
    EXPECT_NEAR(with_mark[i + 1].x, without[i].x, 1.0 / 64) << without[i].text;
  }
  // U+2300, which the embedded font lacks, is not drawn with its missing-glyph box: another
  // font supplies it, with another advance.
  const GlyphRow& missing = readings[3].text_nodes[0];
  ASSERT_EQ(missing.size(), 3U);
  const double box = advance_per_em("\xE2\x8C\x80") * 10.0;
  EXPECT_GT(std::abs((missing[2].x - missing[1].x) - box), 0.1);
}

TEST(ChromiumReader, CountsCharactersInUnicodeScalarValues) {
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

TEST(ChromiumReader, FlagsADocumentWhoseFontCannotLoad) {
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
  EXPECT_EQ(readings[0].problems[0].rfind("font not used", 0), 0U) << readings[0].problems[0];
  EXPECT_TRUE(readings[1].font_used);
  EXPECT_TRUE(readings[1].problems.empty());
}

TEST(ChromiumReader, ARefusedDocumentIsItsOwnProblem) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  const std::vector<std::string> documents = {
      text_document("before", ""),
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>unclosed</svg>",
      "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>",
      std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"><text>\xC3</text></svg>"),
      text_document("after", ""),
  };
  const auto readings = read_all(*reader, documents);
  ASSERT_EQ(readings.size(), documents.size());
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
    EXPECT_NEAR(readings[good].text_nodes[0][0].x, 10.0, 1.0 / 64);
  }
}

// Many documents to a page must read exactly as each document opened on its own.
TEST(ChromiumReader, BatchedReadingEqualsOnePagePerDocument) {
  REQUIRE_BROWSER();
  std::vector<std::string> documents;
  for (const char* text : {"MEMS accelerometer, 3-axis, \xC2\xB1"
                           "16 g",
                           "Connector J2 (4-pin)", "fi ffl AV Wa", "  two  spaces  "}) {
    documents.push_back(text_document(text, ""));
    documents.push_back(text_document(text, "textLength=\"180\" lengthAdjust=\"spacing\""));
    documents.push_back(
        text_document(text, "textLength=\"120\" lengthAdjust=\"spacingAndGlyphs\""));
  }
  ChromiumOptions batched;
  batched.documents_per_page = 5;
  ChromiumOptions alone;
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
      EXPECT_EQ(a[i].x, b[i].x) << d << ":" << i;
      EXPECT_EQ(a[i].text, b[i].text) << d << ":" << i;
    }
  }
}

// A document that asks for something over the network gets nothing: the request never leaves.
TEST(ChromiumReader, LetsNoRequestOut) {
  REQUIRE_BROWSER();
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  for (const bool alone : {false, true}) {
    ChromiumOptions options;
    options.one_page_per_document = alone;
    auto reader = start(options);
    ASSERT_NE(reader, nullptr);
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
    EXPECT_TRUE(readings[0].font_used);
    ASSERT_EQ(readings[0].text_nodes.size(), 1U);
  }
  const int accepted = ::accept(listener, nullptr, nullptr);
  EXPECT_LT(accepted, 0) << "the browser connected to " << url;
  if (accepted >= 0) {
    ::close(accepted);
  }
  ::close(listener);
}

TEST(ChromiumReader, LeavesNothingBehindWhenItGoesAway) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  const pid_t browser = reader->browser_process();
  const std::filesystem::path profile = reader->profile_directory();
  EXPECT_TRUE(std::filesystem::is_directory(profile));
  ASSERT_EQ(read_all(*reader, {text_document("x", "")}).size(), 1U);
  EXPECT_FALSE(live_processes(browser, profile).empty());
  reader.reset();
  EXPECT_FALSE(std::filesystem::exists(profile));
  const auto left = live_processes(browser, profile);
  EXPECT_TRUE(left.empty()) << left.front();
}

// The browser killed in the middle of a read: the read fails with the documents and the reason,
// and the reader stops everything it started.
TEST(ChromiumReader, SurvivesTheBrowserKilledDuringARead) {
  REQUIRE_BROWSER();
  auto reader = start();
  ASSERT_NE(reader, nullptr);
  const pid_t browser = reader->browser_process();
  const std::filesystem::path profile = reader->profile_directory();
  // Stopped first, so that the read is certainly waiting for it when the kill comes.
  ASSERT_EQ(::kill(browser, SIGSTOP), 0);
  ReadResult result;
  std::thread reading(
      [&] { result = reader->read(std::vector<std::string>(3, text_document("x", ""))); });
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(::kill(browser, SIGKILL), 0);
  reading.join();
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(result));
  const std::string& message = std::get<ReaderFailure>(result).message;
  EXPECT_NE(message.find("documents 0 to 2"), std::string::npos) << message;
  EXPECT_NE(message.find("killed by signal 9"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(profile));
  const auto left = live_processes(browser, profile);
  EXPECT_TRUE(left.empty()) << left.front();
  // It stays failed.
  const ReadResult again = reader->read(std::vector<std::string>(1, text_document("x", "")));
  ASSERT_TRUE(std::holds_alternative<ReaderFailure>(again));
  EXPECT_EQ(std::get<ReaderFailure>(again).message, message);
}

TEST(ChromiumReader, StopsABrowserThatHangs) {
  REQUIRE_BROWSER();
  ChromiumOptions options;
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
  const auto left = live_processes(browser, profile);
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
}  // namespace text_export_spike
