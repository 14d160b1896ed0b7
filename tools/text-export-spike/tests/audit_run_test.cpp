// How the audit spreads its work: a reader made once per run reads every row in batches beside
// the workers, and the readers of a run are set side by side.
#include <text_export_audit/audit.hpp>
#include <text_export_audit/reader_comparison.hpp>
#include <text_export_audit/reports.hpp>
#include <text_export_audit/verdict.hpp>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <text_export_spike/builtin_reader.hpp>

#include "placed_clusters.hpp"

namespace text_export_audit {
namespace {

using text_export_spike::DocumentReading;
using text_export_spike::ExportForm;
using text_export_spike::ReaderFailure;
using text_export_spike::ReaderIdentity;
using text_export_spike::ReadResult;

// What the counted readers of one run did.
struct ReaderLog {
  std::atomic<int> made{0};
  std::mutex mutex;
  std::vector<std::size_t> batches;
  std::vector<std::thread::id> threads;
  // The number of batches of each read_batches call.
  std::vector<std::size_t> groups;
  // Reads under way now, and the most ever under way at once.
  std::atomic<int> reading{0};
  std::atomic<int> most_at_once{0};
};

// Counts a read as over when it returns.
struct Leaving {
  std::atomic<int>& reading;
  ~Leaving() { --reading; }
};

// The built-in reader under another name, writing down every batch it is given; it fails from
// its `fail_at`-th read on (counted from 0) when asked to, while reading `failing` of the batch
// when they are given. It reads `at_once` batches at a time, one after the other.
class CountedReader final : public text_export_spike::Reader {
 public:
  CountedReader(std::shared_ptr<ReaderLog> log, std::optional<std::size_t> fail_at,
                std::vector<std::size_t> failing, std::size_t at_once)
      : log_(std::move(log)), fail_at_(fail_at), failing_(std::move(failing)), at_once_(at_once) {}

  [[nodiscard]] ReaderIdentity identity() const override { return {"counted", "1"}; }

  [[nodiscard]] std::size_t batches_at_once() const override { return at_once_; }

  [[nodiscard]] std::vector<ReadResult> read_batches(
      std::span<const std::span<const text_export_spike::Document>> batches) override {
    {
      const std::lock_guard lock(log_->mutex);
      log_->groups.push_back(batches.size());
    }
    return Reader::read_batches(batches);
  }

  [[nodiscard]] ReadResult read(std::span<const text_export_spike::Document> documents) override {
    const int now = ++log_->reading;
    log_->most_at_once = std::max(log_->most_at_once.load(), now);
    const Leaving leaving{log_->reading};
    const std::lock_guard lock(log_->mutex);
    if (fail_at_ && log_->batches.size() >= *fail_at_) {
      if (!failing_.empty()) {
        text_export_spike::FailedDocuments failed{failing_, "counted failed while reading ",
                                                  ": hung"};
        return ReaderFailure{"(as counted in the batch)", std::move(failed)};
      }
      return ReaderFailure{"counted: gone at read " + std::to_string(log_->batches.size())};
    }
    log_->batches.push_back(documents.size());
    log_->threads.push_back(std::this_thread::get_id());
    return builtin_.read(documents);
  }

