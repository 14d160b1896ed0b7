#include <text_export_audit/audit.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/chromium_reader.hpp>
#include <text_export_spike/firefox_reader.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/text_filter.hpp>
#include <text_export_spike/webkit_reader.hpp>

namespace text_export_audit {
namespace {

using text_export_spike::ExportForm;

constexpr std::array<std::pair<ExportForm, std::string_view>, 4> FORM_NAMES{{
    {ExportForm::TextLength, "text-length"},
    {ExportForm::SpacingAndGlyphs, "spacing-and-glyphs"},
    {ExportForm::XList, "x-list"},
    {ExportForm::Plain, "none"},
}};

using text_export_spike::Reader;
using text_export_spike::ReaderFailure;
using text_export_spike::Row;
using text_export_spike::RowToMeasure;

// What every thread shares: the readers' identities and first failures, and the progress.
class Shared {
 public:
  Shared(std::size_t reader_count, const Progress& progress)
      : identities_(reader_count), failures_(reader_count), progress_(progress) {}

  // How many row results each label waits for; a label without any is done at once.
  void set_work(const std::vector<LabelResult>& labels) {
    const std::lock_guard lock(mutex_);
    remaining_.clear();
    for (const LabelResult& label : labels) {
      remaining_.push_back(label.rows.size());
    }
    for (const std::size_t left : remaining_) {
      if (left == 0) {
        label_done();
      }
    }
  }

  // `count` more results of the label are in.
  void measured(std::size_t label, std::size_t count) {
    const std::lock_guard lock(mutex_);
    remaining_[label] -= count;
    if (remaining_[label] == 0) {
      label_done();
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
  void label_done() {
    ++done_;
    if (progress_) {
      progress_(done_, remaining_.size());
    }
  }

  std::mutex mutex_;
  std::vector<std::size_t> remaining_;
  std::size_t done_ = 0;
  std::vector<std::optional<text_export_spike::ReaderIdentity>> identities_;
  std::vector<std::optional<std::string>> failures_;
  const Progress& progress_;
};

// Calls `body(state, i)` for every i below `count` on up to `jobs` threads, this one among
// them. Each thread makes its State from `argument` on its first index, so that a thread with
// nothing to do makes none.
template <class State, class Argument, class Body>
void for_each_index(std::size_t count, std::size_t jobs, const Argument& argument,
                    const Body& body) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    std::optional<State> state;
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      if (!state) {
        state.emplace(argument);
      }
      body(*state, i);
    }
  };
  std::vector<std::jthread> threads;
  for (std::size_t j = 1; j < std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1));
       ++j) {
    threads.emplace_back(work);
  }
  work();
}

// Where the laid-out rows and their results are: the results of row r, form f and reader k of
// a label are at (r * forms + f) * readers + k of its `rows`, made before any is measured so
// that every thread fills its own.
struct Plan {
  const AuditSettings& settings;
  std::vector<LabelResult>& labels;
  std::vector<std::vector<Row>> rows;
  // The clusters of the document of row r and form f of each label, at r * forms + f, worked
  // out once for all the readers made once per run; none without such a reader.
  std::vector<std::vector<std::optional<std::vector<std::size_t>>>> document_clusters;

  [[nodiscard]] RowResult& slot(std::size_t label, std::size_t row, std::size_t form,
                                std::size_t reader) const {
    return labels[label]
        .rows[(row * settings.forms.size() + form) * settings.readers.size() + reader];
  }

  [[nodiscard]] RowToMeasure to_measure(std::size_t label, std::size_t row,
                                        std::size_t form) const {
    return RowToMeasure{&rows[label][row], labels[label].label.label.size, settings.forms[form],
                        document_clusters.empty()
                            ? nullptr
                            : &document_clusters[label][row * settings.forms.size() + form]};
  }
};

// A worker's built-in reader, which works out the documents' clusters.
struct ClusterFinder {
  explicit ClusterFinder(const Plan& /*plan*/) {}
  text_export_spike::BuiltinReader builtin;
};

