#pragma once

// Every reader the tool knows, by name, in one list: what the audit offers, what the command line
// accepts and lists, and what the readers' behaviour test measures each of. A reader lives in a
// folder of its own under src/readers; adding one is that folder plus one entry in
// reader_list.cpp:
//
//   ReaderEntry{
//       "name",                        // as --reader takes it and the reader names itself
//       "debian-package",              // installs the program; "" for one that runs none
//       {{"/usr/lib/x/x"}, {"x"}},     // where its program is looked for: fixed paths, then
//                                      // names on PATH; {} for one that runs none
//       X_DIFFERENCES,                 // what it does differently, from its own header
//       {unit, spread, ligature, kerns_after_space, missing, honours_x_list,
//        every_character_placed, exactness, kerns_in_word, mark_at_base},  // the behaviour
//                                      // test's expectation
//       true,                          // one per run (a costly program) or one per worker
//       [](const ReaderSettings& settings) -> MadeReader { ... },
//       true,                          // whether it draws the embedded font
//       MeasureBy::Dom,                // how it is measured by default
//       "its DOM",                     // what its own reading is
//       {reading, drawing},            // memory a page is given (one per run), if not 1 GiB
//   }
//
// The differences are the text shown beside the reader's results; the behaviour is the same
// knowledge as values, which the behaviour test holds the reader to on every CI run.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <text_export_spike/browser_memory.hpp>
#include <text_export_spike/reader.hpp>
#include <text_export_spike/readers/program_search.hpp>

namespace text_export_spike {

using MadeReader = std::variant<std::unique_ptr<Reader>, ReaderFailure>;

/// What textLength with lengthAdjust="spacing" spreads the difference over; `ignored`: the text
/// stays at its own advances.
enum class Spread { clusters, characters, ignored };
/// Where the characters of a ligature ("ffi" in "office") are placed; `none`: no ligature is
/// formed, each character at its own glyph's advance.
enum class Ligature { one_entry, shared_out, at_start, none };
/// How a character the embedded font lacks (U+2300) is drawn.
enum class MissingGlyph { box, other_font };

/// What a reader does with the tool's documents (the embedded font at size 10, x = 10), as its
/// behaviour test measures it.
struct Behaviour {
  /// The grid every glyph lands on, in px; 0: not quantized.
  double position_unit = 0.0;
  Spread spread = Spread::clusters;
  Ligature ligature = Ligature::one_entry;
  /// Whether a space and the next word are kerned (" T").
  bool kerns_after_space = true;
  MissingGlyph missing = MissingGlyph::box;
  /// Whether each character of an x list is placed where the list says, rather than the text at
  /// its own advances from the first x.
  bool honours_x_list = true;
  /// Whether every character has a position of its own (a combining mark at its base's), as a
  /// browser's DOM gives them, rather than one per cluster.
  bool every_character_placed = false;
  /// How far a position may be from where the reader drew it (a PDF's rounding); 0: exact.
  double exactness = 0.0;
  /// Whether the positions it reports hold the kerning inside a word ("AV"); WebKit's DOM does
  /// not, although WebKit draws it.
  bool kerns_in_word = true;
  /// Whether a combining mark is reported where its base starts under textLength, rather than
  /// after it (with every_character_placed).
  bool mark_at_base = true;
};

/// How a reader's positions are taken: by its own reading (a browser's DOM, the glyph origins of
/// the PDF it writes, the built-in layout), by where its own pixels put each glyph (a reader that
/// draws: text_export_spike/drawing_reader.hpp), or by both, the pixels giving the figures and
/// the reading shown beside them.
enum class MeasureBy { Dom, Ink, Both };

using readers::find_program;
using readers::ProgramSearch;

/// What a reader is made with.
struct ReaderSettings {
  /// The program it runs (found or given); empty for a reader that runs none.
  std::filesystem::path program;
  /// Pages a browser lays out at once, each in a browser of its own; 0 counts as 1.
  std::size_t pages = 1;
};

struct ReaderEntry {
  std::string_view name;
  std::string_view package;
  ProgramSearch search;
  std::span<const std::string_view> differences;
  Behaviour behaviour;
  /// True for a reader that is costly to start and fast on many documents at once (a browser):
  /// the audit makes one per run and gives it many documents per read.
  bool one_per_run = false;
  /// Makes the reader; a reader that runs a program is given the one to run.
  MadeReader (*make)(const ReaderSettings& settings) = nullptr;
  /// False for a reader that draws the fonts as installed whatever the document embeds (what a
  /// user without the font sees): its text is not laid out in the embedded font, so the
  /// behaviour test, which measures the embedded font's layout, leaves it out.
  bool draws_embedded_font = true;
  /// How it is measured unless the run asks otherwise: by its DOM where the DOM tells where it
  /// draws, by its pixels where it does not.
  MeasureBy measure = MeasureBy::Dom;
  /// What its own reading is, as the outputs name it ("its DOM").
  std::string_view reading;
  /// For a reader made once per run: what each of its pages is given of the machine's memory,
  /// which bounds how many pages a run starts.
  PageMemory memory = {};

  [[nodiscard]] bool runs_program() const { return !search.empty(); }
};

/// Every reader, the built-in one first.
[[nodiscard]] std::span<const ReaderEntry> reader_list();

/// The entry named `name`, or nothing.
[[nodiscard]] const ReaderEntry* reader_named(std::string_view name);

/// "builtin, chromium, firefox": every name, in the list's order.
[[nodiscard]] std::string reader_names();

/// The program `entry` runs: `given` when set, else the first its search finds; nothing when
/// none is found or the reader runs none.
[[nodiscard]] std::optional<std::filesystem::path> program_for(
    const ReaderEntry& entry, const std::optional<std::filesystem::path>& given,
    std::string_view path_variable);

/// Why `entry` cannot be made when its search found nothing: where it looked and the Debian
/// package to install.
[[nodiscard]] std::string not_found_message(const ReaderEntry& entry);

}  // namespace text_export_spike