 private:
  std::shared_ptr<ReaderLog> log_;
  std::optional<std::size_t> fail_at_;
  std::vector<std::size_t> failing_;
  std::size_t at_once_;
  text_export_spike::BuiltinReader builtin_;
};

KnownReader counted(const std::shared_ptr<ReaderLog>& log, bool one_per_run,
                    std::optional<std::size_t> fail_at = std::nullopt,
                    std::vector<std::size_t> failing = {}, std::size_t at_once = 1) {
  return KnownReader{
      "counted",
      [log, fail_at, failing,
       at_once]() -> std::variant<std::unique_ptr<text_export_spike::Reader>, ReaderFailure> {
        ++log->made;
        return std::make_unique<CountedReader>(log, fail_at, failing, at_once);
      },
      one_per_run};
}

class AuditRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // ctest runs each case as a process of its own, several at once: each writes its own file.
    const std::filesystem::path path =
        std::filesystem::path(::testing::TempDir()) /
        ("audit_run_labels_" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
         std::to_string(::getpid()) + ".json");
    // Twelve labels, two of them wrapped onto several rows, one too large to draw.
    std::string list = "[";
    // Sizes run from 8 to 19 except for label 5, which gets 3000 and so ends up without rows. The
    // last number is 60 for labels 0, 4 and 8 and 1000 for the others.
    for (int i = 0; i < 12; ++i) {
      const std::string size = i == 5 ? "3000" : std::to_string(8 + i);
      list += std::string(i > 0 ? ",\n" : "") +
              R"({"TextWrapped": [[[0, 0], [1, 1]], ["Min", "Min"], "Label )" + std::to_string(i) +
              R"( office affinity fluff and more words", [)" + size +
              R"(, "Proportional"], [0, 0, 0, 255], )" + (i % 4 == 0 ? "60" : "1000") + "]}";
    }
    list += "]";
    // The temporary stream is closed at the end of this statement, so the whole list is on disk
    // before an audit opens the file.
    std::ofstream(path) << list;
    settings_.files = {path.string()};
    // The tests count on the twelve labels of the file being the only ones: the progress total has
    // to be 12.
    settings_.harvest.samples = false;
    settings_.forms = {ExportForm::TextLength, ExportForm::XList};
    // Must stay the first reader: the tests tell the rows apart by index, 0 for this one and 1 for
    // their own.
    settings_.readers = {known_readers().front()};
  }

  // For tests that need no progress calls. The check is an EXPECT because ASSERT returns without a
  // value, which a function with a result cannot do; if the audit gave an error instead, std::get
  // throws and the test fails there.
  static AuditResult run(const AuditSettings& settings) {
    auto got = run_audit(settings, {});
    EXPECT_TRUE(std::holds_alternative<AuditResult>(got));
    return std::get<AuditResult>(std::move(got));
  }

  static std::string json_of(const AuditResult& result, const AuditSettings& settings) {
    return json_report(build_verdict(result, settings, {}, 10, {"0", "", ""}));
  }

  AuditSettings settings_;
};

TEST_F(AuditRun, AReaderMadeOncePerRunReadsEveryRowInBatchesWhateverTheJobs) {
  std::string first_json;
  for (const unsigned jobs : {1U, 4U}) {
    const auto log = std::make_shared<ReaderLog>();
    AuditSettings settings = settings_;
    settings.readers.push_back(counted(log, true));
    settings.jobs = jobs;
    settings.documents_per_read = 5;
    // Each call moves one count on by the work just done: a label laid out, or a reader's rows.
    std::vector<RunProgress> reports;
    auto got = run_audit(settings, [&](const RunProgress& now) { reports.push_back(now); });
    ASSERT_TRUE(std::holds_alternative<AuditResult>(got));
    const AuditResult& result = std::get<AuditResult>(got);
    std::size_t rows = 0;
    std::size_t labels_with_rows = 0;
    for (const LabelResult& label : result.labels) {
      rows += label.rows.size() / settings.readers.size();
      labels_with_rows += label.rows.empty() ? 0 : 1;
    }
    // The built-in reader reports after each label it read, the counted one after each batch.
    ASSERT_EQ(reports.size(), 12u + 1u + labels_with_rows + (rows + 4) / 5) << jobs << " jobs";
    for (std::size_t i = 0; i < 12; ++i) {
      EXPECT_EQ(reports[i].labels_laid_out, i + 1);
      EXPECT_EQ(reports[i].labels, 12u);
      EXPECT_TRUE(reports[i].rows_read.empty());
    }
    EXPECT_EQ(reports[12].rows_read, (std::vector<std::size_t>{0, 0}));
    EXPECT_EQ(reports[12].rows, rows);
    for (std::size_t i = 13; i < reports.size(); ++i) {
      const auto& before = reports[i - 1].rows_read;
      const auto& now = reports[i].rows_read;
      EXPECT_TRUE((now[0] > before[0] && now[1] == before[1]) ||
                  (now[0] == before[0] && now[1] > before[1]))
          << i;
    }
    // It ends with every reader's every row.
    EXPECT_EQ(reports.back().rows_read, (std::vector<std::size_t>{rows, rows}));
    EXPECT_EQ(log->made, 1) << jobs << " jobs";
    std::size_t documents = 0;
    for (const LabelResult& label : result.labels) {
      for (const RowResult& row : label.rows) {
        documents += row.reader == 1 ? 1 : 0;
        EXPECT_FALSE(row.reader_failure);
      }
    }
    ASSERT_GT(documents, 10u);
    // Full batches but the last, one read at a time, none on the caller's thread (the next
    // batch's documents are written on another thread while the reader reads).
    ASSERT_EQ(log->batches.size(), (documents + 4) / 5);
    for (std::size_t i = 0; i + 1 < log->batches.size(); ++i) {
      EXPECT_EQ(log->batches[i], 5u);
    }
    EXPECT_EQ(log->batches.back(), documents - 5 * (log->batches.size() - 1));
    EXPECT_EQ(log->most_at_once, 1);
    for (const std::thread::id thread : log->threads) {
      EXPECT_NE(thread, std::this_thread::get_id());
    }
    ASSERT_EQ(result.readers.size(), 2u);
    EXPECT_EQ(result.readers[1].name, "counted");
    // The same reader twice: every row is placed alike by both.
    for (const LabelResult& label : result.labels) {
      for (const ReaderDifference& difference : reader_differences(label)) {
        EXPECT_EQ(difference.deviation, 0.0F);
        EXPECT_GT(difference.clusters, 0u);
      }
    }
    const std::string json = json_of(result, settings);
    if (first_json.empty()) {
      first_json = json;
    } else {
      EXPECT_EQ(json, first_json) << "1 job and 4 jobs differ";
    }
  }
}