// Where a batch's documents come from: the label of each (an index into the plan's labels) and,
// for a reader made once per run, the number of the batch's first document among all the
// documents of the run, counted from 0.
struct BatchPlace {
  std::span<const std::size_t> labels;
  std::optional<std::size_t> first_in_run;
};

// "documents 128 to 191 of the run (a.json operation 3 rows 0 to 40; b.json operation 7 row 2)";
// for a reader made per worker, whose reads no one order counts, "the document of a.json
// operation 3 row 5".
std::string name_in_run(std::span<const std::size_t> indices, std::span<RowResult* const> targets,
                        const BatchPlace& place, const Plan& plan) {
  std::string origins;
  std::optional<std::size_t> label;
  std::vector<std::size_t> rows;
  const auto flush_label = [&] {
    if (label) {
      origins += origins.empty() ? "" : "; ";
      origins += text_export_spike::describe_origin(plan.labels[*label].label.origin) + " " +
                 text_export_spike::numbered("row", "rows", rows);
    }
    rows.clear();
  };
  for (const std::size_t index : indices) {
    if (index >= targets.size()) {
      continue;
    }
    if (label != place.labels[index]) {
      flush_label();
      label = place.labels[index];
    }
    // The forms of a row follow each other: each row is named once.
    if (rows.empty() || rows.back() != targets[index]->row) {
      rows.push_back(targets[index]->row);
    }
  }
  flush_label();
  if (!place.first_in_run) {
    return (indices.size() == 1 ? "the document of " : "the documents of ") + origins;
  }
  std::vector<std::size_t> in_run;
  for (const std::size_t index : indices) {
    in_run.push_back(*place.first_in_run + index);
  }
  return text_export_spike::describe_documents(in_run) + " of the run (" + origins + ")";
}

// Reads the rows of `targets` (in `batch`) with `reader` unless it failed before; a failure now
// or before is every target's. A failure while reading names the documents as they stand in the
// run and where their rows come from.
void read_batch(std::span<const RowToMeasure> batch, std::span<RowResult* const> targets,
                const BatchPlace& place, Reader* reader, std::optional<std::string>& failure,
                const Plan& plan) {
  if (!failure && reader != nullptr) {
    auto measured = text_export_spike::measure_batch(batch, plan.settings.round_trip, *reader);
    if (auto* failed = std::get_if<ReaderFailure>(&measured)) {
      // A failed reader stays failed: its later rows are not given to it.
      failure = failed->documents ? message_naming(*failed, name_in_run(failed->documents->indices,
                                                                        targets, place, plan))
                                  : std::move(failed->message);
    } else {
      auto& measurements = std::get<std::vector<text_export_spike::RowMeasurement>>(measured);
      for (std::size_t i = 0; i < targets.size(); ++i) {
        targets[i]->measurement = std::move(measurements[i]);
      }
      return;
    }
  }
  for (RowResult* target : targets) {
    target->reader_failure = failure;
  }
}

// A reader made once per run, on the calling thread (which must outlive its use), given every
// row of every label in batches of the settings' size.
void read_all_with(std::size_t k, const Plan& plan, Shared& shared) {
  const AuditSettings& settings = plan.settings;
  std::unique_ptr<Reader> reader;
  std::optional<std::string> failure;
  auto made = settings.readers[k].make();
  if (auto* failed = std::get_if<ReaderFailure>(&made)) {
    failure = std::move(failed->message);
  } else {
    reader = std::move(std::get<std::unique_ptr<Reader>>(made));
    shared.note_identity(k, reader->identity());
  }
  const std::size_t per_read = std::max<std::size_t>(settings.documents_per_read, 1);
  std::vector<RowToMeasure> batch;
  std::vector<RowResult*> targets;
  std::vector<std::size_t> target_labels;
  std::size_t documents_before = 0;
  const auto flush = [&] {
    read_batch(batch, targets, BatchPlace{target_labels, documents_before}, reader.get(), failure,
               plan);
    documents_before += batch.size();
    for (const std::size_t l : target_labels) {
      shared.measured(l, 1);
    }
    batch.clear();
    targets.clear();
    target_labels.clear();
  };
  for (std::size_t l = 0; l < plan.labels.size(); ++l) {
    for (std::size_t r = 0; r < plan.rows[l].size(); ++r) {
      for (std::size_t f = 0; f < settings.forms.size(); ++f) {
        batch.push_back(plan.to_measure(l, r, f));
        targets.push_back(&plan.slot(l, r, f, k));
        target_labels.push_back(l);
        if (batch.size() == per_read) {
          flush();
        }
      }
    }
  }
  if (!batch.empty()) {
    flush();
  }
  if (failure) {
    shared.note_failure(k, *failure);
  }
}

