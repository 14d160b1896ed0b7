#include "search.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <utility>

#include <svg_reader/svg_reader.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/svg_export.hpp>
#include <text_export_spike/svg_measure.hpp>

namespace debug_row {
namespace {

constexpr std::string_view LABEL_FILTER = "acceler";
constexpr bool NO_HINTING = true;
constexpr float SCALE = 1.0F;
constexpr float PIXELS_PER_POINT = 8.0F;
constexpr bool NO_TEXT_LENGTH = false;
constexpr float ELEMENT_Y = 20.0F;
constexpr float DOCUMENT_WIDTH = 400.0F;
constexpr float DOCUMENT_HEIGHT = 40.0F;
constexpr int FAILURE_STATUS = 101;

// Round-trips one row and folds its deviations into `worst`.
std::optional<Failure> measure_row(WorstRow& worst, const text_export_spike::Row& row,
                                   float font_size, const svg_reader::Options& options) {
  const std::string element =
      text_export_spike::text_element(row, NO_TEXT_LENGTH, ELEMENT_X, ELEMENT_Y, font_size);
  // The document is the largest value of the loop (the whole font in base64): it lives only
  // until the reader has parsed it.
  auto parsed =
      svg_reader::parse(text_export_spike::svg(element, DOCUMENT_WIDTH, DOCUMENT_HEIGHT), options);
  if (const auto* error = std::get_if<svg_reader::Error>(&parsed)) {
    return Failure{"the SVG reader rejected the document of a row:\n" +
                   svg_reader::describe(*error)};
  }
  const std::vector<text_export_spike::GlyphRow> glyph_rows =
      text_export_spike::svg_rows(std::get<svg_reader::Tree>(parsed));
  // A row that draws nothing (no glyphs, or spaces only, which the export trims away) may give
  // no text node at all; there is nothing to compare then, so the row is skipped.
  if (glyph_rows.empty()) {
    return std::nullopt;
  }
  if (auto message = consider_row(worst, row, glyph_rows.front(), element)) {
    return Failure{std::move(*message)};
  }
  return std::nullopt;
}

// Writes all of `text` to standard output, or gives the system's error.
std::optional<std::string> write_stdout(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int error = errno;
      return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

int fail(std::string_view message) {
  std::string line(message);
  line += '\n';
  // Nothing more can be done if standard error is gone too.
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  return FAILURE_STATUS;
}

}  // namespace

std::variant<WorstRow, Failure> search(std::string_view draw_list_path) {
  text_export_spike::Layouter layouter(NO_HINTING);
  const svg_reader::Options options = text_export_spike::svg_options();
  WorstRow worst;
  auto harvest = text_export_spike::labels_from(draw_list_path);
  if (auto* error = std::get_if<text_export_spike::HarvestError>(&harvest)) {
    return Failure{std::move(error->message)};
  }
  for (const text_export_spike::Label& label :
       std::get<std::vector<text_export_spike::Label>>(harvest)) {
    if (label.text.find(LABEL_FILTER) == std::string::npos) {
      continue;
    }
    for (const text_export_spike::Row& row : layouter.lay(label, SCALE, PIXELS_PER_POINT)) {
      if (auto failure = measure_row(worst, row, label.size, options)) {
        return std::move(*failure);
      }
    }
  }
  return worst;
}

int run(std::string_view draw_list_path) {
  // A closed pipe must become a write error with a message, not a silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  auto result = search(draw_list_path);
  if (const auto* failure = std::get_if<Failure>(&result)) {
    return fail(failure->message);
  }
  if (auto error = write_stdout(result_line(std::get<WorstRow>(result)))) {
    return fail("failed printing to stdout: " + *error);
  }
  return 0;
}

}  // namespace debug_row