// Every document embeds the whole font: a worker's reader given a wrapped label's documents at
// once would hold as many fonts as the label has rows.
TEST_F(AuditRun, AReaderMadeByEveryWorkerReadsOneDocumentAtATime) {
  const auto log = std::make_shared<ReaderLog>();
  settings_.readers.push_back(counted(log, false));
  settings_.jobs = 1;
  const AuditResult result = run(settings_);
  EXPECT_EQ(log->made, 1);
  std::size_t documents = 0;
  std::size_t wrapped_labels = 0;
  for (const LabelResult& label : result.labels) {
    std::size_t of_label = 0;
    for (const RowResult& row : label.rows) {
      of_label += row.reader == 1 ? 1 : 0;
      EXPECT_FALSE(row.reader_failure);
    }
    documents += of_label;
    wrapped_labels += of_label > settings_.forms.size() ? 1 : 0;
  }
  ASSERT_GT(wrapped_labels, 0u);
  ASSERT_EQ(log->batches.size(), documents);
  for (const std::size_t batch : log->batches) {
    EXPECT_EQ(batch, 1u);
  }
  EXPECT_EQ(result.reader_failures.size(), 0u);
}

// Read one batch at a time, or three at once (the failing one the last of its three, then the
// first of its three): what was read before the failure is kept either way.
TEST_F(AuditRun, AReaderThatFailsMidRunKeepsWhatItReadAndTheOtherReadersResults) {
  for (const std::size_t at_once : {1U, 3U, 2U}) {
    const auto log = std::make_shared<ReaderLog>();
    AuditSettings settings = settings_;
    settings.readers.push_back(counted(log, true, 2, {}, at_once));
    settings.jobs = 3;
    settings.documents_per_read = 4;
    const AuditResult result = run(settings);
    ASSERT_EQ(result.reader_failures.size(), 1u) << at_once;
    EXPECT_EQ(result.reader_failures[0], "counted: gone at read 2") << at_once;
    std::size_t read = 0;
    std::size_t failed = 0;
    for (const LabelResult& label : result.labels) {
      for (const RowResult& row : label.rows) {
        if (row.reader == 0) {
          EXPECT_TRUE(compared(row)) << row.text;
          continue;
        }
        if (row.reader_failure) {
          EXPECT_EQ(*row.reader_failure, "counted: gone at read 2") << at_once;
          EXPECT_TRUE(row.measurement.clusters.empty()) << at_once;
          ++failed;
          // Rows are given in order: nothing after the failure was read.
          EXPECT_EQ(read, 8u) << at_once;
        } else {
          EXPECT_TRUE(compared(row)) << row.text;
          ++read;
        }
      }
    }
    EXPECT_EQ(read, 8u) << at_once;
    EXPECT_GT(failed, 0u) << at_once;
  }
}

