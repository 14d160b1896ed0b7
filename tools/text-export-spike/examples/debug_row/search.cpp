/*
 * Finds the recorded label row whose SVG round trip strays furthest from its screen layout and
 * prints it as one line. run checks the arguments, calls search and turns its outcome into an exit
 * status. search harvests labels, lays out those that pass the filter and hands each measured row
 * to consider_row, which updates the running worst. The first failure at any step ends the search
 * and discards the worst found so far.
 */
#include "search.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/round_trip.hpp>

namespace debug_row {
namespace {

constexpr std::string_view LABEL_FILTER = "acceler";
constexpr int FAILURE_STATUS = 101;
constexpr int USAGE_STATUS = 2;

// Writes all of `text` to standard output, or gives the system's error.
std::optional<std::string> write_stdout(std::string_view text) {
  // write may accept only part of the text, so each pass drops the bytes taken and offers the
  // rest; empty text makes no call at all.
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      // errno is copied first because the string building below may make library calls that change
      // it.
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
  // debug_row's settings are the round trip's defaults.
  const text_export_spike::RoundTripSettings settings;
  // The layouter's flag means "no hinting", hence the negation. One layouter and one reader serve
  // the whole search.
  text_export_spike::Layouter layouter(!settings.hinting);
  text_export_spike::BuiltinReader reader;
  WorstRow worst;
  auto harvest = text_export_spike::labels_from(draw_list_path);
  if (auto* error = std::get_if<text_export_spike::HarvestError>(&harvest)) {
    return Failure{std::move(error->message)};
  }
  for (const text_export_spike::Label& label :
       std::get<std::vector<text_export_spike::Label>>(harvest)) {
    if (label.text.find(LABEL_FILTER) == std::string::npos ||
        text_export_spike::undrawable_size(label.size, settings)) {
      continue;
    }
    for (const text_export_spike::Row& row :
         layouter.lay(label, settings.scale, settings.pixels_per_point)) {
      // One row at a time: a document holds the whole font in base64.
      auto measured = text_export_spike::measure_rows({&row, 1}, label.size, settings, reader);
      if (auto* failure = std::get_if<text_export_spike::ReaderFailure>(&measured)) {
        return Failure{std::move(failure->message)};
      }
      const auto& measurements = std::get<std::vector<text_export_spike::RowMeasurement>>(measured);
      if (auto message = consider_row(worst, row, measurements.front())) {
        return Failure{std::move(*message)};
      }
    }
  }
  return worst;
}

int run(std::string_view draw_list_path, int argument_count) {
  if (argument_count > 1) {
    // The status that fail returns is dropped here, because wrong usage has its own status, 2.
    fail(
        "usage: debug_row\n"
        "Takes no arguments: prints the largest deviation between the on-screen layout and the\n"
        "SVG reader over the recorded scene's labels that contain \"acceler\". To audit draw\n"
        "lists of your own, run text-export-audit.");
    return USAGE_STATUS;
  }
  // A closed pipe must become a write error with a message, not a silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  auto result = search(draw_list_path);
  if (const auto* failure = std::get_if<Failure>(&result)) {
    return fail(failure->message);
  }
  // Printing waits until the search has succeeded, so a failed search leaves standard output
  // empty.
  if (auto error = write_stdout(result_line(std::get<WorstRow>(result)))) {
    return fail("failed printing to stdout: " + *error);
  }
  return 0;
}

}  // namespace debug_row
