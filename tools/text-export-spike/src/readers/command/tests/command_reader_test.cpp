// A user's renderer by command: how the command is split, what its pictures and PDFs are measured
// as, and every way it can fail, with a renderer of the tests' own (test_renderer.cpp) and small
// shell commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <pdf_glyph_origins/pdf_glyph_origins.hpp>
#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/command_reader.hpp>
#include <text_export_spike/svg_export.hpp>

namespace text_export_spike {
namespace {

using Words = std::vector<std::string>;

TEST(SplitCommand, SplitsWordsWithoutAShell) {
  struct Case {
    std::string command;
    std::variant<Words, std::string> expected;
  };
  const std::vector<Case> cases{
      {"render {in} {out}", Words{"render", "{in}", "{out}"}},
      {"  render\t-z 8  {in}   -o {out} ", Words{"render", "-z", "8", "{in}", "-o", "{out}"}},
      // Quotes keep spaces; single quotes keep every character.
      {"'my renderer' \"a b\" '\\\"' {in} {out}",
       Words{"my renderer", "a b", "\\\"", "{in}", "{out}"}},
      // Inside double quotes a backslash keeps '"' and '\', and stands for itself otherwise.
      {"r \"x\\\"y\\\\z\\n\" {in} {out}", Words{"r", "x\"y\\z\\n", "{in}", "{out}"}},
      // Outside quotes a backslash keeps the next character; quoted parts join their word.
      {"r a\\ b --out='{out}' {in}", Words{"r", "a b", "--out={out}", "{in}"}},
      {"r '' {in} {out}", Words{"r", "", "{in}", "{out}"}},
      // Nothing a shell would do: no variables, no globbing, no pipes.
      {"r $HOME * | x; {in} {out}", Words{"r", "$HOME", "*", "|", "x;", "{in}", "{out}"}},
      {"r 'open {in} {out}", std::string("the command has an unclosed single quote")},
      {"r \"open {in} {out}", std::string("the command has an unclosed double quote")},
      {"r {in} {out}\\", std::string("the command ends in a backslash")},
      {" \t", std::string("the command is empty")},
      {"r {out}", std::string("the command names no {in} (the file it is to read)")},
      {"r {in} out.png", std::string("the command names no {out} (the file it is to write)")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_command(c.command), c.expected) << c.command;
  }
}

// A document as the tool writes one: font size 10, the element at x = 10, y = 20.
std::string document(std::string_view text) {
  return svg("<text x=\"10\" y=\"20\" font-size=\"10\" xml:space=\"preserve\">" +
                 std::string(text) + "</text>",
             200, 40);
}

// How many clusters of `row` have ink: all but the spaces.
std::size_t inked_clusters(const GlyphRow& row) {
  return static_cast<std::size_t>(std::count_if(
      row.begin(), row.end(), [](const GlyphEntry& entry) { return entry.text != " "; }));
}

const GlyphEntry* entry_of(const GlyphRow& row, std::size_t char_index) {
  const auto found = std::find_if(row.begin(), row.end(), [&](const GlyphEntry& entry) {
    return entry.char_index == char_index;
  });
  return found == row.end() ? nullptr : &*found;
}

CommandReaderOptions options(std::string name, const Words& words) {
  return CommandReaderOptions{std::move(name), words, "/usr/bin:/bin",
                              std::chrono::milliseconds(20'000)};
}

std::unique_ptr<Reader> made(const CommandReaderOptions& options) {
  auto reader = make_command_reader(options);
  if (auto* failure = std::get_if<ReaderFailure>(&reader)) {
    ADD_FAILURE() << failure->message;
    return nullptr;
  }
  return std::get<std::unique_ptr<Reader>>(std::move(reader));
}

// The renderer's glyphs are found where it drew them: where the built-in reader puts them, or
// that far off when it draws them shifted.
TEST(CommandReader, MeasuresTheGlyphsWhereTheRendererDrewThem) {
  const std::vector<Document> documents{document("MEMS accelerometer"), document("AV To")};
  const auto builtin = std::get<std::vector<DocumentReading>>(BuiltinReader().read(documents));
  for (const double shift : {0.0, 0.25}) {
    auto reader = made(options("mine", {TEST_RENDERER, "{in}", "{out}", std::to_string(shift)}));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->identity().name, "mine");
    EXPECT_EQ(reader->identity().program, TEST_RENDERER);
    const ReadResult read = reader->read(documents);
    ASSERT_TRUE(std::holds_alternative<std::vector<DocumentReading>>(read))
        << std::get<ReaderFailure>(read).message;
    const auto& readings = std::get<std::vector<DocumentReading>>(read);
    ASSERT_EQ(readings.size(), documents.size());
    for (std::size_t d = 0; d < documents.size(); ++d) {
      ASSERT_EQ(readings[d].problems, std::vector<std::string>{});
      ASSERT_EQ(readings[d].text_nodes.size(), 1U);
      EXPECT_TRUE(readings[d].font_used);
      const GlyphRow& expected = builtin[d].text_nodes.front();
      const GlyphRow& got = readings[d].text_nodes.front();
      // Every cluster with ink: the spaces have none.
      ASSERT_EQ(got.size(), inked_clusters(expected)) << documents[d].text();
      for (const GlyphEntry& glyph : got) {
        const GlyphEntry* same = entry_of(expected, glyph.char_index);
        ASSERT_NE(same, nullptr) << glyph.char_index;
        EXPECT_EQ(glyph.text, same->text);
        EXPECT_NEAR(glyph.x, same->x + shift, 0.01) << glyph.text << " shifted by " << shift;
      }
    }
  }
}

// A PDF is read by its glyphs' origins, whatever {out} is called: each glyph where the PDF puts
// it, in the document's units (the page, 3/4 of a point a unit, shows the whole viewport), as
// far off as the renderer drew it.
TEST(CommandReader, ReadsTheGlyphOriginsOfAPdf) {
  const std::filesystem::path kept = std::filesystem::temp_directory_path() /
                                     ("command-reader-test-" + std::to_string(::getpid()) + ".pdf");
  const std::vector<Document> documents{document("MEMS accelerometer"), document("AV To")};
  const auto builtin = std::get<std::vector<DocumentReading>>(BuiltinReader().read(documents));
  std::vector<GlyphRow> unshifted(documents.size());
  for (const double shift : {0.0, 0.25}) {
    // The renderer's PDF, kept where the test can read it after the reader has removed its own.
    auto reader = made(
        options("mine", {"/bin/sh", "-c", "\"$0\" --pdf \"$1\" \"$2\" \"$3\" && cp \"$2\" \"$4\"",
                         TEST_RENDERER, "{in}", "{out}", std::to_string(shift), kept.string()}));
    ASSERT_NE(reader, nullptr);
    for (std::size_t d = 0; d < documents.size(); ++d) {
      const ReadResult read = reader->read({&documents[d], 1});
      ASSERT_TRUE(std::holds_alternative<std::vector<DocumentReading>>(read))
          << std::get<ReaderFailure>(read).message;
      const DocumentReading& reading = std::get<std::vector<DocumentReading>>(read).front();
      ASSERT_EQ(reading.problems, std::vector<std::string>{});
      EXPECT_EQ(reading.unmatched, std::vector<std::string>{});
      EXPECT_TRUE(reading.font_used);
      ASSERT_EQ(reading.other_face.size(), 1U);
      EXPECT_EQ(reading.other_face[0], std::vector<std::size_t>{});
      ASSERT_EQ(reading.text_nodes.size(), 1U);
      std::ifstream file(kept, std::ios::binary);
      const std::string pdf((std::istreambuf_iterator<char>(file)), {});
      const auto pages = pdf_glyph_origins::read_glyph_origins(pdf, pdf_glyph_origins::Options());
      ASSERT_TRUE(std::holds_alternative<std::vector<pdf_glyph_origins::Page>>(pages));
      const auto& page = std::get<std::vector<pdf_glyph_origins::Page>>(pages).front();
      EXPECT_EQ(page.width, 150.0);
      const GlyphRow& got = reading.text_nodes.front();
      const GlyphRow& expected = builtin[d].text_nodes.front();
      // A PDF has no glyph for a space either.
      ASSERT_EQ(got.size(), inked_clusters(expected)) << documents[d].text();
      ASSERT_EQ(page.glyphs.size(), got.size());
      for (std::size_t g = 0; g < got.size(); ++g) {
        const GlyphEntry* same = entry_of(expected, got[g].char_index);
        ASSERT_NE(same, nullptr) << got[g].char_index;
        EXPECT_EQ(got[g].text, same->text);
        EXPECT_EQ(page.glyphs[g].text, same->text);
        EXPECT_NEAR(got[g].x, page.glyphs[g].x * 4.0 / 3.0, 1e-4) << got[g].text;
        // Where the renderer drew it, less the PDF writer's rounding (cairo's advances in
        // thousandths of an em, whose error grows along a word).
        EXPECT_NEAR(got[g].x, same->x + shift, 0.1) << got[g].text << " shifted by " << shift;
        if (shift == 0.0) {
          unshifted[d].push_back(got[g]);
        } else {
          ASSERT_LT(g, unshifted[d].size());
          EXPECT_NEAR(got[g].x - unshifted[d][g].x, shift, 1e-3) << got[g].text;
        }
      }
    }
  }
  std::filesystem::remove(kept);
}

// A PDF drawn in another face than the embedded font's says nothing about the export: the text
// is "font not used", as with the other renderers to PDF, never drift.
TEST(CommandReader, APdfInAnotherFaceIsNotTheEmbeddedFont) {
  auto reader = made(options("mine", {TEST_RENDERER, "--pdf-other-face", "{in}", "{out}"}));
  ASSERT_NE(reader, nullptr);
  const std::vector<Document> documents{document("MEMS accelerometer")};
  const ReadResult read = reader->read(documents);
  ASSERT_TRUE(std::holds_alternative<std::vector<DocumentReading>>(read))
      << std::get<ReaderFailure>(read).message;
  const auto& readings = std::get<std::vector<DocumentReading>>(read);
  ASSERT_EQ(readings.size(), 1U);
  EXPECT_EQ(readings[0].problems, std::vector<std::string>{});
  EXPECT_FALSE(readings[0].font_used);
  ASSERT_EQ(readings[0].other_face.size(), 1U);
  ASSERT_EQ(readings[0].text_nodes.size(), 1U);
  // Each cluster it placed is marked as drawn in another face.
  EXPECT_EQ(readings[0].other_face[0].size(), readings[0].text_nodes[0].size());
}

// Processes still alive (not zombies) whose command line holds `marker`.
std::size_t live_with(std::string_view marker) {
  std::size_t found = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream command_file(entry.path() / "cmdline");
    const std::string command((std::istreambuf_iterator<char>(command_file)), {});
    std::ifstream stat_file(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(stat_file)), {});
    const std::size_t close = stat.rfind(')');
    const bool zombie =
        close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z';
    found += command.find(marker) != std::string::npos && !zombie ? 1 : 0;
  }
  return found;
}

// Every way the command fails ends the reader with a message that says how, names the document,
// and leaves nothing behind.
TEST(CommandReader, AFailingCommandEndsTheReaderWithItsReason) {
  struct Case {
    Words words;
    std::string reason;
  };
  const std::vector<Case> cases{
      {{"/bin/sh", "-c", "echo it broke >&2; exit 3", "{in}", "{out}"},
       "the command exited with status 3 (it said: it broke)"},
      {{"/bin/sh", "-c", "kill -9 $$", "{in}", "{out}"}, "the command was killed by signal 9"},
      {{TEST_RENDERER, "--pdf-header", "{in}", "{out}"},
       "the command's PDF cannot be read: not a readable PDF (9 bytes)"},
      {{TEST_RENDERER, "--pdf-two-pages", "{in}", "{out}"},
       "the command wrote a PDF of 2 pages; a document is drawn on one"},
      {{"cp", "{in}", "{out}"}, "the command wrote a file that is neither a PNG picture nor a PDF"},
      {{"true", "{in}", "{out}"}, "the command wrote no picture to {out}"},
      {{"/bin/sh", "-c", "sleep 31.4159 & sleep 31.4159", "{in}", "{out}"},
       "the command did not finish within 500 ms"},
  };
  for (const Case& c : cases) {
    CommandReaderOptions settings = options("mine", c.words);
    settings.time_limit = std::chrono::milliseconds(500);
    auto reader = made(settings);
    ASSERT_NE(reader, nullptr);
    const std::vector<Document> documents{document("abc"), document("def")};
    const ReadResult read = reader->read(documents);
    ASSERT_TRUE(std::holds_alternative<ReaderFailure>(read)) << c.reason;
    const ReaderFailure& failure = std::get<ReaderFailure>(read);
    EXPECT_EQ(failure.message, "mine failed on document 0: " + c.reason);
    ASSERT_TRUE(failure.documents.has_value());
    EXPECT_EQ(failure.documents->indices, std::vector<std::size_t>{0});
    // A failed reader stays failed.
    EXPECT_TRUE(std::holds_alternative<ReaderFailure>(reader->read(documents)));
  }
  // The hung command's processes, its own child among them, are gone.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (live_with("31.4159") > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(live_with("31.4159"), 0U);
}

TEST(CommandReader, AProgramThatIsNotFoundFailsAtOnce) {
  for (const Words& words : {Words{"no-such-renderer-here", "{in}", "{out}"},
                             Words{"/nowhere/render", "{in}", "{out}"}}) {
    const auto reader = make_command_reader(options("mine", words));
    ASSERT_TRUE(std::holds_alternative<ReaderFailure>(reader));
    EXPECT_EQ(
        std::get<ReaderFailure>(reader).message,
        "mine cannot start: no program " + words.front() + " to run (a path, or a name on PATH)");
  }
}

// A PDF whose page is not the document's viewport (an A4 page holding the drawing in a corner)
// would put every glyph at a wrong scale: that document's problem, not positions.
TEST(CommandReader, APdfPageNotInTheDocumentsProportionsIsItsProblem) {
  auto reader = made(options("mine", {TEST_RENDERER, "--pdf-a4", "{in}", "{out}"}));
  ASSERT_NE(reader, nullptr);
  const std::vector<Document> documents{document("MEMS accelerometer")};
  const ReadResult read = reader->read(documents);
  ASSERT_TRUE(std::holds_alternative<std::vector<DocumentReading>>(read))
      << std::get<ReaderFailure>(read).message;
  const auto& readings = std::get<std::vector<DocumentReading>>(read);
  ASSERT_EQ(readings.size(), 1U);
  EXPECT_EQ(readings[0].problems,
            std::vector<std::string>{
                "the PDF's page is 595 x 842 pt, not in the document's proportions"});
  EXPECT_TRUE(readings[0].text_nodes.empty());
}

// A document the built-in reader refuses, or one whose text is rotated, is that document's
// problem; the command is not run for it.
TEST(CommandReader, ADocumentItCannotMeasureIsThatDocumentsProblem) {
  auto reader = made(options("mine", {TEST_RENDERER, "{in}", "{out}"}));
  ASSERT_NE(reader, nullptr);
  const std::vector<Document> documents{
      "<svg", svg("<g transform=\"rotate(10)\"><text x=\"10\" y=\"20\">a</text></g>", 200, 40),
      document("ok")};
  const ReadResult read = reader->read(documents);
  ASSERT_TRUE(std::holds_alternative<std::vector<DocumentReading>>(read))
      << std::get<ReaderFailure>(read).message;
  const auto& readings = std::get<std::vector<DocumentReading>>(read);
  ASSERT_EQ(readings.size(), 3U);
  EXPECT_FALSE(readings[0].problems.empty());
  ASSERT_EQ(readings[1].problems.size(), 1U);
  EXPECT_NE(readings[1].problems[0].find("the text is rotated"), std::string::npos);
  EXPECT_TRUE(readings[2].problems.empty());
  ASSERT_EQ(readings[2].text_nodes.size(), 1U);
  EXPECT_EQ(readings[2].text_nodes[0].size(), 2U);
}

}  // namespace
}  // namespace text_export_spike
