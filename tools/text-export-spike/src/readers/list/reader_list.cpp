/*
 * Holds the fixed table of readers and answers from it: lookup by name, the joined names, the
 * program an entry runs and the message when none is found. The path settled by program_for
 * reaches an entry's make inside ReaderSettings, and make gives back either a reader or a
 * ReaderFailure. The table is constant and lives as long as the process, so the spans and pointers
 * handed out stay valid. Its paths are built during start-up, so static initialisers in other
 * files must not call these functions.
 */
#include <text_export_spike/reader_list.hpp>

#include <algorithm>
#include <array>

#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/chromium_reader.hpp>
#include <text_export_spike/firefox_reader.hpp>
#include <text_export_spike/inkscape_reader.hpp>
#include <text_export_spike/librsvg_reader.hpp>
#include <text_export_spike/webkit_reader.hpp>

namespace text_export_spike {
namespace {

// A browser reader's factory gives its own type; the list holds every reader by the contract.
template <class Browser>
MadeReader as_reader(std::variant<std::unique_ptr<Browser>, ReaderFailure> made) {
  // get_if gives null when the variant holds a reader, so the std::get below cannot throw.
  if (auto* failure = std::get_if<ReaderFailure>(&made)) {
    return std::move(*failure);
  }
  // A variant of one pointer type does not convert to a variant of another, so the pointer is
  // taken out, moved to a base pointer and wrapped again.
  return std::unique_ptr<Reader>(std::move(std::get<std::unique_ptr<Browser>>(made)));
}

// The browser's own options with the settings' program and pages.
template <class Options>
Options browser_options(const ReaderSettings& settings) {
  // Options not set here keep their own defaults. The page count is passed on as it is, so a 0
  // reaches the factory as 0.
  Options options;
  options.executable = settings.program;
  options.pages = settings.pages;
  return options;
}

// The page count in the settings is not used here; the flag is all that separates the two inkscape
// entries' options.
InkscapeOptions inkscape_options(const ReaderSettings& settings, bool embedded_font_installed) {
  InkscapeOptions options;
  options.executable = settings.program;
  options.embedded_font_installed = embedded_font_installed;
  return options;
}

// Values are matched to ReaderEntry's and Behaviour's fields by position, so a field added in the
// middle shifts all that follow; those left off the end take their defaults. In webkit's behaviour
// the closing 0.0, false, false are exactness, kerns_in_word and mark_at_base. The array's size
// must change with the entries: one too many does not compile, one too few leaves a nameless entry
// with a null make.
const std::array<ReaderEntry, 8> READERS{{
    {"builtin",
     "",
     {},
     {},
     {0.0, Spread::clusters, Ligature::one_entry, true, MissingGlyph::box, true, false},
     false,
     [](const ReaderSettings& /*settings*/) -> MadeReader {
       // The return type is spelled out because the lambda must convert to the plain function
       // pointer make: deduced, it would be a pointer to BuiltinReader instead of MadeReader.
       return std::make_unique<BuiltinReader>();
     },
     true,
     MeasureBy::Dom,
     "its own layout"},
    // Debian's /usr/bin/chromium is a shell launcher that reads settings from /etc/chromium.d,
    // so the program behind it comes first.
    {"chromium",
     "chromium",
     {{"/usr/lib/chromium/chromium"}, {"chromium", "chromium-browser", "google-chrome"}},
     CHROMIUM_DIFFERENCES,
     {1.0 / 64, Spread::clusters, Ligature::shared_out, true, MissingGlyph::other_font, true, true},
     true,
     [](const ReaderSettings& settings) {
       return as_reader(make_chromium_reader(browser_options<ChromiumOptions>(settings)));
     },
     true,
     MeasureBy::Dom,
     "its DOM"},
    {"firefox",
     "firefox-esr",
     {{"/usr/bin/firefox-esr"}, {"firefox", "firefox-esr"}},
     FIREFOX_DIFFERENCES,
     {1.0 / 60, Spread::characters, Ligature::at_start, false, MissingGlyph::other_font, true,
      true},
     true,
     [](const ReaderSettings& settings) {
       return as_reader(make_firefox_reader(browser_options<FirefoxOptions>(settings)));
     },
     true,
     MeasureBy::Dom,
     "its DOM"},
    // Its DOM leaves kerning and the spacingAndGlyphs stretch out, which it draws: its figures
    // come from its pixels, its DOM beside them.
    {"webkit",
     "webkit2gtk-driver",
     {{"/usr/bin/WebKitWebDriver"}, {"WebKitWebDriver"}},
     WEBKIT_DIFFERENCES,
     {1.0 / 512, Spread::characters, Ligature::shared_out, false, MissingGlyph::other_font, true,
      true, 0.0, false, false},
     true,
     [](const ReaderSettings& settings) {
       return as_reader(make_webkit_reader(browser_options<WebKitOptions>(settings)));
     },
     true,
     MeasureBy::Both,
     "its DOM",
     // Seen at its peak with its X server: 1.1 GB reading its DOM, 3.6 GB drawing pictures at 8
     // device pixels a point, most of it the picture window's buffers, whose size is fixed.
     {2 * MEMORY_PER_BROWSER, 4 * MEMORY_PER_BROWSER}},
    // cairo's PDF writer rounds to thousandths of an em and drops adjustments below three.
    {"librsvg",
     "",
     {},
     LIBRSVG_DIFFERENCES,
     {0.0, Spread::ignored, Ligature::none, true, MissingGlyph::other_font, false, false, 0.035},
     true,
     [](const ReaderSettings& /*settings*/) { return make_librsvg_reader({true}); },
     true,
     MeasureBy::Dom,
     "its PDF's glyph origins"},
    {"librsvg-system",
     "",
     {},
     LIBRSVG_SYSTEM_DIFFERENCES,
     {0.0, Spread::ignored, Ligature::none, true, MissingGlyph::other_font, false, false, 0.035},
     true,
     [](const ReaderSettings& /*settings*/) { return make_librsvg_reader({false}); },
     false,
     MeasureBy::Dom,
     "its PDF's glyph origins"},
    {"inkscape",
     "inkscape",
     {{"/usr/bin/inkscape"}, {"inkscape"}},
     INKSCAPE_DIFFERENCES,
     {0.0, Spread::characters, Ligature::one_entry, true, MissingGlyph::other_font, true, false,
      0.035},
     true,
     [](const ReaderSettings& settings) {
       // No as_reader is needed, as this factory already returns MadeReader.
       return make_inkscape_reader(inkscape_options(settings, true));
     },
     true,
     MeasureBy::Dom,
     "its PDF's glyph origins"},
    {"inkscape-system",
     "inkscape",
     {{"/usr/bin/inkscape"}, {"inkscape"}},
     INKSCAPE_SYSTEM_DIFFERENCES,
     {0.0, Spread::characters, Ligature::one_entry, true, MissingGlyph::other_font, true, false,
      0.035},
     true,
     [](const ReaderSettings& settings) {
       // This false goes together with the false for draws_embedded_font below: without the font
       // installed, the entry must stay out of the behaviour test.
       return make_inkscape_reader(inkscape_options(settings, false));
     },
     false,
     MeasureBy::Dom,
     "its PDF's glyph origins"},
}};

}  // namespace

std::span<const ReaderEntry> reader_list() {
  return READERS;
}

// The match is exact, case included, so "Chromium" finds nothing. The pointer is to the table's
// own entry, not a copy.
const ReaderEntry* reader_named(std::string_view name) {
  const auto found = std::find_if(READERS.begin(), READERS.end(),
                                  [name](const ReaderEntry& entry) { return entry.name == name; });
  return found == READERS.end() ? nullptr : &*found;
}

std::string reader_names() {
  std::string names;
  for (const ReaderEntry& entry : READERS) {
    // An empty result stands for "no name yet", so the separator goes before each name but the
    // first.
    names += names.empty() ? "" : ", ";
    names += entry.name;
  }
  return names;
}

std::optional<std::filesystem::path> program_for(const ReaderEntry& entry,
                                                 const std::optional<std::filesystem::path>& given,
                                                 std::string_view path_variable) {
  // Checked before the given path, so a path given for a reader that runs no program is ignored.
  if (!entry.runs_program()) {
    return std::nullopt;
  }
  // A given path is returned without checking that it exists or may be run; the search is not used
  // as a fallback.
  if (given) {
    return given;
  }
  return find_program(entry.search, path_variable);
}

// Meant for an entry that runs a program: with no search and no package, the brackets and quotes
// would come out empty.
std::string not_found_message(const ReaderEntry& entry) {
  std::string places;
  for (const std::filesystem::path& fixed : entry.search.fixed) {
    places += places.empty() ? "no " : ", no ";
    places += fixed.string();
  }
  for (std::size_t i = 0; i < entry.search.on_path.size(); ++i) {
    // The names share one "no". For firefox, the first follows a fixed path and gets ", no ", and
    // the second, being last, gets " or "; a middle name, as chromium has, gets a comma. Testing
    // for the first name before the last keeps a single name from starting with " or ".
    places += i == 0 ? (places.empty() ? "no " : ", no ")
                     : (i + 1 == entry.search.on_path.size() ? " or " : ", ");
    places += entry.search.on_path[i];
  }
  if (!entry.search.on_path.empty()) {
    places += " on PATH";
  }
  return std::string(entry.name) + " is not installed (" + places +
         "): install the Debian package \"" + std::string(entry.package) + "\"";
}

}  // namespace text_export_spike
