#include "browser_pages.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
  explicit BrowserPages(std::vector<std::unique_ptr<BrowserReader>> browsers)
      : browsers_(std::move(browsers)),
        identity_(browsers_.front()->identity()),
        process_(browsers_.front()->browser_process()),
        profile_(browsers_.front()->profile_directory()) {}

  [[nodiscard]] ReaderIdentity identity() const override { return identity_; }
  [[nodiscard]] pid_t browser_process() const override { return process_; }
  [[nodiscard]] std::filesystem::path profile_directory() const override { return profile_; }

  [[nodiscard]] ReadResult read(std::span<const std::string> documents) override {
    return spread<DocumentReading>(
        documents, [](BrowserReader& browser, auto share) { return browser.read(share); });
  }

  [[nodiscard]] DrawResult draw(std::span<const std::string> documents, double scale) override {
    return spread<DocumentPicture>(documents, [scale](BrowserReader& browser, auto share) {
      return browser.draw(share, scale);
    });
  }

 private:
  // Each share read by its own browser at once, the first on the calling thread; the results
  // joined in the batch's order. A failure of any browser fails the reader, which then stops
  // them all (the first failure in the batch's order is the one told).
  template <class Each, class Call>
  std::variant<std::vector<Each>, ReaderFailure> spread(std::span<const std::string> documents,
                                                        const Call& call) {
    using Result = std::variant<std::vector<Each>, ReaderFailure>;
    if (failure_) {
      return *failure_;
    }
    const std::vector<Share> shares = shares_of(documents.size(), browsers_.size());
    if (shares.size() <= 1) {
      return keep_failure(call(*browsers_.front(), documents));
    }
    std::vector<std::optional<Result>> results(shares.size());
    {
      std::vector<std::jthread> others;
      for (std::size_t i = 1; i < shares.size(); ++i) {
        others.emplace_back([&, i] {
          results[i].emplace(
              call(*browsers_[i], documents.subspan(shares[i].first, shares[i].count)));
        });
      }
      results[0].emplace(call(*browsers_[0], documents.subspan(0, shares[0].count)));
    }
    std::vector<Each> joined;
    joined.reserve(documents.size());
    for (std::size_t i = 0; i < shares.size(); ++i) {
      if (auto* failed = std::get_if<ReaderFailure>(&*results[i])) {
        return keep_failure(Result{in_batch(std::move(*failed), shares[i].first)});
      }
      for (Each& each : std::get<std::vector<Each>>(*results[i])) {
        joined.push_back(std::move(each));
      }
    }
    return joined;
  }

  template <class Result>
  Result keep_failure(Result result) {
    if (const auto* failed = std::get_if<ReaderFailure>(&result)) {
      failure_ = ReaderFailure{failed->message};
      browsers_.clear();
    }
    return result;
  }

  std::vector<std::unique_ptr<BrowserReader>> browsers_;
  ReaderIdentity identity_;
  pid_t process_;
  std::filesystem::path profile_;
  std::optional<ReaderFailure> failure_;
};

}  // namespace

std::variant<std::unique_ptr<BrowserReader>, ReaderFailure> launch_pages(
    const Launcher& launcher, const BrowserOptions& options) {
  BrowserOptions one = options;
  one.pages = 1;
  std::vector<std::unique_ptr<BrowserReader>> browsers;
  const std::size_t count = std::max<std::size_t>(options.pages, 1);
  for (std::size_t i = 0; i < count; ++i) {
    auto started = launch(launcher, one);
    if (auto* failed = std::get_if<ReaderFailure>(&started)) {
      return std::move(*failed);
    }
    browsers.push_back(std::get<std::unique_ptr<BrowserReader>>(std::move(started)));
  }
  if (count == 1) {
    return std::move(browsers.front());
  }
  return std::unique_ptr<BrowserReader>(std::make_unique<BrowserPages>(std::move(browsers)));
}

}  // namespace text_export_spike::browser