// A reader that reads several batches at once is given the same batches, whole, as many at a
// time as it reads, and the run's results are the same bytes.
TEST_F(AuditRun, AReaderThatReadsSeveralBatchesAtOnceIsGivenTheSameBatches) {
  std::string first_json;
  std::vector<std::size_t> first_batches;
  for (const std::size_t at_once : {1U, 3U}) {
    const auto log = std::make_shared<ReaderLog>();
    AuditSettings settings = settings_;
    settings.readers.push_back(counted(log, true, std::nullopt, {}, at_once));
    settings.jobs = 2;
    settings.documents_per_read = 5;
    const AuditResult result = run(settings);
    EXPECT_TRUE(result.reader_failures.empty());
    if (at_once == 1) {
      first_batches = log->batches;
      first_json = json_of(result, settings);
      // One batch is read as a batch, not as a group of one.
      EXPECT_TRUE(log->groups.empty());
      continue;
    }
    EXPECT_EQ(log->batches, first_batches);
    ASSERT_FALSE(log->groups.empty());
    std::size_t grouped = 0;
    for (std::size_t g = 0; g < log->groups.size(); ++g) {
      grouped += log->groups[g];
      if (g + 1 < log->groups.size()) {
        EXPECT_EQ(log->groups[g], at_once) << "group " << g;
      }
    }
    // The last group may be a single batch, read as a batch.
    EXPECT_GE(grouped + 1, first_batches.size());
    EXPECT_LE(grouped, first_batches.size());
    EXPECT_EQ(json_of(result, settings), first_json);
  }
}

// A reader counts the documents of the batch it was given; the run says which of its own they
// were and which labels' rows they hold.
TEST_F(AuditRun, AFailureWhileReadingNamesTheDocumentsOfTheRunAndTheirRows) {
  struct Case {
    const char* what;
    bool one_per_run;
    std::size_t per_read;
    std::size_t fail_at;
    std::vector<std::size_t> failing;
    std::string expected;  // with "{file}" for the draw list's path
  };
  const Case cases[] = {
      {"the first batch, rows of one label",
       true,
       64,
       0,
       {2, 3},
       "counted failed while reading documents 2 to 3 of the run ({file} operation 0 row 1): hung"},
      // Label 0 wraps onto three rows, two documents each: label 1 starts at document 6.
      {"a later batch is counted on",
       true,
       4,
       2,
       {1, 2},
       "counted failed while reading documents 9 to 10 of the run ({file} operation 2 row 0; "
       "{file} operation 3 row 0): hung"},
      {"rows of several labels",
       true,
       64,
       0,
       {0, 5, 7, 12},
       "counted failed while reading documents 0, 5, 7, 12 of the run ({file} operation 0 rows 0, "
       "2; {file} operation 1 row 0; {file} operation 4 row 0): hung"},
      {"a reader made per worker reads one document at a time",
       false,
       64,
       3,
       {0},
       "counted failed while reading the document of {file} operation 0 row 1: hung"},
  };
  // Read one batch at a time or several at once, the documents are counted in the run alike.
  for (const std::size_t at_once : {1U, 3U}) {
    for (const Case& c : cases) {
      const auto log = std::make_shared<ReaderLog>();
      AuditSettings settings = settings_;
      settings.readers.push_back(counted(log, c.one_per_run, c.fail_at, c.failing, at_once));
      settings.documents_per_read = c.per_read;
      const AuditResult result = run(settings);
      ASSERT_EQ(result.reader_failures.size(), 1u) << c.what;
      std::string expected = c.expected;
      const std::string& file = settings.files.front();
      for (std::size_t at = expected.find("{file}"); at != std::string::npos;
           at = expected.find("{file}", at + file.size())) {
        expected.replace(at, 6, file);
      }
      EXPECT_EQ(result.reader_failures[0], expected) << c.what << ", " << at_once << " at once";
    }
  }
  // The layout the cases count on.
  const AuditResult plain = run(settings_);
  EXPECT_EQ(plain.labels[0].rows.size(), 3 * settings_.forms.size());
  EXPECT_EQ(plain.labels[1].rows.size(), settings_.forms.size());
}

