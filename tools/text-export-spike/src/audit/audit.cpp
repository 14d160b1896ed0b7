#include <text_export_audit/audit.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include <korvane_paint/font.hpp>
#include <text_export_spike/builtin_reader.hpp>
#include <text_export_spike/command_reader.hpp>
#include <text_export_spike/drawing_reader.hpp>
#include <text_export_spike/layouter.hpp>
#include <text_export_spike/reader_list.hpp>
#include <text_export_spike/text_filter.hpp>

#include "ink_measurement.hpp"

namespace text_export_audit {
namespace {

using text_export_spike::ExportForm;

constexpr std::array<std::pair<MeasureBy, std::string_view>, 3> MEASURE_NAMES{{
    {MeasureBy::Dom, "dom"},
    {MeasureBy::Ink, "ink"},
    {MeasureBy::Both, "both"},
}};

constexpr std::array<std::pair<ExportForm, std::string_view>, 7> FORM_NAMES{{
    {ExportForm::TextLength, "text-length"},
    {ExportForm::SpacingAndGlyphs, "spacing-and-glyphs"},
    {ExportForm::XList, "x-list"},
    {ExportForm::Plain, "none"},
    {ExportForm::Words, "words"},
    {ExportForm::Clusters, "clusters"},
    {ExportForm::Outlines, "outlines"},
}};
static_assert(FORM_NAMES.size() == text_export_spike::EXPORT_FORMS.size());

using text_export_spike::MeasureResult;
using text_export_spike::Reader;
using text_export_spike::ReaderFailure;
using text_export_spike::ReaderIdentity;
using text_export_spike::ReadResult;
using text_export_spike::Row;
using text_export_spike::RowToMeasure;

// How reader k is asked to be measured: as the run says, else its own way.
MeasureBy asked_measure(const AuditSettings& settings, std::size_t k) {
  return settings.measure.value_or(settings.readers[k].measure);
}

// What every thread shares: the readers' identities and first failures, and the progress.
class Shared {
 public:
  Shared(std::size_t reader_count, std::size_t labels, const Progress& progress)
      : identities_(reader_count),
        failures_(reader_count),
        measures_(reader_count),
        progress_(progress) {
    state_.labels = labels;
  }

  void laid_out() {
    const std::lock_guard lock(mutex_);
    ++state_.labels_laid_out;
    report();
  }

  // Every label is laid out: each reader has `rows` to read.
  void readers_start(std::size_t rows) {
    const std::lock_guard lock(mutex_);
    state_.rows = rows;
    state_.rows_read.assign(identities_.size(), 0);
    report();
  }

  // `count` more rows are read by `reader`.
  void measured(std::size_t reader, std::size_t count) {
    const std::lock_guard lock(mutex_);
    state_.rows_read[reader] += count;
    report();
  }

  void note_identity(std::size_t reader, text_export_spike::ReaderIdentity identity) {
    const std::lock_guard lock(mutex_);
    if (!identities_[reader]) {
      identities_[reader] = std::move(identity);
    }
  }

  // How the reader was measured, once it is known whether it draws.
  void note_measure(std::size_t reader, MeasureBy measure) {
    const std::lock_guard lock(mutex_);
    measures_[reader] = measure;
  }

  void note_failure(std::size_t reader, const std::string& message) {
    const std::lock_guard lock(mutex_);
    if (!failures_[reader]) {
      failures_[reader] = message;
    }
  }

  void finish(AuditResult& result, const AuditSettings& settings) {
    const std::vector<KnownReader>& readers = settings.readers;
    for (std::size_t i = 0; i < readers.size(); ++i) {
      result.readers.push_back(
          identities_[i].value_or(text_export_spike::ReaderIdentity{readers[i].name, ""}));
      // What was asked for, also when the reader never started.
      result.readers.back().program = readers[i].program.string();
      // A reader never made is said to be measured as it was asked to be.
      result.measuring.push_back(
          ReaderMeasuring{measures_[i].value_or(asked_measure(settings, i)), readers[i].reading});
      if (failures_[i]) {
        result.reader_failures.push_back(*failures_[i]);
      }
    }
  }

