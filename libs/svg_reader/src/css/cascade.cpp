// Presentation attributes and the cascade of one element's declarations.

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <string_view>

#include "css/stylesheet.hpp"
#include "values/number.hpp"

namespace svg_reader::css {

bool is_presentation_attribute(std::string_view name) {
  // SVG 2 §6.6 table "Presentation attributes", kept sorted for the binary search.
  static constexpr std::array<std::string_view, 64> names{
      "alignment-baseline",
      "baseline-shift",
      "clip",
      "clip-path",
      "clip-rule",
      "color",
      "color-interpolation",
      "color-interpolation-filters",
      "color-rendering",
      "cursor",
      "direction",
      "display",
      "dominant-baseline",
      "fill",
      "fill-opacity",
      "fill-rule",
      "filter",
      "flood-color",
      "flood-opacity",
      "font-family",
      "font-kerning",
      "font-size",
      "font-size-adjust",
      "font-stretch",
      "font-style",
      "font-variant",
      "font-weight",
      "glyph-orientation-horizontal",
      "glyph-orientation-vertical",
      "image-rendering",
      "isolation",
      "letter-spacing",
      "lighting-color",
      "marker-end",
      "marker-mid",
      "marker-start",
      "mask",
      "mask-type",
      "mix-blend-mode",
      "opacity",
      "overflow",
      "paint-order",
      "pointer-events",
      "shape-rendering",
      "stop-color",
      "stop-opacity",
      "stroke",
      "stroke-dasharray",
      "stroke-dashoffset",
      "stroke-linecap",
      "stroke-linejoin",
      "stroke-miterlimit",
      "stroke-opacity",
      "stroke-width",
      "text-anchor",
      "text-decoration",
      "text-overflow",
      "text-rendering",
      "unicode-bidi",
      "vector-effect",
      "visibility",
      "white-space",
      "word-spacing",
      "writing-mode",
  };
  return std::binary_search(names.begin(), names.end(), name);
}

namespace {

// The declarations applied so far; a later one for the same property replaces an earlier one,
// so applying them from lowest to highest precedence leaves the cascaded values.
class Winners {
 public:
  void apply(std::string_view name, std::string_view value) {
    for (auto& [existing, winning] : entries_) {
      if (existing == name) {
        winning = value;
        return;
      }
    }
    entries_.emplace_back(name, value);
  }

  void apply_all(const std::vector<Declaration>& declarations, bool important) {
    for (const auto& declaration : declarations) {
      if (declaration.important == important) {
        apply(declaration.name, declaration.value);
      }
    }
  }

  [[nodiscard]] std::vector<std::pair<std::string, std::string>> sorted() && {
    std::sort(entries_.begin(), entries_.end());
    return std::move(entries_);
  }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

struct MatchedRule {
  Specificity specificity;
  const Rule* rule;
};

// The rules that match, ordered by specificity and then source order (CSS Cascade 4 §6.1). A
// rule whose list matches through several selectors counts with the most specific of them.
[[nodiscard]] std::vector<MatchedRule> matching_rules(const StyleSheet& sheet,
                                                      const pugi::xml_node& element) {
  std::vector<MatchedRule> matched;
  for (const auto& rule : sheet.rules()) {
    std::optional<Specificity> best;
    for (const auto& selector : rule.selectors) {
      if ((!best || *best < selector.specificity) && matches(selector, element)) {
        best = selector.specificity;
      }
    }
    if (best) {
      matched.push_back({*best, &rule});
    }
  }
  std::stable_sort(matched.begin(), matched.end(),
                   [](const MatchedRule& left, const MatchedRule& right) {
                     return left.specificity < right.specificity;
                   });
  return matched;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> cascade(const StyleSheet& sheet,
                                                         const pugi::xml_node& element) {
  Winners winners;
  for (const auto& attribute : element.attributes()) {
    if (is_presentation_attribute(attribute.name())) {
      winners.apply(attribute.name(), values::trim_whitespace(attribute.value()));
    }
  }
  const std::vector<MatchedRule> rules = matching_rules(sheet, element);
  const std::vector<Declaration> inline_style =
      parse_declarations(element.attribute("style").value());
  for (const bool important : {false, true}) {
    for (const auto& matched : rules) {
      winners.apply_all(matched.rule->declarations, important);
    }
    winners.apply_all(inline_style, important);
  }
  return std::move(winners).sorted();
}

}  // namespace svg_reader::css