// A worker's own readers, each made on the worker's first label.
struct WorkerReaders {
  explicit WorkerReaders(const Plan& plan) {
    for (const KnownReader& known : plan.settings.readers) {
      if (known.one_per_run) {
        readers.emplace_back();
        failures.emplace_back();
        continue;
      }
      auto made = known.make();
      if (auto* failed = std::get_if<ReaderFailure>(&made)) {
        readers.emplace_back();
        failures.emplace_back(std::move(failed->message));
      } else {
        readers.push_back(std::move(std::get<std::unique_ptr<Reader>>(made)));
        failures.emplace_back();
      }
    }
  }
  std::vector<std::unique_ptr<Reader>> readers;
  std::vector<std::optional<std::string>> failures;
};

// One label's rows, in every form, with each of the worker's own readers: one document per read,
// made just before and released just after it, so that a worker holds one document at a time
// however many rows the label wraps onto.
void read_label(WorkerReaders& worker, std::size_t l, const Plan& plan, Shared& shared) {
  const AuditSettings& settings = plan.settings;
  const std::size_t documents = plan.rows[l].size() * settings.forms.size();
  if (documents == 0) {
    return;
  }
  for (std::size_t k = 0; k < settings.readers.size(); ++k) {
    if (settings.readers[k].one_per_run) {
      continue;
    }
    if (worker.readers[k]) {
      shared.note_identity(k, worker.readers[k]->identity());
    }
    for (std::size_t r = 0; r < plan.rows[l].size(); ++r) {
      for (std::size_t f = 0; f < settings.forms.size(); ++f) {
        const RowToMeasure row = plan.to_measure(l, r, f);
        RowResult* const target = &plan.slot(l, r, f, k);
        read_batch({&row, 1}, {&target, 1}, BatchPlace{{&l, 1}, std::nullopt},
                   worker.readers[k].get(), worker.failures[k], plan);
      }
    }
    if (worker.failures[k]) {
      shared.note_failure(k, *worker.failures[k]);
    }
    shared.measured(l, documents);
  }
}

using MadeReader = std::variant<std::unique_ptr<Reader>, ReaderFailure>;

// A browser reader's factory gives its own type; the audit holds every reader by the contract.
template <class Browser>
MadeReader as_reader(std::variant<std::unique_ptr<Browser>, ReaderFailure> made) {
  if (auto* failure = std::get_if<ReaderFailure>(&made)) {
    return std::move(*failure);
  }
  return std::unique_ptr<Reader>(std::move(std::get<std::unique_ptr<Browser>>(made)));
}

}  // namespace

std::vector<KnownReader> known_readers(const BrowserPrograms& programs) {
  text_export_spike::ChromiumOptions chromium;
  if (programs.chromium) {
    chromium.executable = *programs.chromium;
  }
  chromium.pages = programs.pages;
  text_export_spike::FirefoxOptions firefox;
  if (programs.firefox) {
    firefox.executable = *programs.firefox;
  }
  firefox.pages = programs.pages;
  text_export_spike::WebKitOptions webkit;
  webkit.pages = programs.pages;
  return {
      KnownReader{
          "builtin",
          []() -> MadeReader { return std::make_unique<text_export_spike::BuiltinReader>(); },
          false},
      KnownReader{
          "chromium",
          [chromium] { return as_reader(text_export_spike::make_chromium_reader(chromium)); },
          true},
      KnownReader{"firefox",
                  [firefox] { return as_reader(text_export_spike::make_firefox_reader(firefox)); },
                  true},
      KnownReader{"webkit",
                  [webkit] { return as_reader(text_export_spike::make_webkit_reader(webkit)); },
                  true}};
}

