#pragma once

// The project's own SVG reader behind the Reader interface, so that the audit measures it as it
// measures a browser. It runs in this process, holds nothing between batches but its options,
// and never fails a batch (see the Reader contract).

#include <span>
#include <string>

#include <svg_reader/options.hpp>
#include <text_export_spike/reader.hpp>

namespace text_export_spike {

/// The project's own SVG reader as a Reader: parses each document with svg_options() and gives
/// one cluster row per text node. A document it refuses is that document's problem (the
/// reader's message with its position); it never fails a batch.
class BuiltinReader final : public Reader {
 public:
  BuiltinReader();

  [[nodiscard]] ReaderIdentity identity() const override;
  [[nodiscard]] ReadResult read(std::span<const Document> documents) override;

  /// The reading of one document.
  [[nodiscard]] DocumentReading read_one(const Document& document);

 private:
  svg_reader::Options options_;
};

}  // namespace text_export_spike