 private:
  void report() const {
    if (progress_) {
      progress_(state_);
    }
  }

  std::mutex mutex_;
  RunProgress state_;
  std::vector<std::optional<text_export_spike::ReaderIdentity>> identities_;
  std::vector<std::optional<std::string>> failures_;
  std::vector<std::optional<MeasureBy>> measures_;
  // Held by reference, so the caller's function must outlive this object.
  const Progress& progress_;
};

// Calls `body(state, i)` for every i below `count` on up to `jobs` threads, this one among
// them. Each thread makes its State from `argument` on its first index, so that a thread with
// nothing to do makes none.
template <class State, class Argument, class Body>
void for_each_index(std::size_t count, std::size_t jobs, const Argument& argument,
                    const Body& body) {
  // Threads draw indexes from this counter, so each index is handed out once and a slow item does
  // not hold up a fixed share of the others.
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
  // Declared after the counter and work, so its destructor joins the threads before the things
  // they refer to are gone. With 8 jobs and 3 indexes the clamp gives 3: two new threads and the
  // calling one. With no indexes no thread is started.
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
  // What every document of the run begins with, made once and shared by all of them.
  text_export_spike::DocumentHead head;

  // With 2 forms and 3 readers, row 1, form 0 and reader 2 give (1 * 2 + 0) * 3 + 2 = 8. The loops
  // in run_audit that fill `rows` must keep this nesting.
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

// A failure's message, its documents (indices into `targets`) named as they stand in the run.
std::string failure_message(ReaderFailure&& failed, std::span<RowResult* const> targets,
                            const BatchPlace& place, const Plan& plan) {
  return failed.documents
             ? message_naming(failed, name_in_run(failed.documents->indices, targets, place, plan))
             : std::move(failed.message);
}

// Gives the targets what their reader measured, or the reader's failure, now or from before.
// A failure while reading names the documents as they stand in the run and where their rows
// come from; a failed reader stays failed, and its later rows are not given to it.
void take_measured(std::optional<MeasureResult> measured, std::span<RowResult* const> targets,
                   const BatchPlace& place, std::optional<std::string>& failure, const Plan& plan) {
  if (!failure && measured) {
    if (auto* failed = std::get_if<ReaderFailure>(&*measured)) {
      failure = failure_message(std::move(*failed), targets, place, plan);
    } else {
      auto& measurements = std::get<std::vector<text_export_spike::RowMeasurement>>(*measured);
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

// Reads the rows of `targets` (in `batch`) with `reader` unless it failed before (take_measured).
void read_batch(std::span<const RowToMeasure> batch, std::span<RowResult* const> targets,
                const BatchPlace& place, Reader* reader, std::optional<std::string>& failure,
                const Plan& plan) {
  std::optional<MeasureResult> measured;
  if (!failure && reader != nullptr) {
    measured =
        text_export_spike::measure_batch(batch, plan.settings.round_trip, *reader, plan.head);
  }
  take_measured(std::move(measured), targets, place, failure, plan);
}

// A batch of the rows a reader made once per run is given, where they stand among its rows.
struct PendingBatch {
  std::vector<RowToMeasure> rows;
  std::vector<RowResult*> targets;
  std::vector<std::size_t> labels;
  std::size_t first_in_run = 0;
};

// Reads the batches with `reader`, as many at once as it reads (Reader::read_batches), and
// takes what each gave in order, as read_batch of each in turn would.
void read_batches(std::span<const PendingBatch> batches, Reader* reader,
                  std::optional<std::string>& failure, const Plan& plan) {
  std::vector<MeasureResult> measured;
  if (!failure && reader != nullptr) {
    std::vector<std::span<const RowToMeasure>> rows;
    for (const PendingBatch& batch : batches) {
      rows.emplace_back(batch.rows);
    }
    measured =
        text_export_spike::measure_batches(rows, plan.settings.round_trip, *reader, plan.head);
  }
  for (std::size_t b = 0; b < batches.size(); ++b) {
    std::optional<MeasureResult> own;
    if (b < measured.size()) {
      own = std::move(measured[b]);
    }
    take_measured(std::move(own), batches[b].targets,
                  BatchPlace{batches[b].labels, batches[b].first_in_run}, failure, plan);
  }
}

// The reader as one group of batches sees it, measured on a thread of its own beside the next
// group: it reads once the group before has read (`before`, none for the first), so that the
// reader gets its batches in order, one read at a time, and then says so (`done`).
class ReaderInTurn final : public Reader {
 public:
  ReaderInTurn(Reader& reader, std::mutex& mutex, std::optional<std::shared_future<void>> before,
               std::promise<void>& done)
      : reader_(reader), mutex_(mutex), before_(std::move(before)), done_(done) {}
  ReaderInTurn(const ReaderInTurn&) = delete;
  ReaderInTurn& operator=(const ReaderInTurn&) = delete;
  // A group that gave the reader nothing has had its turn too.
  ~ReaderInTurn() override { end_turn(); }

  [[nodiscard]] ReaderIdentity identity() const override {
    const std::lock_guard lock(mutex_);
    return reader_.identity();
  }
  [[nodiscard]] ReadResult read(std::span<const text_export_spike::Document> documents) override {
    wait_turn();
    ReadResult result = [&] {
      const std::lock_guard lock(mutex_);
      return reader_.read(documents);
    }();
    end_turn();
    return result;
  }
  [[nodiscard]] std::size_t batches_at_once() const override { return reader_.batches_at_once(); }
  [[nodiscard]] std::vector<ReadResult> read_batches(
      std::span<const std::span<const text_export_spike::Document>> batches) override {
    wait_turn();
    std::vector<ReadResult> results = [&] {
      const std::lock_guard lock(mutex_);
      return reader_.read_batches(batches);
    }();
    end_turn();
    return results;
  }

 private:
  void wait_turn() const {
    if (before_) {
      before_->wait();
    }
  }
  void end_turn() {
    if (!ended_) {
      ended_ = true;
      done_.set_value();
    }
  }

  Reader& reader_;
  std::mutex& mutex_;
  std::optional<std::shared_future<void>> before_;
  std::promise<void>& done_;
  bool ended_ = false;
};

// Groups of batches measured on threads of their own, two under way at a time, so that the next
// group's documents are written while the reader reads the last one. The reader reads the groups
// in order, and what each gave is taken in that order, as read_batches takes it, so that a
// failure stops the same rows.
class ReadingAhead {
 public:
  ReadingAhead(Reader& reader, std::optional<std::string>& failure, const Plan& plan,
               Shared& shared, std::size_t k)
      : reader_(reader), failure_(failure), plan_(plan), shared_(shared), k_(k) {}
  ReadingAhead(const ReadingAhead&) = delete;
  ReadingAhead& operator=(const ReadingAhead&) = delete;
  ~ReadingAhead() { finish(); }

  void add(std::vector<PendingBatch> group) {
    auto next = std::make_unique<Underway>();
    next->group = std::move(group);
    next->read_done = next->read.get_future().share();
    std::optional<std::shared_future<void>> before;
    if (!underway_.empty()) {
      before = underway_.back()->read_done;
    }
    // A reader that failed reads no more: the group only gets its failure.
    if (failure_) {
      next->read.set_value();
    } else {
      next->thread = std::jthread([this, underway = next.get(), before = std::move(before)] {
        std::vector<std::span<const RowToMeasure>> rows;
        for (const PendingBatch& batch : underway->group) {
          rows.emplace_back(batch.rows);
        }
        ReaderInTurn in_turn(reader_, mutex_, before, underway->read);
        underway->measured = text_export_spike::measure_batches(rows, plan_.settings.round_trip,
                                                                in_turn, plan_.head);
      });
    }
    underway_.push_back(std::move(next));
    if (underway_.size() > 1) {
      take_oldest();
    }
  }

  void finish() {
    while (!underway_.empty()) {
      take_oldest();
    }
  }

 private:
  struct Underway {
    std::vector<PendingBatch> group;
    std::vector<MeasureResult> measured;
    std::promise<void> read;
    std::shared_future<void> read_done;
    std::jthread thread;
  };

  void take_oldest() {
    Underway& oldest = *underway_.front();
    if (oldest.thread.joinable()) {
      oldest.thread.join();
    }
    for (std::size_t b = 0; b < oldest.group.size(); ++b) {
      const PendingBatch& batch = oldest.group[b];
      std::optional<MeasureResult> own;
      if (b < oldest.measured.size()) {
        own = std::move(oldest.measured[b]);
      }
      take_measured(std::move(own), batch.targets, BatchPlace{batch.labels, batch.first_in_run},
                    failure_, plan_);
      shared_.measured(k_, batch.rows.size());
    }
    underway_.pop_front();
  }

  Reader& reader_;
  std::mutex mutex_;
  std::optional<std::string>& failure_;
  const Plan& plan_;
  Shared& shared_;
  std::size_t k_;
  std::deque<std::unique_ptr<Underway>> underway_;
};

// The pixels of the rows of one reader with the largest deviations, the first of equal ones (a
// NaN deviation the largest of all), as the batches' rows are fitted on many threads.
class PixelKeeper {
 public:
  explicit PixelKeeper(std::size_t capacity) : capacity_(capacity) {}

  // Whether a row of that deviation, at that place among the reader's rows, is kept as things
  // stand.
  bool wants(float deviation, std::size_t place) {
    const std::lock_guard lock(mutex_);
    return capacity_ > 0 && (kept_.size() < capacity_ || before(deviation, place, kept_.back()));
  }

  void keep(float deviation, std::size_t place, RowResult* target, RowPixels pixels) {
    const std::lock_guard lock(mutex_);
    const auto at = std::find_if(kept_.begin(), kept_.end(),
                                 [&](const Kept& kept) { return before(deviation, place, kept); });
    kept_.insert(at, Kept{deviation, place, target, std::move(pixels)});
    if (kept_.size() > capacity_) {
      kept_.pop_back();
    }
  }

  // Gives each kept row its pixels; once every batch is fitted.
  void hand_out() {
    for (Kept& kept : kept_) {
      kept.target->pixels = std::move(kept.pixels);
    }
    kept_.clear();
  }

 private:
  struct Kept {
    float deviation;
    std::size_t place;
    RowResult* target;
    RowPixels pixels;
  };

  static bool before(float deviation, std::size_t place, const Kept& kept) {
    if (std::isnan(deviation) != std::isnan(kept.deviation)) {
      return std::isnan(deviation);
    }
    if (!std::isnan(deviation) && deviation != kept.deviation) {
      return deviation > kept.deviation;
    }
    return place < kept.place;
  }

  std::mutex mutex_;
  std::size_t capacity_;
  std::vector<Kept> kept_;
};

// Ink coverage as 8-bit values.
std::vector<std::uint8_t> coverage_bytes(const ink_measure::Raster& raster) {
  std::vector<std::uint8_t> bytes(raster.coverage.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] =
        static_cast<std::uint8_t>(std::lround(std::clamp(raster.coverage[i], 0.0F, 1.0F) * 255.0F));
  }
  return bytes;
}

// A batch a reader drew, to be measured by its ink: a picture per row, none for a row that got
// no document (it holds characters that XML cannot carry) or whose reader failed.
struct DrawnBatch {
  // The place of the batch's first row among its reader's rows.
  std::size_t first_in_run = 0;
  std::vector<RowToMeasure> rows;
  std::vector<RowResult*> targets;
  std::vector<std::optional<text_export_spike::DocumentPicture>> pictures;
};

// Has `drawer` draw the rows of `targets` (in `batch`), or only those of the outlines form,
// unless it failed before, as read_batch reads them; a failure now or before is every target's.
std::vector<std::optional<text_export_spike::DocumentPicture>> draw_batch(
    std::span<const RowToMeasure> batch, std::span<RowResult* const> targets,
    const BatchPlace& place, text_export_spike::DrawingReader& drawer, bool outlines_only,
    std::optional<std::string>& failure, const Plan& plan) {
  std::vector<std::optional<text_export_spike::DocumentPicture>> pictures(batch.size());
  std::vector<text_export_spike::Document> documents;
  std::vector<std::size_t> drawn_rows;
  text_export_spike::RoundTripSettings form_settings = plan.settings.round_trip;
  for (std::size_t i = 0; i < batch.size() && !failure; ++i) {
    if ((outlines_only && batch[i].form != ExportForm::Outlines) ||
        !text_export_spike::characters_xml_cannot_carry(batch[i].row->text).empty()) {
      continue;
    }
    form_settings.export_form = batch[i].form;
    documents.push_back(text_export_spike::svg_document(
        plan.head,
        text_export_spike::row_element(*batch[i].row, batch[i].font_size, form_settings)));
    drawn_rows.push_back(i);
  }
  if (!failure && !documents.empty()) {
    auto drawn = drawer.draw(documents, plan.settings.ink_scale);
    if (auto* failed = std::get_if<ReaderFailure>(&drawn)) {
      // Its documents are counted among those drawn; the batch's rows count every row.
      if (failed->documents) {
        for (std::size_t& index : failed->documents->indices) {
          index = drawn_rows[index];
        }
      }
      failure = failure_message(std::move(*failed), targets, place, plan);
    } else {
      auto& drawings = std::get<std::vector<text_export_spike::DocumentPicture>>(drawn);
      if (drawings.size() != documents.size()) {
        failure = drawer.identity().name + " gave " + std::to_string(drawings.size()) +
                  " pictures for " + std::to_string(documents.size()) + " documents";
      } else {
        for (std::size_t j = 0; j < drawings.size(); ++j) {
          pictures[drawn_rows[j]] = std::move(drawings[j]);
        }
      }
    }
  }
  if (failure) {
    for (RowResult* target : targets) {
      target->reader_failure = failure;
    }
    return std::vector<std::optional<text_export_spike::DocumentPicture>>(batch.size());
  }
  return pictures;
}

// An ink measurer, made from the embedded font with the glyph model of the reader whose pictures
// it fits.
struct InkFitter {
  explicit InkFitter(const ink_measure::InkOptions& model) {
    auto made = ink_measure::InkMeasurer::make(korvane_paint::ROBOTO, model);
    if (auto* problem = std::get_if<std::string>(&made)) {
      refused = "the ink could not be measured: " + *problem;
    } else {
      measurer.emplace(std::get<ink_measure::InkMeasurer>(std::move(made)));
    }
  }
  std::optional<ink_measure::InkMeasurer> measurer;
  std::string refused;
};

// The measurers of a reader's fitting threads, kept from batch to batch with the glyphs each has
// drawn: loading the font and drawing its glyphs anew for every batch cost more than the fits.
class FitterPool {
 public:
  explicit FitterPool(const ink_measure::InkOptions& model) : model_(model) {}

  std::unique_ptr<InkFitter> take() {
    const std::lock_guard lock(mutex_);
    if (idle_.empty()) {
      return std::make_unique<InkFitter>(model_);
    }
    std::unique_ptr<InkFitter> fitter = std::move(idle_.back());
    idle_.pop_back();
    return fitter;
  }

  void give_back(std::unique_ptr<InkFitter> fitter) {
    const std::lock_guard lock(mutex_);
    idle_.push_back(std::move(fitter));
  }

 private:
  ink_measure::InkOptions model_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<InkFitter>> idle_;
};

// A fitting thread's measurer, taken from the pool on its first row and given back at its end.
class PooledFitter {
 public:
  explicit PooledFitter(FitterPool* pool) : pool_(pool), fitter_(pool->take()) {}
  PooledFitter(const PooledFitter&) = delete;
  PooledFitter& operator=(const PooledFitter&) = delete;
  ~PooledFitter() { pool_->give_back(std::move(fitter_)); }
  InkFitter& operator*() const { return *fitter_; }

 private:
  FitterPool* pool_;
  std::unique_ptr<InkFitter> fitter_;
};

// Measures the ink of each drawn batch on threads of its own, so that the thread that feeds the
// reader goes on drawing the next batch meanwhile, and holds that thread back when the fitting
// is a batch behind: at most two batches' pictures are held, each row's let go once its ink is
// in. The batch's rows count as read by their reader once their ink is in. The ink gives a row's
// figures when its reader is measured by ink (its reading, if read, kept beside) and for every row
// of the outlines form.
class InkFitting {
 public:
  InkFitting(const Plan& plan, Shared& shared, PixelKeeper& keeper, std::size_t reader,
             MeasureBy measure, const ink_measure::InkOptions& model)
      : plan_(plan),
        shared_(shared),
        keeper_(keeper),
        reader_(reader),
        measure_(measure),
        fitters_(model) {}

  // Starts measuring this batch, then waits for the one before.
  void start(DrawnBatch batch) {
    thread_ = std::jthread([this, drawn = std::move(batch)]() mutable { fit(drawn); });
  }

  // Waits for the last batch.
  void finish() { thread_ = std::jthread(); }

 private:
  void fit(DrawnBatch& batch) {
    const AuditSettings& settings = plan_.settings;
    for_each_index<PooledFitter>(
        batch.rows.size(), settings.jobs, &fitters_, [&](PooledFitter& pooled, std::size_t i) {
          InkFitter& fitter = *pooled;
          RowResult& target = *batch.targets[i];
          if (target.reader_failure) {
            return;
          }
          const RowToMeasure& row = batch.rows[i];
          // The picture goes as soon as the row is done with it.
          const auto release = [&picture = batch.pictures[i]] { picture.reset(); };
          if (!batch.pictures[i]) {
            // A row not drawn because XML cannot carry it; one the reader was not asked to draw
            // keeps its reading.
            if (measure_ == MeasureBy::Ink) {
              target.measurement = text_export_spike::not_exportable(
                  text_export_spike::characters_xml_cannot_carry(row.row->text));
            }
            return;
          }
          target.ink = fitter.measurer
                           ? text_export_spike::measure_picture(
                                 row, *batch.pictures[i], settings.round_trip, *fitter.measurer)
                           : text_export_spike::RowInk{{}, {fitter.refused}};
          if (measure_ != MeasureBy::Dom || row.form == ExportForm::Outlines) {
            if (measure_ == MeasureBy::Both && text_export_spike::keeps_text(row.form)) {
              target.reading = std::move(target.measurement);
            }
            target.measurement = measurement_from_ink(row, *target.ink, settings.round_trip);
          }
          const auto worst = text_export_spike::worst_cluster(target.measurement);
          if (!fitter.measurer || !worst) {
            release();
            return;
          }
          const float deviation = target.measurement.clusters[*worst].deviation;
          const std::size_t place = batch.first_in_run + i;
          if (keeper_.wants(deviation, place)) {
            const auto& picture = *batch.pictures[i];
            const ink_measure::Raster font = fitter.measurer->draw(
                text_export_spike::row_glyphs(*row.row, row.font_size, settings.round_trip),
                picture.raster.width, picture.raster.height, picture.placement);
            keeper_.keep(
                deviation, place, &target,
                RowPixels{picture.placement.scale, picture.raster.width, picture.raster.height,
                          coverage_bytes(picture.raster), coverage_bytes(font)});
          }
          release();
        });
    shared_.measured(reader_, batch.rows.size());
  }

  const Plan& plan_;
  Shared& shared_;
  PixelKeeper& keeper_;
  std::size_t reader_;
  MeasureBy measure_;
  FitterPool fitters_;
  // Declared last: it is joined before what it uses goes.
  std::jthread thread_;
};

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
  auto* const drawer = dynamic_cast<text_export_spike::DrawingReader*>(reader.get());
  // A reader that does not draw is measured by its reading whatever is asked.
  const MeasureBy measure = drawer == nullptr ? MeasureBy::Dom : asked_measure(settings, k);
  if (reader) {
    shared.note_measure(k, measure);
  }
  const bool by_reading = measure != MeasureBy::Ink;
  // Measured by its reading alone, a reader draws only the rows of the outlines form.
  const bool outlines_only = measure == MeasureBy::Dom;
  const bool draws = drawer != nullptr &&
                     (!outlines_only || std::find(settings.forms.begin(), settings.forms.end(),
                                                  ExportForm::Outlines) != settings.forms.end());
  const std::size_t per_read = std::max<std::size_t>(settings.documents_per_read, 1);
  // A reader of several browsers reads a batch in each at once. Drawn batches go one at a time,
  // each read before it is drawn, so that a failure stops the same rows whatever the browsers.
  const std::size_t at_once =
      reader && !draws ? std::max<std::size_t>(reader->batches_at_once(), 1) : 1;
  std::vector<PendingBatch> pending;
  std::size_t documents_before = 0;
  PixelKeeper keeper(settings.rows_pictured);
  InkFitting fitting(plan, shared, keeper, k, measure,
                     drawer != nullptr ? drawer->ink_model() : ink_measure::InkOptions{});
  std::optional<ReadingAhead> ahead;
  if (reader && !draws) {
    ahead.emplace(*reader, failure, plan, shared, k);
  }
  const auto flush = [&] {
    if (ahead) {
      ahead->add(std::move(pending));
      pending.clear();
      return;
    }
    if (by_reading) {
      read_batches(pending, reader.get(), failure, plan);
    }
    for (PendingBatch& batch : pending) {
      if (draws && (!outlines_only ||
                    std::any_of(batch.rows.begin(), batch.rows.end(), [](const RowToMeasure& row) {
                      return row.form == ExportForm::Outlines;
                    }))) {
        const BatchPlace place{batch.labels, batch.first_in_run};
        auto pictures =
            draw_batch(batch.rows, batch.targets, place, *drawer, outlines_only, failure, plan);
        fitting.start(DrawnBatch{batch.first_in_run, std::move(batch.rows),
                                 std::move(batch.targets), std::move(pictures)});
      } else {
        shared.measured(k, batch.rows.size());
      }
    }
    pending.clear();
  };
  for (std::size_t l = 0; l < plan.labels.size(); ++l) {
    for (std::size_t r = 0; r < plan.rows[l].size(); ++r) {
      for (std::size_t f = 0; f < settings.forms.size(); ++f) {
        if (pending.empty() || pending.back().rows.size() == per_read) {
          if (pending.size() == at_once) {
            flush();
          }
          pending.push_back(PendingBatch{{}, {}, {}, documents_before});
        }
        PendingBatch& batch = pending.back();
        batch.rows.push_back(plan.to_measure(l, r, f));
        batch.targets.push_back(&plan.slot(l, r, f, k));
        batch.labels.push_back(l);
        ++documents_before;
      }
    }
  }
  if (!pending.empty()) {
    flush();
  }
  if (ahead) {
    ahead->finish();
  }
  fitting.finish();
  keeper.hand_out();
  if (failure) {
    shared.note_failure(k, *failure);
  }
}

// A worker's own readers, each made on the worker's first label.
struct WorkerReaders {
  explicit WorkerReaders(const Plan& plan) {
    for (const KnownReader& known : plan.settings.readers) {
      // The empty entries keep both vectors indexed by the reader's place in the settings, which
      // read_label relies on.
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
    shared.measured(k, documents);
  }
}

}  // namespace

std::vector<KnownReader> known_readers(const ReaderPrograms& programs) {
  std::vector<KnownReader> known;
  for (const text_export_spike::ReaderEntry& entry : text_export_spike::reader_list()) {
    const auto given = programs.given.find(entry.name);
    const std::optional<std::filesystem::path> program = text_export_spike::program_for(
        entry, given == programs.given.end() ? std::nullopt : std::optional(given->second),
        programs.path_variable);
    const std::size_t pages = programs.pages;
    known.push_back(
        KnownReader{std::string(entry.name),
                    [&entry, program, pages]() -> text_export_spike::MadeReader {
                      if (entry.runs_program() && !program) {
                        return ReaderFailure{text_export_spike::not_found_message(entry)};
                      }
                      return entry.make({program.value_or(std::filesystem::path()), pages});
                    },
                    entry.one_per_run, program.value_or(std::filesystem::path()), entry.measure,
                    std::string(entry.reading), entry.memory});
  }
  return known;
}

std::variant<KnownReader, std::string> command_reader(const std::string& name,
                                                      std::string_view command,
                                                      const std::string& path_variable) {
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
  if (!plain) {
    return "\"" + name + "\" is not a reader name (letters, digits, '-' and '_')";
  }
  if (text_export_spike::reader_named(name) != nullptr) {
    return "\"" + name + "\" is the name of a known reader";
  }
  auto words = text_export_spike::split_command(command);
  if (auto* problem = std::get_if<std::string>(&words)) {
    return name + ": " + *problem;
  }
  text_export_spike::CommandReaderOptions options{
      name, std::get<std::vector<std::string>>(std::move(words)), path_variable};
  const std::filesystem::path program =
      text_export_spike::command_program(options).value_or(std::filesystem::path());
  return KnownReader{
      name,           [options] { return text_export_spike::make_command_reader(options); },
      false,          program,
      MeasureBy::Dom, "the ink of its picture or its PDF's glyph origins"};
}

std::variant<AuditResult, AuditFailure> run_audit(const AuditSettings& settings,
                                                  const Progress& progress) {
  text_export_spike::HarvestSettings harvest_settings = settings.harvest;
  harvest_settings.jobs = settings.jobs;
  auto harvested = text_export_spike::harvest(settings.files, harvest_settings);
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

  Shared shared(settings.readers.size(), result.labels.size(), progress);
  Plan plan{settings,
            result.labels,
            std::vector<std::vector<Row>>(result.labels.size()),
            {},
            text_export_spike::document_head(settings.round_trip)};
  for_each_index<text_export_spike::Layouter>(
      result.labels.size(), settings.jobs, !settings.round_trip.hinting,
      [&plan, &shared](text_export_spike::Layouter& layouter, std::size_t l) {
        LabelResult& label = plan.labels[l];
        label.skipped = text_export_spike::undrawable_size(
            label.label.label.size, plan.settings.round_trip, label.label.size_as_written);
        if (!label.skipped) {
          plan.rows[l] = layouter.lay(label.label.label, plan.settings.round_trip.scale,
                                      plan.settings.round_trip.pixels_per_point);
        }
        shared.laid_out();
      });
  for (std::size_t l = 0; l < result.labels.size(); ++l) {
    for (std::size_t r = 0; r < plan.rows[l].size(); ++r) {
      for (const ExportForm form : settings.forms) {
        for (std::size_t k = 0; k < settings.readers.size(); ++k) {
          result.labels[l].rows.push_back(RowResult{
              r, plan.rows[l][r].text, form, k, std::nullopt, {}, std::nullopt, std::nullopt});
        }
      }
    }
  }

  std::size_t rows_per_reader = 0;
  for (const std::vector<Row>& rows : plan.rows) {
    rows_per_reader += rows.size() * settings.forms.size();
  }
  shared.readers_start(rows_per_reader);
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
                    plan.to_measure(l, r, f), plan.settings.round_trip, plan.head, finder.builtin);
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
  shared.finish(result, settings);
  return result;
}

std::string measuring_text(const ReaderMeasuring& measuring) {
  switch (measuring.by) {
    case MeasureBy::Dom:
      return measuring.reading;
    case MeasureBy::Ink:
      return "its ink";
    case MeasureBy::Both:
      return "its ink, " + measuring.reading + " beside";
  }
  return measuring.reading;
}

std::string_view measure_name(MeasureBy measure) {
  for (const auto& [known, name] : MEASURE_NAMES) {
    if (known == measure) {
      return name;
    }
  }
  return {};
}

std::optional<MeasureBy> measure_named(std::string_view name) {
  for (const auto& [measure, known] : MEASURE_NAMES) {
    if (known == name) {
      return measure;
    }
  }
  return std::nullopt;
}

std::string_view form_name(ExportForm form) {
  for (const auto& [known, name] : FORM_NAMES) {
    if (known == form) {
      return name;
    }
  }
  return {};
}

std::vector<std::string> form_names() {
  std::vector<std::string> names;
  for (const ExportForm form : text_export_spike::EXPORT_FORMS) {
    names.emplace_back(form_name(form));
  }
  return names;
}

// The name must match the table exactly, letter case included.
std::optional<ExportForm> form_named(std::string_view name) {
  for (const auto& [form, known] : FORM_NAMES) {
    if (known == name) {
      return form;
    }
  }
  return std::nullopt;
}

}  // namespace text_export_audit