TEST_F(AuditRun, AReaderThatCannotStartFailsEveryRowOfItsOwnOnly) {
  settings_.readers.push_back(KnownReader{
      "absent",
      []() -> std::variant<std::unique_ptr<text_export_spike::Reader>, ReaderFailure> {
        // The maker itself fails, so there is no reader to ask for its identity.
        return ReaderFailure{"absent is not installed; install the Debian package \"absent\""};
      },
      true});
  const AuditResult result = run(settings_);
  ASSERT_EQ(result.reader_failures.size(), 1u);
  EXPECT_NE(result.reader_failures[0].find("Debian package"), std::string::npos);
  ASSERT_EQ(result.readers.size(), 2u);
  // The name is there although no reader was made.
  EXPECT_EQ(result.readers[1].name, "absent");
  for (const LabelResult& label : result.labels) {
    for (const RowResult& row : label.rows) {
      // Equality checks both directions at once: every row of the absent reader has a failure and
      // no row of the built-in one does.
      EXPECT_EQ(row.reader == 1, row.reader_failure.has_value());
    }
  }
}

TEST_F(AuditRun, NothingToReadStartsNoReader) {
  const auto log = std::make_shared<ReaderLog>();
  settings_.readers.push_back(counted(log, true));
  // Matches none of the "Label ..." texts, so no rows are left to read and the maker must not be
  // called.
  settings_.filter = "no label holds this";
  const AuditResult result = run(settings_);
  EXPECT_TRUE(result.labels.empty());
  EXPECT_EQ(log->made, 0);
}

// A row of two readers, the second with a cluster left out, and a third that failed the row.
LabelResult three_reader_label() {
  LabelResult label{{{"fix", 10.0F, std::nullopt}, text_export_spike::DrawListOrigin{"a.json", 0}},
                    std::nullopt,
                    {}};
  const auto row = [](std::size_t reader,
                      const std::vector<text_export_test::PlacedCluster>& clusters) {
    RowResult result{
        0, "fix", ExportForm::TextLength, reader, std::nullopt, {}, std::nullopt, std::nullopt};
    text_export_test::add_clusters(result.measurement, clusters);
    return result;
  };
  label.rows.push_back(
      row(0, {{0, "fi", 0.0F, 0.0F, 0.0F, false}, {2, "x", 5.0F, 5.25F, 0.25F, false}}));
  label.rows.push_back(row(1, {{0, "f", 0.0F, 0.0F, 0.0F, false},
                               {1, "i", 2.5F, 0.0F, 2.5F, false, true},
                               {2, "x", 5.0F, 5.0F, 0.0F, false}}));
  RowResult failed = row(2, {});
  failed.reader_failure = "gone";
  label.rows.push_back(std::move(failed));
  return label;
}

TEST(ReaderComparison, ReadersAreSetSideBySideOnTheClustersBothCompared) {
  const LabelResult label = three_reader_label();
  const std::vector<ReaderDifference> differences = reader_differences(label);
  ASSERT_EQ(differences.size(), 1u);  // the failed reader takes no part
  EXPECT_EQ(differences[0].first, 0u);
  EXPECT_EQ(differences[0].second, 1u);
  EXPECT_EQ(differences[0].clusters, 2u);
  EXPECT_EQ(differences[0].deviation, 0.25F);
  EXPECT_EQ(differences[0].char_index, 2u);
}

