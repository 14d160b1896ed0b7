#pragma once

// The project's own SVG reader behind the Reader interface, so that the audit measures it as it
// measures a browser. It runs in this process, holds nothing between batches but its options and
// the last documents' head as it read it, and never fails a batch (see the Reader contract).

#include <memory>
#include <optional>
#include <span>
#include <string>

#include <svg_reader/document_head.hpp>
#include <svg_reader/options.hpp>
#include <text_export_spike/reader.hpp>

namespace text_export_spike {

/// The project's own SVG reader as a Reader: parses each document with svg_options() and gives
/// one cluster row per text node. A document it refuses is that document's problem (the
/// reader's message with its position); it never fails a batch. A document's shared head is read
/// once for every document that shares that head object after it, so that each costs about
/// what its own bytes do.
class BuiltinReader final : public Reader {
 public:
  BuiltinReader();

  [[nodiscard]] ReaderIdentity identity() const override;
  [[nodiscard]] ReadResult read(std::span<const Document> documents) override;

  /// The reading of one document.
  [[nodiscard]] DocumentReading read_one(const Document& document);

 private:
  svg_reader::Options options_;
  // Kept alive with its reading, so that a head known by its address is the same bytes.
  std::shared_ptr<const std::string> head_text_;
  std::optional<svg_reader::DocumentHead> head_;
};

}  // namespace text_export_spike
