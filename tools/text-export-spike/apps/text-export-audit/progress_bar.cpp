#include "progress_bar.hpp"

#include <unistd.h>

#include <string>

namespace text_export_audit_app {
namespace {

constexpr std::size_t BAR_WIDTH = 30;

void write_stderr(const std::string& text) {
  // A progress bar that cannot be drawn is no reason to stop the audit.
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

ProgressBar::~ProgressBar() {
  if (drawn_) {
    write_stderr("\r\033[K");
  }
}

void ProgressBar::update(std::size_t done, std::size_t total) {
  const std::size_t permille = total == 0 ? 1000 : done * 1000 / total;
  if (permille == shown_) {
    return;
  }
  shown_ = permille;
  const std::size_t filled = permille * BAR_WIDTH / 1000;
  write_stderr("\r[" + std::string(filled, '#') + std::string(BAR_WIDTH - filled, '.') + "] " +
               std::to_string(done) + "/" + std::to_string(total) + " labels");
  drawn_ = true;
}

}  // namespace text_export_audit_app