TEST(ReaderComparison, VerdictAndReportsShowEveryReaderAndEveryPair) {
  AuditSettings settings;
  settings.readers = {KnownReader{"builtin", {}, false}, KnownReader{"other", {}, true},
                      KnownReader{"third", {}, true}};
  AuditResult result;
  result.readers = {{"builtin", "1"}, {"other", "2", {"positions are quantized"}}, {"third", "3"}};
  result.labels.push_back(three_reader_label());
  result.reader_failures = {"third: gone"};
  const Verdict verdict = build_verdict(result, settings, Threshold{0.1F, {}}, 10, {"0", "", ""});
  ASSERT_EQ(verdict.pairs.size(), 3u);
  ASSERT_TRUE(verdict.pairs[0].deviation);
  EXPECT_EQ(verdict.pairs[0].deviation->max, 0.25F);
  EXPECT_EQ(verdict.pairs[0].deviation->count, 2u);
  EXPECT_EQ(verdict.pairs[0].worst_label, 0u);
  EXPECT_FALSE(verdict.pairs[1].deviation);
  ASSERT_EQ(verdict.cells.size(), 3u);
  EXPECT_EQ(verdict.cells[1].left_out, 1u);
  EXPECT_EQ(verdict.cells[2].rows[static_cast<std::size_t>(RowStatus::ReaderFailed)], 1u);

  const std::string text = text_report(verdict);
  EXPECT_NE(text.find(": export text-length; readers builtin 1, other 2, third 3\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nother differs from the built-in reader (as its tests measure):\n"
                      "  positions are quantized\nbetween readers"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  text-length: builtin / other     max 0.2500, 95th percentile 0.2500 over "
                      "2 clusters; largest in a.json operation 0 row 0 \"fix\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  text-length: builtin / third     nothing compared by both\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("  text-length / other              max 0.0000, 95th percentile 0.0000 over 2 "
                "clusters (1 left out); largest in a.json operation 0 row 0 \"fix\"; "
                "threshold 0.1: passed\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("  text-length / third              nothing compared; 1 of 1 rows not "
                      "measured; threshold 0.1: not measured\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("threshold 0.1 pt: exceeded by text-length / builtin (0.2500 pt); "),
            std::string::npos)
      << text;

  const std::string json = json_report(verdict);
  EXPECT_NE(
      json.find(
          R"("readers":[{"name":"builtin","version":"1","differences":[],"measure":"dom","measured_by":"its own reading"},{"name":"other","version":"2","differences":["positions are quantized"],"measure":"dom","measured_by":"its own reading"},)"),
      std::string::npos)
      << json;
  EXPECT_NE(
      json.find(
          R"("between_readers":[{"row":0,"export":"text-length","readers":["builtin","other"],"clusters":2,"deviation":0.25,"index":2}])"),
      std::string::npos)
      << json;
  EXPECT_NE(
      json.find(
          R"({"index":1,"text":"i","screen_x":2.5,"reader_x":0,"deviation":2.5,"missing_glyph":false,"font_not_used":false,"left_out":true})"),
      std::string::npos)
      << json;
  EXPECT_NE(
      json.find(
          R"("pairs":[{"export":"text-length","readers":["builtin","other"],"deviation":{"count":2,"median":0,"p95":0.25,"p99":0.25,"max":0.25},"worst":{"label":0,"row":0}},{"export":"text-length","readers":["builtin","third"],"deviation":null,"worst":null})"),
      std::string::npos)
      << json;

  const std::string junit = junit_report(verdict);
  EXPECT_NE(junit.find("row 0 text-length / builtin: deviation 0.2500 pt\n"
                       "row 0 text-length / other: deviation 0.0000 pt\n"
                       "row 0 text-length / third: reader failed: the reader failed: gone\n"
                       "row 0 text-length: builtin and other 0.2500 pt apart\n</system-out>"),
            std::string::npos)
      << junit;
  EXPECT_NE(junit.find("<testcase classname=\"text-export-audit\" name=\"the run\">\n"
                       "      <error message=\"reader failure: third: gone\"/>"),
            std::string::npos)
      << junit;
  EXPECT_NE(junit.find("tests=\"2\" failures=\"1\" errors=\"1\" skipped=\"0\""), std::string::npos)
      << junit;
}

}  // namespace
}  // namespace text_export_audit
