/*
 * Turns UTF-32 text into per-character line-break flags: the text is rewritten as UTF-16, ICU
 * walks its boundaries, and a map from code unit to character carries each boundary back to a
 * flag. The iterator and both buffers are reused, so an object can serve one call at a time.
 */
#include "line_breaks.hpp"

#include <new>

#include <unicode/locid.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

namespace text_layout::detail {

LineBreaks::LineBreaks() {
  UErrorCode status = U_ZERO_ERROR;
  iterator_.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || iterator_ == nullptr) {
    throw std::bad_alloc();
  }
}

void LineBreaks::find(std::span<const char32_t> chars, std::vector<bool>& before) {
  before.assign(chars.size() + 1, false);
  if (chars.size() < 2) {
    return;
  }
  utf16_.clear();
  char_at_unit_.clear();
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const auto c = static_cast<UChar32>(chars[i]);
    char_at_unit_.push_back(i);
    if (U16_LENGTH(c) == 2) {
      utf16_.push_back(U16_LEAD(c));
      utf16_.push_back(U16_TRAIL(c));
      // Both halves of a surrogate pair map to one character, which keeps the map as long as
      // utf16_: U+1F600 then 'a' gives 0, 0, 1.
      char_at_unit_.push_back(i);
    } else {
      utf16_.push_back(static_cast<UChar>(c));
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  UText text = UTEXT_INITIALIZER;
  utext_openUChars(&text, utf16_.data(), static_cast<std::int64_t>(utf16_.size()), &status);
  iterator_->setText(&text, status);
  if (U_FAILURE(status)) {
    utext_close(&text);
    throw std::bad_alloc();
  }
  for (std::int32_t unit = iterator_->next(); unit != icu::BreakIterator::DONE;
       unit = iterator_->next()) {
    const auto at = static_cast<std::size_t>(unit);
    // ICU also reports the end of the text as a boundary; that one stays unflagged.
    if (at > 0 && at < utf16_.size()) {
      before[char_at_unit_[at]] = true;
    }
  }
  utext_close(&text);
}

}  // namespace text_layout::detail
