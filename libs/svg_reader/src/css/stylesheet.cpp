#include "css/stylesheet.hpp"

#include <optional>

#include "css/scanner.hpp"
#include "values/keyword.hpp"
#include "values/number.hpp"

namespace svg_reader::css {

namespace {

// Skips white space and comments; CSS Syntax 3 treats both as nothing between tokens.
void skip_whitespace_and_comments(std::string_view text, std::size_t& i) {
  while (i < text.size()) {
    if (values::is_whitespace(text[i])) {
      ++i;
    } else if (text.substr(i).starts_with("/*")) {
      i = skip_comment(text, i);
    } else {
      return;
    }
  }
}

// CSS Syntax 3 §5.4.2: an at-rule ends at its ";" or with its {} block. Its contents are stepped
// over, never copied.
[[nodiscard]] std::size_t skip_at_rule(std::string_view text, std::size_t from) {
  const std::size_t end = find_at_top_level(text, from, ";{");
  if (end >= text.size()) {
    return text.size();
  }
  return text[end] == ';' ? end + 1 : skip_block(text, end).end;
}

// Splits a trailing "!" ws* "important" (CSS Cascade 4 §6.4) off the value.
[[nodiscard]] bool split_important(std::string& value) {
  constexpr std::string_view important = "important";
  const std::string_view view = value;
  if (view.size() < important.size() ||
      !values::equals_ignoring_ascii_case(view.substr(view.size() - important.size()), important)) {
    return false;
  }
  const std::string_view before =
      values::trim_whitespace(view.substr(0, view.size() - important.size()));
  if (before.empty() || before.back() != '!') {
    return false;
  }
  value = std::string(values::trim_whitespace(before.substr(0, before.size() - 1)));
  return true;
}

// CSS Syntax 3 §5.4.6: name ws* ":" value. nullopt for anything else, which the caller drops.
[[nodiscard]] std::optional<Declaration> read_declaration(std::string_view text) {
  const std::size_t name_end = identifier_length(text);
  if (name_end == 0) {
    return std::nullopt;
  }
  std::size_t colon = name_end;
  skip_whitespace_and_comments(text, colon);
  if (colon >= text.size() || text[colon] != ':') {
    return std::nullopt;
  }
  Declaration declaration;
  declaration.name.reserve(name_end);
  for (const char c : text.substr(0, name_end)) {
    declaration.name.push_back(values::ascii_lower(c));
  }
  declaration.value = strip_comments(text.substr(colon + 1));
  declaration.important = split_important(declaration.value);
  if (declaration.value.empty()) {
    return std::nullopt;
  }
  return declaration;
}

}  // namespace

std::vector<Declaration> parse_declarations(std::string_view text) {
  std::vector<Declaration> declarations;
  std::size_t i = 0;
  while (true) {
    skip_whitespace_and_comments(text, i);
    if (i >= text.size()) {
      return declarations;
    }
    if (text[i] == ';') {
      ++i;
    } else if (text[i] == '@') {
      i = skip_at_rule(text, i);
    } else {
      const std::size_t end = find_at_top_level(text, i, ";");
      if (auto declaration = read_declaration(text.substr(i, end - i))) {
        declarations.push_back(std::move(*declaration));
      }
      i = end;
    }
  }
}

void StyleSheet::add(const StyleSheet& read) {
  rules_.insert(rules_.end(), read.rules_.begin(), read.rules_.end());
}

void StyleSheet::add(std::string_view css_text) {
  std::size_t i = 0;
  while (true) {
    skip_whitespace_and_comments(css_text, i);
    if (i >= css_text.size()) {
      return;
    }
    // CSS Syntax 3 §5.4.1: "<!--" and "-->" at the top level are ignored, for old style sheets
    // that hid themselves from browsers without CSS.
    const std::string_view rest = css_text.substr(i);
    if (rest.starts_with("<!--")) {
      i += 4;
    } else if (rest.starts_with("-->")) {
      i += 3;
    } else if (rest.front() == '@') {
      i = skip_at_rule(css_text, i);
    } else {
      // CSS Syntax 3 §5.4.3 qualified rule: a prelude up to "{", then the block. A prelude that
      // the sheet's end cuts off is dropped.
      const std::size_t open = find_at_top_level(css_text, i, "{");
      if (open >= css_text.size()) {
        return;
      }
      const BlockEnd block = skip_block(css_text, open);
      const std::size_t body_end = block.closed ? block.end - 1 : block.end;
      if (auto selectors = parse_selector_list(strip_comments(css_text.substr(i, open - i)))) {
        rules_.push_back({std::move(*selectors),
                          parse_declarations(css_text.substr(open + 1, body_end - open - 1))});
      }
      i = block.end;
    }
  }
}

}  // namespace svg_reader::css
