#pragma once

// A reader lays exported SVG documents out by itself and tells where it put every character: the
// built-in SVG reader is one, a real browser another. The audit measures every row with each
// reader it is given and never needs to know which one it holds.
//
// Contract:
// - `read` takes a batch of documents and, on success, returns one reading per document, in the
//   same order. A document's own fault (refused, nothing laid out, the embedded font not used) is a
//   problem of that document's reading, never a failure of the batch.
// - A failure means the reader cannot go on at all (not installed, crashed, hung); its message
//   names the cause and, where one was being read, the document. After a failure the reader stays
//   failed; it has released what it started (child processes, temporary files). A failure while
//   documents were being read says which (ReaderFailure::documents).
// - A reader never prints and never exits; it is used from one thread at a time.
// - `read_batches` reads several batches as `read` reads each in turn, and gives the same
//   readings; a reader of several browsers reads them at once, one batch to a browser, so that
//   each has a whole batch to lay out rather than a share of one.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <text_export_spike/document.hpp>
#include <text_export_spike/svg_measure.hpp>

namespace text_export_spike {

/// Who read the documents, as the reader reports itself (name "builtin", "chromium", ...).
struct ReaderIdentity {
  std::string name;
  std::string version;
  /// What the reader is known to do differently from the built-in reader with the tool's
  /// documents, each measured by its tests and ready to show beside its results; empty for the
  /// built-in reader itself.
  std::vector<std::string> differences = {};
  /// The program the reader ran, as given or found; empty for one that runs none.
  std::string program = {};
};

/// What one reader made of one document.
struct DocumentReading {
  /// One row per text node, in document order: per cluster, the index of its first character
  /// (counted in Unicode scalar values from the start of the text node), the x of its start in
  /// the text node's user space, and its characters.
  std::vector<GlyphRow> text_nodes;
  /// False when the reader laid the text out in another font than the embedded one, so that its
  /// positions say nothing about the export.
  bool font_used = true;
  /// The document's problems, each a message ready to show; empty when it was read cleanly.
  std::vector<std::string> problems;
  /// Per text node whose characters, as the reader laid them out, could not be mapped onto the
  /// text's (its text_nodes row is then empty): why, naming the characters that did not map,
  /// ready to show.
  std::vector<std::string> unmatched = {};
  /// Per text node (as text_nodes, or empty), the indices of the characters that the reader drew
  /// in another face than the embedded font's, ascending: their clusters' positions say nothing
  /// about the export. A reader that cannot tell leaves it empty.
  std::vector<std::vector<std::size_t>> other_face = {};
};

/// The documents of a batch that a reader was reading when it failed, and the words of its
/// message around their names, so that a caller that knows more of them (where they stand in a
/// run, what they hold) can name them its own way: the message is `before`, the documents'
/// names, `after`.
struct FailedDocuments {
  /// Indices into the batch, in order.
  std::vector<std::size_t> indices;
  std::string before;
  std::string after;
};

/// Why a reader could not go on at all.
struct ReaderFailure {
  /// Ready to show; documents are named as counted within the batch (describe_documents).
  std::string message;
  /// Set when the failure came while reading some of the batch's documents.
  std::optional<FailedDocuments> documents = std::nullopt;
};

/// Numbered things named in order: "{singular} N", "{plural} N to M" when the numbers follow
/// each other, else "{plural} N, M, ...".
[[nodiscard]] std::string numbered(std::string_view singular, std::string_view plural,
                                   std::span<const std::size_t> numbers);

/// numbered("document", "documents", indices).
[[nodiscard]] std::string describe_documents(std::span<const std::size_t> indices);

/// The failure's message with its documents named as `names` says instead; the message itself
/// when it concerns no documents.
[[nodiscard]] std::string message_naming(const ReaderFailure& failure, std::string_view names);

using ReadResult = std::variant<std::vector<DocumentReading>, ReaderFailure>;

class Reader {
 public:
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  virtual ~Reader() = default;

  [[nodiscard]] virtual ReaderIdentity identity() const = 0;
  [[nodiscard]] virtual ReadResult read(std::span<const Document> documents) = 0;

  /// How many batches `read_batches` reads at once; a caller that has them gives it that many.
  [[nodiscard]] virtual std::size_t batches_at_once() const { return 1; }

  /// One result per batch, in order, up to the first that failed: as many as `read` of each
  /// batch in turn would give before the reader stopped, since a failed reader reads no more.
  [[nodiscard]] virtual std::vector<ReadResult> read_batches(
      std::span<const std::span<const Document>> batches);
};

}  // namespace text_export_spike
