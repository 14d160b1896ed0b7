/*
 * Cuts a row's text at words or at grapheme clusters, giving each cut as an ascending index in
 * characters, not bytes or UTF-16 units. Non-empty text yields 0 first, so pieces cut at these
 * indices cover all of it; empty text yields no cuts.
 */
#include <text_export_spike/row_pieces.hpp>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

#include <utf8/utf8.hpp>

namespace text_export_spike {

std::vector<std::size_t> word_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  bool after_space = false;
  bool in_word = false;
  std::size_t index = 0;
  for (std::size_t position = 0; position < text.size(); ++index) {
    const char32_t c = utf8::next(text, position);
    // Leading spaces join the first word, and later spaces stay with the word before them: "  ab
    // cd" gives 0 and 6.
    if (index == 0 || (in_word && after_space && c != U' ')) {
      starts.push_back(index);
    }
    after_space = c == U' ';
    in_word = in_word || !after_space;
  }
  return starts;
}

std::vector<std::size_t> grapheme_starts(const std::vector<char32_t>& characters) {
  std::vector<std::size_t> starts;
  if (characters.empty()) {
    return starts;
  }
  const icu::UnicodeString text = icu::UnicodeString::fromUTF32(
      reinterpret_cast<const UChar32*>(characters.data()), static_cast<int32_t>(characters.size()));
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::BreakIterator> graphemes(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without an iterator, each character becomes its own cluster.
  if (U_FAILURE(status)) {
    for (std::size_t i = 0; i < characters.size(); ++i) {
      starts.push_back(i);
    }
    return starts;
  }
  graphemes->setText(text);
  // The iterator counts UTF-16 units; the characters are counted as they pass.
  std::size_t characters_before = 0;
  int32_t units_before = 0;
  for (int32_t unit = graphemes->first(); unit != icu::BreakIterator::DONE;
       unit = graphemes->next()) {
    characters_before +=
        static_cast<std::size_t>(text.countChar32(units_before, unit - units_before));
    units_before = unit;
    // The last boundary is the end of the text, which starts nothing: U+1F600 then "a" has
    // boundaries 0, 2, 3, counted as 0, 1, 2, and 2 is dropped.
    if (characters_before < characters.size()) {
      starts.push_back(characters_before);
    }
  }
  return starts;
}

std::vector<std::size_t> grapheme_starts(std::string_view text) {
  return grapheme_starts(utf8::decode_all(text));
}

}  // namespace text_export_spike