std::variant<AuditResult, AuditFailure> run_audit(const AuditSettings& settings,
                                                  const Progress& progress) {
  auto harvested = text_export_spike::harvest(settings.files, settings.harvest);
  if (auto* error = std::get_if<text_export_spike::HarvestError>(&harvested)) {
    return AuditFailure{std::move(error->message)};
  }
  AuditResult result;
  const text_export_spike::TextFilter filter(settings.filter, settings.filter_exact_case);
  for (auto& entry : std::get<std::vector<text_export_spike::HarvestedLabel>>(harvested)) {
    if (filter.keeps(entry.label.text)) {
      result.labels.push_back(LabelResult{std::move(entry), std::nullopt, {}});
    }
  }

  Plan plan{settings, result.labels, std::vector<std::vector<Row>>(result.labels.size()), {}};
  for_each_index<text_export_spike::Layouter>(
      result.labels.size(), settings.jobs, !settings.round_trip.hinting,
      [&plan](text_export_spike::Layouter& layouter, std::size_t l) {
        LabelResult& label = plan.labels[l];
        label.skipped = text_export_spike::undrawable_size(
            label.label.label.size, plan.settings.round_trip, label.label.size_as_written);
        if (!label.skipped) {
          plan.rows[l] = layouter.lay(label.label.label, plan.settings.round_trip.scale,
                                      plan.settings.round_trip.pixels_per_point);
        }
      });
  for (std::size_t l = 0; l < result.labels.size(); ++l) {
    for (std::size_t r = 0; r < plan.rows[l].size(); ++r) {
      for (const ExportForm form : settings.forms) {
        for (std::size_t k = 0; k < settings.readers.size(); ++k) {
          result.labels[l].rows.push_back(
              RowResult{r, plan.rows[l][r].text, form, k, std::nullopt, {}});
        }
      }
    }
  }

  Shared shared(settings.readers.size(), progress);
  shared.set_work(result.labels);
  // Nothing to read starts no reader.
  const bool any_row = std::any_of(plan.rows.begin(), plan.rows.end(),
                                   [](const std::vector<Row>& rows) { return !rows.empty(); });
  if (any_row) {
    // A reader made once per run is fed on one thread: the clusters its documents are compared
    // by are worked out beforehand, on every worker, and shared by all such readers.
    if (std::any_of(settings.readers.begin(), settings.readers.end(),
                    [](const KnownReader& known) { return known.one_per_run; })) {
      plan.document_clusters.resize(result.labels.size());
      for_each_index<ClusterFinder>(
          result.labels.size(), settings.jobs, plan, [&plan](ClusterFinder& finder, std::size_t l) {
            const std::size_t forms = plan.settings.forms.size();
            plan.document_clusters[l].resize(plan.rows[l].size() * forms);
            for (std::size_t r = 0; r < plan.rows[l].size(); ++r) {
              for (std::size_t f = 0; f < forms; ++f) {
                plan.document_clusters[l][r * forms + f] = text_export_spike::row_document_clusters(
                    plan.to_measure(l, r, f), plan.settings.round_trip, finder.builtin);
              }
            }
          });
    }
    std::vector<std::jthread> once_per_run;
    for (std::size_t k = 0; k < settings.readers.size(); ++k) {
      if (settings.readers[k].one_per_run) {
        once_per_run.emplace_back([k, &plan, &shared] { read_all_with(k, plan, shared); });
      }
    }
    const bool per_worker =
        std::any_of(settings.readers.begin(), settings.readers.end(),
                    [](const KnownReader& known) { return !known.one_per_run; });
    if (per_worker) {
      for_each_index<WorkerReaders>(result.labels.size(), settings.jobs, plan,
                                    [&plan, &shared](WorkerReaders& worker, std::size_t l) {
                                      read_label(worker, l, plan, shared);
                                    });
    }
  }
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
