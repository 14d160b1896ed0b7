// A user's renderer by command: how the command is split, what its pictures are measured as, and
// every way it can fail, with a renderer of the tests' own (test_renderer.cpp) and small shell
// commands.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <variant>
#include <vector>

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
      std::size_t inked = 0;
      for (const GlyphEntry& entry : expected) {
        inked += entry.text == " " ? 0 : 1;
      }
      ASSERT_EQ(got.size(), inked) << documents[d].text();
      for (const GlyphEntry& glyph : got) {
        const auto same = std::find_if(expected.begin(), expected.end(), [&](const GlyphEntry& e) {
          return e.char_index == glyph.char_index;
        });
        ASSERT_NE(same, expected.end()) << glyph.char_index;
        EXPECT_EQ(glyph.text, same->text);
        EXPECT_NEAR(glyph.x, same->x + shift, 0.01) << glyph.text << " shifted by " << shift;
      }
    }
  }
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
      {{TEST_RENDERER, "--pdf", "{in}", "{out}"},
       "the command wrote a PDF; only PNG pictures are measured"},
      {{"cp", "{in}", "{out}"}, "the command wrote a file that is not a PNG picture"},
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
