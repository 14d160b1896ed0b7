/*
 * Turns the text of a selector list into Selector values. The consume_ helpers share one
 * string_view passed by reference: each reads from its front and, on success, removes what it has
 * read, so the next helper starts where the last one stopped. parse_selector_list loops over
 * consume_selector, which alternates compounds and combinators, while specificity is added up as
 * the parts are read. A part that breaks the grammar sends its failure straight up and discards
 * the list, so text that consume_compound leaves half-read is not looked at again.
 */
#include "css/selector.hpp"

#include <array>

#include "css/scanner.hpp"
#include "values/keyword.hpp"
#include "values/number.hpp"

namespace svg_reader::css {

namespace {

using values::is_whitespace;

// Leaves the text as it is when no identifier starts there; consume_compound relies on this to go
// on to "#", ".", "[" or ":" after finding no element name.
[[nodiscard]] std::optional<std::string> consume_identifier(std::string_view& text) {
  const std::size_t length = identifier_length(text);
  if (length == 0) {
    return std::nullopt;
  }
  std::string identifier(text.substr(0, length));
  text.remove_prefix(length);
  return identifier;
}

// The name of an id selector (Selectors Level 3 §10: "#" name), which may start with a digit.
[[nodiscard]] std::optional<std::string> consume_name(std::string_view& text) {
  std::size_t i = 0;
  while (i < text.size() && is_name_character(text[i])) {
    ++i;
  }
  if (i == 0) {
    return std::nullopt;
  }
  std::string name(text.substr(0, i));
  text.remove_prefix(i);
  return name;
}

// CSS Syntax 3 §4.3.5 string; an escape keeps the character after the backslash. Hexadecimal
// escapes are not decoded.
[[nodiscard]] std::optional<std::string> consume_string(std::string_view& text) {
  const char quote = text.front();
  std::string value;
  std::size_t i = 1;
  while (i < text.size() && text[i] != quote) {
    if (text[i] == '\n') {
      return std::nullopt;
    }
    // The character after a backslash is pushed without being compared with the quote, so "a\"b"
    // gives a"b.
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
    }
    value.push_back(text[i]);
    ++i;
  }
  if (i >= text.size()) {
    return std::nullopt;
  }
  text.remove_prefix(i + 1);
  return value;
}

[[nodiscard]] std::optional<AttributeOperator> consume_attribute_operator(std::string_view& text) {
  static constexpr std::array<std::pair<std::string_view, AttributeOperator>, 6> operators{{
      {"=", AttributeOperator::Equals},
      {"~=", AttributeOperator::Includes},
      {"|=", AttributeOperator::DashMatch},
      {"^=", AttributeOperator::Prefix},
      {"$=", AttributeOperator::Suffix},
      {"*=", AttributeOperator::Substring},
  }};
  for (const auto& [token, op] : operators) {
    if (text.starts_with(token)) {
      text.remove_prefix(token.size());
      return op;
    }
  }
  return std::nullopt;
}

// Selectors Level 3 §6.3: "[" S* name S* [ operator S* (ident | string) S* ]? "]". `text` starts
// after the "[".
[[nodiscard]] std::optional<AttributeCondition> consume_attribute(std::string_view& text) {
  // Reads from a copy, so that text moves only once the "]" has been found.
  std::string_view rest = text;
  values::skip_whitespace(rest);
  auto name = consume_identifier(rest);
  if (!name) {
    return std::nullopt;
  }
  values::skip_whitespace(rest);
  AttributeCondition condition{std::move(*name), AttributeOperator::Exists, {}};
  if (const auto op = consume_attribute_operator(rest)) {
    condition.op = *op;
    values::skip_whitespace(rest);
    auto value = (!rest.empty() && (rest.front() == '"' || rest.front() == '\''))
                     ? consume_string(rest)
                     : consume_identifier(rest);
    // An unquoted value has to be an identifier, so [a=1] fails here while [a="1"] passes.
    if (!value) {
      return std::nullopt;
    }
    condition.value = std::move(*value);
    values::skip_whitespace(rest);
  }
  if (rest.empty() || rest.front() != ']') {
    return std::nullopt;
  }
  rest.remove_prefix(1);
  text = rest;
  return condition;
}

// Selectors Level 3 §6.6 and §7: ":first-child" is evaluated; any other pseudo-class, functional
// pseudo-class or pseudo-element is accepted and makes the compound never match. `text` starts
// at the first ":".
[[nodiscard]] bool consume_pseudo(std::string_view& text, CompoundSelector& compound,
                                  Specificity& specificity) {
  static constexpr std::array<std::string_view, 4> legacy_pseudo_elements{
      "before", "after", "first-line", "first-letter"};
  std::string_view rest = text.substr(1);
  const bool element_syntax = !rest.empty() && rest.front() == ':';
  if (element_syntax) {
    rest.remove_prefix(1);
  }
  const auto name = consume_identifier(rest);
  if (!name) {
    return false;
  }
  bool is_element = element_syntax;
  if (!rest.empty() && rest.front() == '(') {
    // The whole argument is stepped over as one block, so a ")" in a nested string or bracket does
    // not end it early; block.end counts from the front of rest because the block starts at 0.
    const BlockEnd block = skip_block(rest, 0);
    if (!block.closed) {
      return false;
    }
    rest.remove_prefix(block.end);
    compound.never_matches = true;
  } else if (!element_syntax && values::equals_ignoring_ascii_case(*name, "first-child")) {
    compound.first_child = true;
  } else {
    compound.never_matches = true;
    // Four pseudo-elements may also be written with one colon: ":before" adds to types, ":hover"
    // to classes.
    for (const auto legacy : legacy_pseudo_elements) {
      is_element = is_element || values::equals_ignoring_ascii_case(*name, legacy);
    }
  }
  ++(is_element ? specificity.types : specificity.classes);
  text = rest;
  return true;
}

// Selectors Level 3 §10 simple_selector_sequence.
[[nodiscard]] std::optional<CompoundSelector> consume_compound(std::string_view& text,
                                                               Specificity& specificity) {
  CompoundSelector compound;
  // Tells a valid "*" apart from nothing at all: both leave the compound at its defaults, but an
  // empty one, as in "a > > b", is an error.
  bool consumed = false;
  if (!text.empty() && text.front() == '*') {
    text.remove_prefix(1);
    consumed = true;
  } else if (auto element = consume_identifier(text)) {
    compound.element = std::move(*element);
    ++specificity.types;
    consumed = true;
  }
  // Parts may come in any order and repeat: ".a#b.c" adds 1 to ids and 2 to classes. The loop
  // leaves the first character that starts no part for consume_selector to judge.
  while (!text.empty()) {
    const char c = text.front();
    if (c == '#') {
      text.remove_prefix(1);
      auto id = consume_name(text);
      if (!id) {
        return std::nullopt;
      }
      compound.ids.push_back(std::move(*id));
      ++specificity.ids;
    } else if (c == '.') {
      text.remove_prefix(1);
      auto name = consume_identifier(text);
      if (!name) {
        return std::nullopt;
      }
      compound.classes.push_back(std::move(*name));
      ++specificity.classes;
    } else if (c == '[') {
      text.remove_prefix(1);
      auto attribute = consume_attribute(text);
      if (!attribute) {
        return std::nullopt;
      }
      compound.attributes.push_back(std::move(*attribute));
      ++specificity.classes;
    } else if (c == ':') {
      if (!consume_pseudo(text, compound, specificity)) {
        return std::nullopt;
      }
    } else {
      break;
    }
    consumed = true;
  }
  if (!consumed) {
    return std::nullopt;
  }
  return compound;
}

[[nodiscard]] std::optional<Combinator> consume_combinator_symbol(std::string_view& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  const char c = text.front();
  const auto combinator = c == '>'   ? std::optional{Combinator::Child}
                          : c == '+' ? std::optional{Combinator::NextSibling}
                          : c == '~' ? std::optional{Combinator::SubsequentSibling}
                                     : std::nullopt;
  if (combinator) {
    text.remove_prefix(1);
  }
  return combinator;
}

// Selectors Level 3 §10 selector: compounds joined by combinators, up to a "," or the end.
[[nodiscard]] std::optional<Selector> consume_selector(std::string_view& text) {
  // A combinator is always followed by another compound before a return with a value, so compounds
  // ends up one longer than combinators; matches() indexes both on that basis.
  Selector selector;
  while (true) {
    auto compound = consume_compound(text, selector.specificity);
    if (!compound) {
      return std::nullopt;
    }
    selector.compounds.push_back(std::move(*compound));
    // Comparing sizes shows whether white space stood here: "a b" becomes Descendant, "a > b"
    // becomes Child because the symbol is tried first, and "a*" has neither and is invalid.
    const std::size_t before_whitespace = text.size();
    values::skip_whitespace(text);
    if (text.empty() || text.front() == ',') {
      return selector;
    }
    if (const auto symbol = consume_combinator_symbol(text)) {
      selector.combinators.push_back(*symbol);
      values::skip_whitespace(text);
    } else if (text.size() < before_whitespace) {
      selector.combinators.push_back(Combinator::Descendant);
    } else {
      return std::nullopt;
    }
  }
}

}  // namespace

std::optional<std::vector<Selector>> parse_selector_list(std::string_view text) {
  // Leading white space has to go because consume_compound skips none. An empty text holds no
  // compound and so gives nullopt.
  text = values::trim_whitespace(text);
  std::vector<Selector> selectors;
  while (true) {
    auto selector = consume_selector(text);
    if (!selector) {
      return std::nullopt;
    }
    selectors.push_back(std::move(*selector));
    // A selector ends only at the end of the text or before a ",". After a trailing comma, as in
    // "a,", the next round finds no compound and the list is invalid.
    if (text.empty()) {
      return selectors;
    }
    text.remove_prefix(1);  // the ","
    values::skip_whitespace(text);
  }
}

}  // namespace svg_reader::css
