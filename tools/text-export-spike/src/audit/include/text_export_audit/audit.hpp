#pragma once

// The audit: harvest labels, lay each out into rows, take every row through every export form
// and reader, and keep every figure.
//
// Contract
// - The result is the same, byte for byte in every report, whatever the number of jobs: each
//   label's result is kept at the label's place in harvest order.
// - Each worker makes its own layouter and readers; a reader that fails stays failed for the
//   rest of that worker's rows, which carry its failure instead of a measurement.
// - A document is made just before its read and released after it: a worker's reader reads one
//   document at a time, a reader made once per run one batch, so that memory stays within the
//   workers' and the batches' documents however many rows a label wraps onto.
// - Only an input that cannot be read makes the audit fail; it prints nothing and never exits.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <text_export_spike/browser_memory.hpp>
#include <text_export_spike/labels.hpp>
#include <text_export_spike/reader.hpp>
#include <text_export_spike/reader_list.hpp>
#include <text_export_spike/round_trip.hpp>
#include <text_export_spike/row_ink.hpp>

namespace text_export_audit {

/// A reader the audit can be asked for by name, and how to make one.
struct KnownReader {
  std::string name;
  std::function<
      std::variant<std::unique_ptr<text_export_spike::Reader>, text_export_spike::ReaderFailure>()>
      make;
  /// True for a reader that is costly to start and fast on many documents at once (a browser):
  /// the run makes it once, on a thread of its own that also reads with it, and gives it the
  /// documents of many rows per read. Otherwise every worker makes its own and gives it one
  /// document per read.
  bool one_per_run = false;
  /// The program the reader runs, as given or found; empty for one that runs none (or whose
  /// program was not found). Named in the run's outputs beside the reader.
  std::filesystem::path program = {};
  /// How the reader is measured unless the run asks otherwise (ReaderEntry::measure).
  text_export_spike::MeasureBy measure = text_export_spike::MeasureBy::Dom;
  /// What its own reading is ("its DOM"), as the outputs name it.
  std::string reading = "its own reading";
  /// For a reader made once per run: what each of its pages is given of the machine's memory.
  text_export_spike::PageMemory memory = {};
};

/// How a reader is measured (text_export_spike/reader_list.hpp): Dom is by its own reading,
/// which for a browser is its DOM. A reader that does not draw is measured by its own reading
/// whatever is asked.
using text_export_spike::MeasureBy;

/// How one reader of a run was measured, and what its own reading is.
struct ReaderMeasuring {
  MeasureBy by = MeasureBy::Dom;
  std::string reading;
};

/// "its DOM", "its ink" or "its ink, its DOM beside": how the outputs say it.
[[nodiscard]] std::string measuring_text(const ReaderMeasuring& measuring);

/// "dom", "ink" or "both".
[[nodiscard]] std::string_view measure_name(MeasureBy measure);

/// The way of measuring of that name, or nothing.
[[nodiscard]] std::optional<MeasureBy> measure_named(std::string_view name);

/// The programs the user gave the readers of the list, and where others are looked for.
struct ReaderPrograms {
  /// By reader name.
  std::map<std::string, std::filesystem::path, std::less<>> given;
  /// The value of PATH to look for a program on (see text_export_spike::find_program).
  std::string path_variable;
  /// Pages each browser reader lays out at once.
  std::size_t pages = 1;
};

/// Every reader of the list (text_export_spike/reader_list.hpp), the built-in one first, each
/// with its program as given or found.
[[nodiscard]] std::vector<KnownReader> known_readers(const ReaderPrograms& programs = {});

/// A user's own renderer as a reader named `name` (text_export_spike/command_reader.hpp: how
/// `command` is split, what "{in}" and "{out}" are), its program looked for on `path_variable`;
/// the message says why it cannot be one (a name of the list or not made of letters, digits,
/// '-' and '_'; a command that does not split).
[[nodiscard]] std::variant<KnownReader, std::string> command_reader(
    const std::string& name, std::string_view command, const std::string& path_variable);

/// A reader's own pixels of a row and the picture the embedded font gives of it at the same scale
/// (device pixels per point), each `width` x `height` 8-bit ink coverage (0 bare paper, 255 full
/// ink), row-major from the top: what a report shows of the worst rows.
struct RowPixels {
  double scale = 0.0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> reader;
  std::vector<std::uint8_t> font;
};

/// What to audit and how.
struct AuditSettings {
  /// The draw lists, in order.
  std::vector<std::string> files;
  text_export_spike::HarvestSettings harvest;
  /// Only labels whose text contains this (in any case unless `filter_exact_case`); empty keeps
  /// every label.
  std::string filter;
  bool filter_exact_case = false;
  /// The round trip; its export form is replaced by each of `forms` in turn.
  text_export_spike::RoundTripSettings round_trip;
  /// The export forms to measure every row in; the first is the one the summary is about.
  std::vector<text_export_spike::ExportForm> forms{text_export_spike::ExportForm::TextLength};
  /// The readers to measure every row with; the first is the one the summary is about.
  std::vector<KnownReader> readers;
  /// Workers laying labels out and measuring them with the readers made per worker, in
  /// parallel; 0 counts as 1. Each reader made once per run works beside them.
  unsigned jobs = 1;
  /// Documents given to a reader made once per run in one read; 0 counts as 1. Every document
  /// carries the font, so this also bounds the memory a read takes.
  std::size_t documents_per_read = 64;
  /// How every reader that draws is measured; nothing: each reader its own way
  /// (KnownReader::measure). With ink, each batch such a reader has drawn is measured on up to
  /// `jobs` threads of its own while the reader draws the next one. Whatever is asked, a row of
  /// the outlines form, which has no characters to read, is measured by its ink in every reader
  /// that draws.
  std::optional<MeasureBy> measure;
  /// Device pixels per point at which the readers draw their rows for the ink measurement.
  double ink_scale = text_export_spike::DEFAULT_INK_SCALE;
  /// How many rows of each reader measured by ink keep their pixels (RowResult::pixels): those
  /// of the largest deviation, the first of equal ones.
  std::size_t rows_pictured = 0;
};

/// One row in one export form through one reader.
struct RowResult {
  /// The row's index within its label, top to bottom.
  std::size_t row = 0;
  std::string text;
  text_export_spike::ExportForm form = text_export_spike::ExportForm::TextLength;
  /// Index into AuditSettings::readers.
  std::size_t reader = 0;
  /// Set when the reader had failed, so that the row was not measured.
  std::optional<std::string> reader_failure;
  /// The row as measured: by the reader's reading, or, when its reader was measured by ink
  /// (alone or with its reading beside), by its ink (each cluster the ink found drawn in the
  /// embedded font, at its ink x).
  text_export_spike::RowMeasurement measurement;
  /// Where the reader's own pixels put each cluster, when its reader was measured by ink.
  std::optional<text_export_spike::RowInk> ink;
  /// Among the rows of its reader that AuditSettings::rows_pictured keeps, what it drew.
  std::optional<RowPixels> pixels;
  /// The reader's own reading, when it was measured beside the ink.
  std::optional<text_export_spike::RowMeasurement> reading = std::nullopt;
};

struct LabelResult {
  text_export_spike::HarvestedLabel label;
  /// Why the label has no rows (its size cannot be drawn); nothing when it was measured.
  std::optional<std::string> skipped;
  std::vector<RowResult> rows;
};

struct AuditResult {
  /// The readers as they reported themselves, in the settings' order.
  std::vector<text_export_spike::ReaderIdentity> readers;
  /// How each reader was measured, in the same order.
  std::vector<ReaderMeasuring> measuring;
  /// Every harvested label that passed the filter, in harvest order.
  std::vector<LabelResult> labels;
  /// Each reader failure met, once, in order of reader.
  std::vector<std::string> reader_failures;
};

/// Why the audit could not start: an input could not be read.
struct AuditFailure {
  std::string message;
};

/// How far a run is: first the labels laid out, then the rows each reader has read.
struct RunProgress {
  std::size_t labels_laid_out = 0;
  std::size_t labels = 0;
  /// The rows each reader of the settings has read, in the settings' order (a row in each export
  /// form counts once per form); empty until every label is laid out.
  std::vector<std::size_t> rows_read;
  /// The rows each reader reads in all: every row of every label in every export form.
  std::size_t rows = 0;
};

/// Called as a label is laid out, once when the readers start, and as each reader's rows are
/// read (a worker's reader after each label, a reader made once per run after each batch); from
/// the workers' and readers' threads, one call at a time.
using Progress = std::function<void(const RunProgress&)>;

/// Harvests, filters, lays out every label, then measures every row. The result is the same
/// whatever the number of jobs: every row result is kept at its place, and the readers made
/// once per run read the rows in the same batches.
[[nodiscard]] std::variant<AuditResult, AuditFailure> run_audit(const AuditSettings& settings,
                                                                const Progress& progress);

/// "text-length", "spacing-and-glyphs", "x-list", "none", "words", "clusters" or "outlines".
[[nodiscard]] std::string_view form_name(text_export_spike::ExportForm form);

/// The name of every export form, in the order of EXPORT_FORMS.
[[nodiscard]] std::vector<std::string> form_names();

/// The export form of that name, or nothing.
[[nodiscard]] std::optional<text_export_spike::ExportForm> form_named(std::string_view name);

}  // namespace text_export_audit
