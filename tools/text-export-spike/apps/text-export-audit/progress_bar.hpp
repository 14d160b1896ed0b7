#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <text_export_audit/audit.hpp>

namespace text_export_audit_app {

/// A one-line progress bar on standard error: the labels laid out, then each reader by name with
/// the rows it has read ("firefox 1200/3000 rows"), the bar over all the readers' work. Redrawn
/// in place when what it shows changes, at most ten times a second but always when the readers
/// start and when they are done, cut to the terminal's width so that it stays on one line.
/// Erases itself when destroyed.
class ProgressBar {
 public:
  explicit ProgressBar(std::vector<std::string> reader_names);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar();

  void update(const text_export_audit::RunProgress& progress);

 private:
  std::vector<std::string> reader_names_;
  std::string shown_;
  std::chrono::steady_clock::time_point drawn_at_;
  bool drawn_ = false;
};

}  // namespace text_export_audit_app
