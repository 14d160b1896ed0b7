#include "browser_pages.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser_thread.hpp"

namespace text_export_spike::browser {
namespace {

// Where one browser's share of a batch begins, and how many documents it holds.
struct Share {
  std::size_t first = 0;
  std::size_t count = 0;
};

// Contiguous shares, as even as they can be, none empty: a batch smaller than the number of
// browsers leaves the last ones idle.
std::vector<Share> shares_of(std::size_t documents, std::size_t browsers) {
  std::vector<Share> shares;
  const std::size_t used = std::min(documents, browsers);
  std::size_t first = 0;
  for (std::size_t i = 0; i < used; ++i) {
    const std::size_t count = documents / used + (i < documents % used ? 1 : 0);
    shares.push_back(Share{first, count});
    first += count;
  }
  return shares;
}

// A failure of one browser's share, its documents counted within the whole batch.
ReaderFailure in_batch(ReaderFailure failure, std::size_t first) {
  if (failure.documents) {
    for (std::size_t& index : failure.documents->indices) {
      index += first;
    }
    failure.message = failure.documents->before + describe_documents(failure.documents->indices) +
                      failure.documents->after;
  }
  return failure;
}

class BrowserPages final : public BrowserReader {
 public:
  BrowserPages(std::shared_ptr<const Launcher> launcher, const BrowserOptions& options,
               std::unique_ptr<BrowserThread> first)
      : launcher_(std::move(launcher)),
        options_(options),
        pages_(options.pages),
        identity_(first->browser().identity()),
        process_(first->browser().browser_process()),
        profile_(first->browser().profile_directory()) {
    options_.pages = 1;
    browsers_.push_back(std::move(first));
  }
  BrowserPages(const BrowserPages&) = delete;
  BrowserPages& operator=(const BrowserPages&) = delete;
  ~BrowserPages() override { stop_all(browsers_); }

  [[nodiscard]] ReaderIdentity identity() const override { return identity_; }
  [[nodiscard]] pid_t browser_process() const override { return process_; }
  [[nodiscard]] std::filesystem::path profile_directory() const override { return profile_; }

  [[nodiscard]] ReadResult read(std::span<const Document> documents) override {
    return spread<DocumentReading>(
        documents, [](BrowserReader& browser, auto share) { return browser.read(share); });
  }

  [[nodiscard]] std::size_t batches_at_once() const override { return pages_; }

  // Each batch whole in a browser of its own, so that a browser lays out as many documents a
  // read as it would alone. Browser b reads batches b, b + browsers, ... in turn, up to its first
  // failure; the results are taken in the batches' order up to the first failure among them.
  [[nodiscard]] std::vector<ReadResult> read_batches(
      std::span<const std::span<const Document>> batches) override {
    std::vector<ReadResult> results;
    if (batches.empty()) {
      return results;
    }
    if (failure_) {
      results.emplace_back(*failure_);
      return results;
    }
    const std::size_t used = std::min(batches.size(), pages_);
    if (auto failed = start_browsers(used)) {
      results.emplace_back(std::move(*failed));
      return results;
    }
    std::vector<std::optional<ReadResult>> read(batches.size());
    for (std::size_t b = 0; b < used; ++b) {
      browsers_[b]->begin([&read, batches, b, used](BrowserReader& browser) {
        for (std::size_t i = b; i < batches.size(); i += used) {
          read[i].emplace(browser.read(batches[i]));
          if (std::holds_alternative<ReaderFailure>(*read[i])) {
            return;
          }
        }
      });
    }
    for (std::size_t b = 0; b < used; ++b) {
      browsers_[b]->finish();
    }
    for (std::optional<ReadResult>& each : read) {
      if (!each) {
        break;
      }
      if (auto* failed = std::get_if<ReaderFailure>(&*each)) {
        results.emplace_back(fail(std::move(*failed)));
        break;
      }
      results.push_back(std::move(*each));
    }
    return results;
  }

  [[nodiscard]] DrawResult draw(std::span<const Document> documents, double scale) override {
    return spread<DocumentPicture>(documents, [scale](BrowserReader& browser, auto share) {
      return browser.draw(share, scale);
    });
  }

 private:
  // Each share read by its own browser at once, on the browser's thread; the results joined in
  // the batch's order. A failure of any browser fails the reader, which then stops them all
  // (the first failure in the batch's order is the one told).
  template <class Each, class Call>
  std::variant<std::vector<Each>, ReaderFailure> spread(std::span<const Document> documents,
                                                        const Call& call) {
    using Result = std::variant<std::vector<Each>, ReaderFailure>;
    if (failure_) {
      return *failure_;
    }
    const std::vector<Share> shares = shares_of(documents.size(), pages_);
    if (auto failed = start_browsers(shares.size())) {
      return std::move(*failed);
    }
    std::vector<std::optional<Result>> results(shares.size());
    for (std::size_t i = 0; i < shares.size(); ++i) {
      browsers_[i]->begin(
          [&results, &call, documents, share = shares[i], i](BrowserReader& browser) {
            results[i].emplace(call(browser, documents.subspan(share.first, share.count)));
          });
    }
    for (std::size_t i = 0; i < shares.size(); ++i) {
      browsers_[i]->finish();
    }
    std::vector<Each> joined;
    joined.reserve(documents.size());
    for (std::size_t i = 0; i < shares.size(); ++i) {
      if (auto* failed = std::get_if<ReaderFailure>(&*results[i])) {
        return fail(in_batch(std::move(*failed), shares[i].first));
      }
      for (Each& each : std::get<std::vector<Each>>(*results[i])) {
        joined.push_back(std::move(each));
      }
    }
    return joined;
  }

  // Browsers are started when a batch first needs them, all that it needs at once, so that a
  // run of a few rows does not start a browser for every core.
  std::optional<ReaderFailure> start_browsers(std::size_t needed) {
    const std::size_t running = browsers_.size();
    while (browsers_.size() < needed) {
      browsers_.push_back(std::make_unique<BrowserThread>(*launcher_, options_));
    }
    for (std::size_t i = running; i < browsers_.size(); ++i) {
      if (auto failed = browsers_[i]->started()) {
        return fail(std::move(*failed));
      }
    }
    return std::nullopt;
  }

  ReaderFailure fail(ReaderFailure failure) {
    failure_ = ReaderFailure{failure.message};
    stop_all(browsers_);
    return failure;
  }

  std::shared_ptr<const Launcher> launcher_;
  BrowserOptions options_;
  std::size_t pages_;
  std::vector<std::unique_ptr<BrowserThread>> browsers_;
  ReaderIdentity identity_;
  pid_t process_;
  std::filesystem::path profile_;
  std::optional<ReaderFailure> failure_;
};

}  // namespace

std::variant<std::unique_ptr<BrowserReader>, ReaderFailure> launch_pages(
    std::shared_ptr<const Launcher> launcher, const BrowserOptions& options) {
  if (options.pages <= 1) {
    return launch(*launcher, options);
  }
  BrowserOptions one = options;
  one.pages = 1;
  auto first = std::make_unique<BrowserThread>(*launcher, one);
  if (auto failed = first->started()) {
    return std::move(*failed);
  }
  return std::unique_ptr<BrowserReader>(
      std::make_unique<BrowserPages>(std::move(launcher), options, std::move(first)));
}

}  // namespace text_export_spike::browser
