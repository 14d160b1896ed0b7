/*
 * Joins a document's shared head and its own rest into one new string, for callers that need all
 * the bytes in one piece.
 */
#include <text_export_spike/document.hpp>

namespace text_export_spike {

std::string Document::text() const {
  std::string whole;
  whole.reserve(size());
  whole.append(head_text());
  whole.append(rest_);
  return whole;
}

std::vector<std::string> whole_texts(std::span<const Document> documents) {
  std::vector<std::string> texts;
  texts.reserve(documents.size());
  for (const Document& document : documents) {
    texts.push_back(document.text());
  }
  return texts;
}

}  // namespace text_export_spike
