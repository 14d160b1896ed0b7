#pragma once

// Running the built text-export-audit as a user would, on draw lists of a test's own, for the
// program's end-to-end tests. Every JSON report a run writes is held to the schema the
// repository publishes for it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace audit_program {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

[[nodiscard]] std::string slurp(const std::filesystem::path& path);
[[nodiscard]] std::size_t entries_in(const std::filesystem::path& dir);
/// `text` in single quotes, as a shell reads it back.
[[nodiscard]] std::string quoted(const std::string& text);
/// How often `needle` occurs in `text`.
[[nodiscard]] std::size_t occurrences(const std::string& text, const std::string& needle);

/// One Text operation of a draw list.
[[nodiscard]] std::string text_op(const std::string& text, const std::string& size);

/// Three ordinary labels, one too large to draw, one not finite, one with a symbol the font
/// lacks, one with a combining mark at its end.
[[nodiscard]] std::string mixed_draw_list();

/// What the JSON Schema validator finds wrong with the JSON file at `path`; empty when it holds
/// to the schema.
[[nodiscard]] std::string schema_problems(const std::filesystem::path& path);

class Audit : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Writes a draw list into the test's directory and gives its path.
  [[nodiscard]] std::string draw_list(const std::string& name, const std::string& content) const;

  /// Runs the program with `arguments` (each quoted for the shell); `prefix` goes before it on
  /// the command line (a pipe's writer) and `stdout_sink` replaces the capture of its output.
  /// A JSON report the run wrote (--json FILE or --json -) must hold to the schema.
  Outcome run(const std::vector<std::string>& arguments, const std::string& prefix = "",
              const std::string& stdout_sink = "") const;

  std::filesystem::path dir_;
};

}  // namespace audit_program
