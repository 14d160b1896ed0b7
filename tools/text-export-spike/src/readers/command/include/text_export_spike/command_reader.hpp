#pragma once

// A user's own renderer as a reader: a command that draws an SVG document into a PNG, whose
// pixels the ink measurement (ink_measure.hpp) reads the glyph origins from, or into a PDF, whose
// glyphs' origins are read as the other renderers to PDF are (pdf_readings.hpp), so that a team
// can audit the viewer its customers use.
//
// The command is split into words without a shell (split_command says how quoting works); its
// words "{in}" and "{out}" (also inside a word) name a document the reader wrote and the PNG or
// PDF the command is to write (which of the two, its bytes tell), both in a temporary folder the
// reader owns and removes. The command runs once per document, without a shell, with nothing on its
// standard input and output, its standard error kept for the message should it fail, and at most
// `time_limit` per document; it never outlives the read (its whole process group is killed and
// reaped).
//
// A PNG: where the glyphs should be comes from the built-in reader's layout of the same document
// (the embedded font), where they are from the picture, which is taken to show the document's
// whole viewport, so its width over the document's gives the device pixels per user unit. A
// cluster counts where its ink is the embedded font's glyph; spaces and clusters drawn in another
// font have no entry. A document most of whose inked clusters are drawn in another font is read
// as not in the embedded font.
//
// A PDF: its one page is taken to show the document's whole viewport (its width over the
// document's gives the points per user unit, its height must agree to a point), and each glyph's
// origin and face are the PDF's; a cluster drawn in another face is marked so, and a document
// with no glyph in the embedded font is read as not in it.
//
// A failure ends the reader (see the Reader contract): the command does not start, exits other
// than with status 0, runs out of time, writes no file, one that is neither a PNG nor a PDF, one
// that cannot be read, or a PDF of other than one page. A document the built-in reader refuses,
// or whose picture or page is not in its proportions, is that document's problem.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <text_export_spike/reader.hpp>

namespace text_export_spike {

/// The words of `command`: separated by spaces and tabs; inside single quotes every character
/// stands for itself; inside double quotes a backslash keeps the next '"' or '\' and stands for
/// itself before anything else; elsewhere a backslash keeps the next character. Fails, with the
/// reason, for an unclosed quote, a trailing backslash, no words at all, or no "{in}" or no
/// "{out}" among them.
[[nodiscard]] std::variant<std::vector<std::string>, std::string> split_command(
    std::string_view command);

struct CommandReaderOptions {
  /// As the reader names itself in the outputs.
  std::string name;
  /// The command's words, as split_command gives them; the first is the program, which is
  /// looked for in the absolute folders of `path_variable` when it holds no '/'.
  std::vector<std::string> words;
  std::string path_variable;
  /// For one document, from the command's start until it has ended.
  std::chrono::milliseconds time_limit{60'000};
};

/// The program the command runs: its first word, as found (see CommandReaderOptions); nothing
/// when it is not found or may not be run.
[[nodiscard]] std::optional<std::filesystem::path> command_program(
    const CommandReaderOptions& options);

/// Makes the reader; fails when the program is not found or the temporary folder cannot be
/// made.
[[nodiscard]] std::variant<std::unique_ptr<Reader>, ReaderFailure> make_command_reader(
    const CommandReaderOptions& options);

}  // namespace text_export_spike
