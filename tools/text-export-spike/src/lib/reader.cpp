/*
 * Holds what readers share: the wording of messages that name documents by number, and a default
 * way to read several batches, one after another.
 */
#include <text_export_spike/reader.hpp>

namespace text_export_spike {

// {3} gives "document 3", {2, 3, 4} gives "documents 2 to 4" and {1, 3} gives "documents 1, 3". No
// numbers at all leave the plural alone.
std::string numbered(std::string_view singular, std::string_view plural,
                     std::span<const std::size_t> numbers) {
  if (numbers.size() == 1) {
    return std::string(singular) + " " + std::to_string(numbers.front());
  }
  bool contiguous = true;
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    contiguous = contiguous && numbers[i] == numbers[i - 1] + 1;
  }
  std::string text(plural);
  if (contiguous && !numbers.empty()) {
    return text + " " + std::to_string(numbers.front()) + " to " + std::to_string(numbers.back());
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    text += (i == 0 ? " " : ", ") + std::to_string(numbers[i]);
  }
  return text;
}

std::string describe_documents(std::span<const std::size_t> indices) {
  return numbered("document", "documents", indices);
}

std::string message_naming(const ReaderFailure& failure, std::string_view names) {
  if (!failure.documents) {
    return failure.message;
  }
  std::string message = failure.documents->before;
  message += names;
  message += failure.documents->after;
  return message;
}

// Reading stops at the first failure, which is then the last result. The list may therefore be
// shorter than `batches`, and callers must not index it by batch unchecked.
std::vector<ReadResult> Reader::read_batches(std::span<const std::span<const Document>> batches) {
  std::vector<ReadResult> results;
  for (const std::span<const Document> batch : batches) {
    results.push_back(read(batch));
    if (std::holds_alternative<ReaderFailure>(results.back())) {
      break;
    }
  }
  return results;
}

}  // namespace text_export_spike
