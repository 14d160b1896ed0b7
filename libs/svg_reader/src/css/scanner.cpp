#include "css/scanner.hpp"

#include <algorithm>
#include <optional>

#include "byte_set.hpp"
#include "values/keyword.hpp"
#include "values/number.hpp"

namespace svg_reader::css {

namespace {

enum class UnitKind { Comment, String, Url, Escape, Character };

struct Unit {
  UnitKind kind;
  std::size_t end;
};

// CSS Syntax 3 §4.3.5: a string ends at its quote or, unterminated, before a line feed.
[[nodiscard]] std::size_t skip_string(std::string_view text, std::size_t from) {
  const char quote = text[from];
  std::size_t i = from + 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == quote) {
      return i + 1;
    }
    if (c == '\n') {
      return i;
    }
    i += (c == '\\') ? 2 : 1;
  }
  return text.size();
}

// CSS Syntax 3 §4.3.6: an unquoted url ends at ")" unless the ")" is escaped. A data URL may be
// hundreds of kilobytes long, so its content is searched for either byte in one pass.
[[nodiscard]] std::size_t skip_unquoted_url(std::string_view text, std::size_t from) {
  constexpr ByteSet URL_STOPS = byte_set(")\\");
  std::size_t i = from;
  while (i < text.size()) {
    const std::size_t stop = find_first_in(text, i, URL_STOPS);
    if (stop >= text.size()) {
      return text.size();
    }
    if (text[stop] == ')') {
      return stop + 1;
    }
    i = stop + 2;
  }
  return text.size();
}

// `from` is just after "url(". A quoted argument makes it an ordinary function, whose "(" the
// caller treats as a block.
[[nodiscard]] std::optional<std::size_t> url_end(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && values::is_whitespace(text[i])) {
    ++i;
  }
  if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
    return std::nullopt;
  }
  return skip_unquoted_url(text, i);
}

[[nodiscard]] bool starts_url(std::string_view text, std::size_t at) {
  return (at == 0 || !is_name_character(text[at - 1])) &&
         values::equals_ignoring_ascii_case(text.substr(at, 4), "url(");
}

// The indivisible piece of CSS text that starts at `at`.
[[nodiscard]] Unit next_unit(std::string_view text, std::size_t at) {
  const char c = text[at];
  if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
    return {UnitKind::Comment, skip_comment(text, at)};
  }
  if (c == '"' || c == '\'') {
    return {UnitKind::String, skip_string(text, at)};
  }
  if (c == '\\') {
    return {UnitKind::Escape, std::min(at + 2, text.size())};
  }
  if ((c == 'u' || c == 'U') && starts_url(text, at)) {
    if (const auto end = url_end(text, at + 4)) {
      return {UnitKind::Url, *end};
    }
  }
  return {UnitKind::Character, at + 1};
}

[[nodiscard]] char closer_of(char opener) {
  switch (opener) {
    case '{':
      return '}';
    case '[':
      return ']';
    case '(':
      return ')';
    default:
      return '\0';
  }
}

// The one scanning loop behind find_at_top_level and skip_block. `open` holds the closers that
// the blocks entered so far wait for, innermost last.
// The result is the position of the stop or just after the block's closer, with closed = true,
// or the size of the text with closed = false.
[[nodiscard]] BlockEnd scan(std::string_view text, std::size_t from, std::string_view stops,
                            std::string open) {
  const bool until_block_end = !open.empty();
  std::size_t i = from;
  while (i < text.size()) {
    const char c = text[i];
    if (open.empty() && stops.find(c) != std::string_view::npos) {
      return {i, true};
    }
    const Unit unit = next_unit(text, i);
    if (unit.kind == UnitKind::Character) {
      if (const char closer = closer_of(c)) {
        open.push_back(closer);
      } else if (!open.empty() && c == open.back()) {
        open.pop_back();
        if (open.empty() && until_block_end) {
          return {i + 1, true};
        }
      }
    }
    i = unit.end;
  }
  return {text.size(), false};
}

}  // namespace

std::size_t skip_comment(std::string_view text, std::size_t from) {
  const std::size_t end = text.find("*/", from + 2);
  return end == std::string_view::npos ? text.size() : end + 2;
}

std::size_t identifier_length(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    ++i;
  }
  if (i >= text.size() || !(is_name_start(text[i]) || (i == 1 && text[i] == '-'))) {
    return 0;
  }
  while (i < text.size() && is_name_character(text[i])) {
    ++i;
  }
  return i;
}

std::size_t find_at_top_level(std::string_view text, std::size_t from, std::string_view stops) {
  return scan(text, from, stops, {}).end;
}

BlockEnd skip_block(std::string_view text, std::size_t from) {
  return scan(text, from + 1, {}, std::string(1, closer_of(text[from])));
}

std::string strip_comments(std::string_view text) {
  std::string result;
  std::size_t copied_from = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const Unit unit = next_unit(text, i);
    if (unit.kind == UnitKind::Comment) {
      // A comment separates tokens, so "1/**/2" must not become "12".
      result.append(text.substr(copied_from, i - copied_from));
      result.push_back(' ');
      copied_from = unit.end;
    }
    i = unit.end;
  }
  result.append(text.substr(copied_from));
  return std::string(values::trim_whitespace(result));
}

}  // namespace svg_reader::css
