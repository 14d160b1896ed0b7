/*
 * Appends text to a request together with a section that records its byte range.
 */
#include <text_layout/request.hpp>

namespace text_layout {

void LayoutRequest::append(std::string_view text, float leading_space, const TextFormat& format) {
  // Read before the append: "cd" after "ab" gives [2, 4).
  const std::size_t begin = text_.size();
  text_.append(text);
  sections_.push_back(FormatSection{leading_space, begin, text_.size(), format});
}

}  // namespace text_layout
