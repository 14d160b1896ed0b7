/*
 * Turns each progress report into one line of text and draws it over the previous one on standard
 * error. An update builds the line, cuts it to the terminal, then drops it if it equals the last
 * one drawn or follows too soon. The drawn state changes only on a write, so a dropped line does
 * not delay the next.
 */
#include "progress_bar.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <utility>

namespace text_export_audit_app {
namespace {

constexpr std::size_t BAR_WIDTH = 30;
constexpr std::chrono::milliseconds REDRAW_INTERVAL{100};

void write_stderr(const std::string& text) {
  // A progress bar that cannot be drawn is no reason to stop the audit.
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

// A line longer than the terminal wraps, and the carriage return would then redraw only its
// last part; nothing when the width is unknown.
std::size_t terminal_columns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) {
    return 0;
  }
  return size.ws_col;
}

std::string bar(std::size_t done, std::size_t total) {
  // A total of zero gives a full bar instead of a division by zero; 1200 of 3000 fills 12 cells.
  // done must not exceed total, since the unsigned subtraction below would wrap.
  const std::size_t filled = total == 0 ? BAR_WIDTH : done * BAR_WIDTH / total;
  return "[" + std::string(filled, '#') + std::string(BAR_WIDTH - filled, '.') + "] ";
}

std::string line_of(const text_export_audit::RunProgress& progress,
                    const std::vector<std::string>& names) {
  if (progress.rows_read.empty()) {
    return bar(progress.labels_laid_out, progress.labels) + "laying out " +
           std::to_string(progress.labels_laid_out) + "/" + std::to_string(progress.labels) +
           " labels";
  }
  const std::size_t read =
      std::accumulate(progress.rows_read.begin(), progress.rows_read.end(), std::size_t{0});
  // Every reader reads all rows: two readers at 1200 and 300 of 3000 make 1500 of 6000, 7 cells.
  std::string line = bar(read, progress.rows * progress.rows_read.size());
  for (std::size_t r = 0; r < progress.rows_read.size(); ++r) {
    line += r > 0 ? ", " : "";
    line += r < names.size() ? names[r] : "reader " + std::to_string(r + 1);
    line +=
        ' ' + std::to_string(progress.rows_read[r]) + "/" + std::to_string(progress.rows) + " rows";
  }
  return line;
}

bool readers_done(const text_export_audit::RunProgress& progress) {
  for (const std::size_t read : progress.rows_read) {
    if (read != progress.rows) {
      return false;
    }
  }
  return true;
}

}  // namespace

ProgressBar::ProgressBar(std::vector<std::string> reader_names)
    : reader_names_(std::move(reader_names)) {}

ProgressBar::~ProgressBar() {
  if (drawn_) {
    write_stderr("\r\033[K");
  }
}

void ProgressBar::update(const text_export_audit::RunProgress& progress) {
  std::string line = line_of(progress, reader_names_);
  // Leaves the last column free: at 80 columns, 80 bytes become 79. An unknown width (0) cuts
  // nothing.
  if (const std::size_t columns = terminal_columns(); columns > 1 && line.size() >= columns) {
    line.resize(columns - 1);
  }
  if (line == shown_) {
    return;
  }
  const bool readers_start = !progress.rows_read.empty() &&
                             std::all_of(progress.rows_read.begin(), progress.rows_read.end(),
                                         [](std::size_t read) { return read == 0; });
  // readers_done is true for an empty list, so without the emptiness test every layout update
  // would skip the interval.
  const bool milestone = readers_start || (!progress.rows_read.empty() && readers_done(progress));
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && !milestone && now - drawn_at_ < REDRAW_INTERVAL) {
    return;
  }
  // The erase after the text removes the tail of a longer earlier line.
  write_stderr("\r" + line + "\033[K");
  shown_ = std::move(line);
  drawn_at_ = now;
  drawn_ = true;
}

}  // namespace text_export_audit_app
