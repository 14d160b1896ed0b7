#pragma once

#include <cstddef>

namespace text_export_audit_app {

/// A one-line progress bar on standard error, redrawn in place only when what it shows changes,
/// so that a long run costs a few hundred writes at most. Erases itself when destroyed.
class ProgressBar {
 public:
  ProgressBar() = default;
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar();

  void update(std::size_t done, std::size_t total);

 private:
  std::size_t shown_ = static_cast<std::size_t>(-1);
  bool drawn_ = false;
};

}  // namespace text_export_audit_app
