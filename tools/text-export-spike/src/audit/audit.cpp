#include <text_export_audit/audit.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/chromium_reader.hpp>
#include <text_export_spike/firefox_reader.hpp>
#include <text_export_spike/layouter.hpp>

namespace text_export_audit {
namespace {

using text_export_spike::ExportForm;

constexpr std::array<std::pair<ExportForm, std::string_view>, 4> FORM_NAMES{{
    {ExportForm::TextLength, "text-length"},
    {ExportForm::SpacingAndGlyphs, "spacing-and-glyphs"},
    {ExportForm::XList, "x-list"},
    {ExportForm::Plain, "none"},
}};

// A worker's own tools: the layout engine and the readers are not shared between threads.
struct Worker {
  text_export_spike::Layouter layouter;
  std::vector<std::unique_ptr<text_export_spike::Reader>> readers;
  std::vector<std::optional<std::string>> failures;
};

// What the workers share: the next label to take and what must be gathered under a lock.
class Shared {
 public:
  Shared(std::size_t total, std::size_t reader_count, const Progress& progress)
      : total_(total), identities_(reader_count), failures_(reader_count), progress_(progress) {}

  std::optional<std::size_t> next_label() {
    const std::size_t index = next_.fetch_add(1);
    return index < total_ ? std::optional(index) : std::nullopt;
  }

  void label_done() {
    const std::lock_guard lock(mutex_);
    ++done_;
    if (progress_) {
      progress_(done_, total_);
    }
  }

  void note_identity(std::size_t reader, text_export_spike::ReaderIdentity identity) {
    const std::lock_guard lock(mutex_);
    if (!identities_[reader]) {
      identities_[reader] = std::move(identity);
    }
  }

  void note_failure(std::size_t reader, const std::string& message) {
    const std::lock_guard lock(mutex_);
    if (!failures_[reader]) {
      failures_[reader] = message;
    }
  }

  void finish(AuditResult& result, const std::vector<KnownReader>& readers) {
    for (std::size_t i = 0; i < readers.size(); ++i) {
      result.readers.push_back(
          identities_[i].value_or(text_export_spike::ReaderIdentity{readers[i].name, ""}));
      if (failures_[i]) {
        result.reader_failures.push_back(*failures_[i]);
      }
    }
  }

 private:
  std::size_t total_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::size_t done_ = 0;
  std::vector<std::optional<text_export_spike::ReaderIdentity>> identities_;
  std::vector<std::optional<std::string>> failures_;
  const Progress& progress_;
};

Worker make_worker(const AuditSettings& settings, Shared& shared) {
  Worker worker{text_export_spike::Layouter(!settings.round_trip.hinting), {}, {}};
  for (std::size_t i = 0; i < settings.readers.size(); ++i) {
    auto made = settings.readers[i].make();
    if (auto* failure = std::get_if<text_export_spike::ReaderFailure>(&made)) {
      shared.note_failure(i, failure->message);
      worker.readers.push_back(nullptr);
      worker.failures.emplace_back(std::move(failure->message));
      continue;
    }
    auto& reader = std::get<std::unique_ptr<text_export_spike::Reader>>(made);
    shared.note_identity(i, reader->identity());
    worker.readers.push_back(std::move(reader));
    worker.failures.emplace_back();
  }
  return worker;
}

RowResult measure(Worker& worker, Shared& shared, const text_export_spike::Row& row,
                  std::size_t row_index, float font_size, ExportForm form, std::size_t reader,
                  const AuditSettings& settings) {
  RowResult result{row_index, row.text, form, reader, std::nullopt, {}};
  if (worker.failures[reader]) {
    result.reader_failure = worker.failures[reader];
    return result;
  }
  text_export_spike::RoundTripSettings round_trip = settings.round_trip;
  round_trip.export_form = form;
  // One document at a time: each holds the whole font in base64.
  auto measured =
      text_export_spike::measure_rows({&row, 1}, font_size, round_trip, *worker.readers[reader]);
  if (auto* failure = std::get_if<text_export_spike::ReaderFailure>(&measured)) {
    // A failed reader stays failed: the rest of this worker's rows skip it.
    shared.note_failure(reader, failure->message);
    worker.failures[reader] = failure->message;
    result.reader_failure = std::move(failure->message);
    return result;
  }
  result.measurement =
      std::move(std::get<std::vector<text_export_spike::RowMeasurement>>(measured).front());
  return result;
}

void measure_label(Worker& worker, Shared& shared, LabelResult& result,
                   const AuditSettings& settings) {
  const text_export_spike::Label& label = result.label.label;
  result.skipped = text_export_spike::undrawable_size(label.size, settings.round_trip);
  if (result.skipped) {
    return;
  }
  const std::vector<text_export_spike::Row> rows =
      worker.layouter.lay(label, settings.round_trip.scale, settings.round_trip.pixels_per_point);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (const ExportForm form : settings.forms) {
      for (std::size_t reader = 0; reader < settings.readers.size(); ++reader) {
        result.rows.push_back(
            measure(worker, shared, rows[r], r, label.size, form, reader, settings));
      }
    }
  }
}

using MadeReader =
    std::variant<std::unique_ptr<text_export_spike::Reader>, text_export_spike::ReaderFailure>;

// A browser reader's factory gives its own type; the audit holds every reader by the contract.
template <class Browser>
MadeReader as_reader(
    std::variant<std::unique_ptr<Browser>, text_export_spike::ReaderFailure> made) {
  if (auto* failure = std::get_if<text_export_spike::ReaderFailure>(&made)) {
    return std::move(*failure);
  }
  return std::unique_ptr<text_export_spike::Reader>(
      std::move(std::get<std::unique_ptr<Browser>>(made)));
}

}  // namespace

