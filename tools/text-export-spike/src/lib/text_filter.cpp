#include <text_export_spike/text_filter.hpp>

#include <unicode/uchar.h>

#include <utility>

#include <utf8/utf8.hpp>

namespace text_export_spike {
namespace {

// Character by character, so that a label of any length is lowered in one pass and no text is
// cut to fit ICU's 32-bit string lengths.
std::string lowered(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    utf8::append(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(utf8::next(text, at)))));
  }
  return out;
}

}  // namespace

TextFilter::TextFilter(std::string part, bool exact_case)
    : exact_case_(exact_case), part_(exact_case ? std::move(part) : lowered(part)) {}

bool TextFilter::keeps(std::string_view text) const {
  if (part_.empty()) {
    return true;
  }
  if (exact_case_) {
    return text.find(part_) != std::string_view::npos;
  }
  return lowered(text).find(part_) != std::string::npos;
}

}  // namespace text_export_spike
