/*
 * Reads a batch of documents through browser pages and puts each reading at its document's index
 * in the input. `read` groups the documents by style and cuts each group into chunks; `read_chunk`
 * sends one chunk to the browser, either together in a styled page or alone as a page of its own.
 * A crash or refusal is narrowed down to single documents and becomes their problem, while other
 * errors end the whole batch. The open pages and the last style are kept between calls.
 */
#include "page_batch.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <text_export_spike/base64.hpp>

#include "page_reading.hpp"
#include "page_script.hpp"
#include "shared_style.hpp"

namespace text_export_spike::browser {
namespace {

using Json = nlohmann::json;
using readers::Clock;

}  // namespace

// The probe text and its advance are serialized once here as `"probe",advance`, since both ways of
// reading pass them as the last script arguments.
PageBatch::PageBatch(std::string_view name, const BrowserOptions& options, Transport& transport)
    : name_(name),
      options_(options),
      transport_(transport),
      probe_arguments_(Json(std::string(FONT_PROBE)).dump() + "," +
                       Json(embedded_advance_per_em(FONT_PROBE)).dump()),
      pages_(transport) {}

std::variant<std::vector<DocumentReading>, ReaderFailure> PageBatch::read(
    std::span<const Document> documents) {
  std::vector<DocumentReading> readings(documents.size());
  std::vector<std::size_t> not_utf8;
  const std::vector<StyleGroup> groups =
      group_by_style(documents, options_.one_page_per_document, not_utf8, last_style_);
  // With no groups (an empty batch, or no readable document) the earlier style stays, and `back()`
  // is not called on an empty vector.
  if (!groups.empty()) {
    last_style_ = groups.back().style;
  }
  for (const std::size_t index : not_utf8) {
    readings[index] = problem_reading("the document is not valid UTF-8");
  }
  // At least 1, because a step of 0 would keep the loop below from ever advancing. With 10
  // documents in a group and 4 per page, the chunks hold 4, 4 and 2.
  const std::size_t per_page =
      options_.one_page_per_document ? 1 : std::max<std::size_t>(1, options_.documents_per_page);
  for (const StyleGroup& group : groups) {
    const std::string& style = group.style;
    const Chunk& members = group.members;
    for (std::size_t first = 0; first < members.size(); first += per_page) {
      const std::size_t count = std::min(per_page, members.size() - first);
      const Chunk chunk(members.begin() + static_cast<std::ptrdiff_t>(first),
                        members.begin() + static_cast<std::ptrdiff_t>(first + count));
      if (auto failed = read_chunk(style, chunk, readings)) {
        return std::move(*failed);
      }
    }
  }
  return readings;
}

// A document alone that fails is tried once more in a fresh page (`retried`), since a page
// process that was already dying may have been given to it.
std::optional<ReaderFailure> PageBatch::read_chunk(const std::string& style, const Chunk& chunk,
                                                   std::vector<DocumentReading>& readings,
                                                   bool retried) {
  // Each call sets its own deadline, so the single reads after a failed chunk do not inherit its
  // spent time; a batch can therefore take many times the limit.
  const auto deadline = Clock::now() + options_.batch_time_limit;
  auto answer = options_.one_page_per_document ? read_alone(chunk.front().body, deadline)
                                               : read_together(style, chunk, deadline);
  if (const auto* error = std::get_if<CallError>(&answer)) {
    if (error->kind == CallError::Kind::crashed || error->kind == CallError::Kind::refused) {
      pages_.forget(style, deadline);
      if (chunk.size() > 1) {
        // One document brought the page down: each is read again alone to find which.
        for (const Member& member : chunk) {
          // Starts with `retried` false, so each document gets up to two tries alone. If one of
          // three always crashes the page, that makes five attempts: one together, two for it, one
          // for each other.
          if (auto failed = read_chunk(style, {member}, readings)) {
            return failed;
          }
        }
        return std::nullopt;
      }
      if (!retried) {
        return read_chunk(style, chunk, readings, true);
      }
      readings[chunk.front().index] =
          problem_reading("the browser could not lay the document out: " + error->message);
      return std::nullopt;
    }
    std::vector<std::size_t> indices;
    for (const Member& member : chunk) {
      indices.push_back(member.index);
    }
    FailedDocuments failed{std::move(indices), name_ + " failed while reading ",
                           ": " + failure_text(*error, options_.batch_time_limit)};
    // Must be built before `failed` is moved into the result.
    std::string message = failed.before + describe_documents(failed.indices) + failed.after;
    return ReaderFailure{std::move(message), std::move(failed)};
  }
  const std::string& text = std::get<std::string>(answer);
  if (options_.one_page_per_document) {
    readings[chunk.front().index] = reading_of(text);
    return std::nullopt;
  }
  // `readings_of` returns exactly `chunk.size()` entries, filling gaps with problem readings, so
  // the indexing below stays in range.
  std::vector<DocumentReading> read = readings_of(text, chunk.size());
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    readings[chunk[i].index] = std::move(read[i]);
  }
  return std::nullopt;
}

std::variant<std::string, CallError> PageBatch::read_together(const std::string& style,
                                                              const Chunk& chunk,
                                                              Clock::time_point deadline) {
  auto page = pages_.page_for(style, deadline);
  if (const auto* error = std::get_if<CallError>(&page)) {
    return *error;
  }
  Json bodies = Json::array();
  for (const Member& member : chunk) {
    bodies.push_back(member.body);
  }
  // `dump` throws on strings that are not valid UTF-8, so bodies must be valid by this point.
  return transport_.evaluate_text(std::get<StylePages::Page>(page).id, read_documents_script(),
                                  bodies.dump() + "," + probe_arguments_, deadline);
}

// The document as a page of its own, as a browser opens an exported file.
std::variant<std::string, CallError> PageBatch::read_alone(const std::string& document,
                                                           Clock::time_point deadline) {
  auto page = pages_.page_for({}, deadline);
  if (const auto* error = std::get_if<CallError>(&page)) {
    return *error;
  }
  const PageId& id = std::get<StylePages::Page>(page).id;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(document.data());
  if (auto failed = transport_.navigate(
          id, "data:image/svg+xml;base64," + base64_encode({bytes, document.size()}), deadline)) {
    // Turned into an ordinary answer that `reading_of` parses as a problem, so a refused load
    // neither drops the page nor causes a second try.
    if (failed->kind == CallError::Kind::refused) {
      return Json{{"refused", "the browser could not load the document: " + failed->message}}
          .dump();
    }
    return *failed;
  }
  return transport_.evaluate_text(id, read_page_script(), probe_arguments_, deadline);
}

}  // namespace text_export_spike::browser