std::vector<KnownReader> known_readers() {
  return {
      KnownReader{
          "builtin",
          []() -> MadeReader { return std::make_unique<text_export_spike::BuiltinReader>(); }},
      KnownReader{"chromium", [] { return as_reader(text_export_spike::make_chromium_reader()); }},
      KnownReader{"firefox", [] { return as_reader(text_export_spike::make_firefox_reader()); }}};
}

std::variant<AuditResult, AuditFailure> run_audit(const AuditSettings& settings,
                                                  const Progress& progress) {
  auto harvested = text_export_spike::harvest(settings.files, settings.harvest);
  if (auto* error = std::get_if<text_export_spike::HarvestError>(&harvested)) {
    return AuditFailure{std::move(error->message)};
  }
  AuditResult result;
  for (auto& entry : std::get<std::vector<text_export_spike::HarvestedLabel>>(harvested)) {
    if (entry.label.text.find(settings.filter) != std::string::npos) {
      result.labels.push_back(LabelResult{std::move(entry), std::nullopt, {}});
    }
  }

  Shared shared(result.labels.size(), settings.readers.size(), progress);
  const auto work = [&settings, &shared, &result] {
    std::optional<Worker> worker;
    while (const auto index = shared.next_label()) {
      // Made on the first label, so that a worker with nothing to do starts no reader.
      if (!worker) {
        worker.emplace(make_worker(settings, shared));
      }
      measure_label(*worker, shared, result.labels[*index], settings);
      shared.label_done();
    }
  };
  const std::size_t jobs =
      std::clamp<std::size_t>(settings.jobs, 1, std::max<std::size_t>(result.labels.size(), 1));
  std::vector<std::jthread> threads;
  for (std::size_t j = 1; j < jobs; ++j) {
    threads.emplace_back(work);
  }
  work();
  threads.clear();
  shared.finish(result, settings.readers);
  return result;
}

std::string_view form_name(ExportForm form) {
  for (const auto& [known, name] : FORM_NAMES) {
    if (known == form) {
      return name;
    }
  }
  return {};
}

std::optional<ExportForm> form_named(std::string_view name) {
  for (const auto& [form, known] : FORM_NAMES) {
    if (known == name) {
      return form;
    }
  }
  return std::nullopt;
}

}  // namespace text_export_audit
