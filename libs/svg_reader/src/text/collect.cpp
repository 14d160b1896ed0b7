/*
 * Flattens a text element and its nested tspan and a elements into one string, one list of
 * characters and one list of elements. The walk goes depth first in document order, which the
 * collapsing of spaces relies on, as it looks at the last character kept whichever element that
 * came from. Each element records the range of characters that it and its descendants added.
 * Trailing spaces can only be judged once the walk is over, so finish trims them, corrects the
 * ranges and moves the result out, which leaves the collector good for one text.
 */
#include "text/collect.hpp"

#include <pugixml.hpp>

#include <cmath>
#include <string_view>

#include <utf8/utf8.hpp>

#include "document/element.hpp"
#include "values/length.hpp"
#include "values/number.hpp"

namespace svg_reader {
namespace {

std::vector<double> length_list(const pugi::xml_node& element, const char* name, double font_size,
                                double percent_base, const Options& options) {
  std::vector<double> result;
  // A list that does not parse gives an empty result, so the attribute positions nothing.
  const auto lengths = values::parse_length_list(element.attribute(name).value());
  if (!lengths) {
    return result;
  }
  for (const auto& length : *lengths) {
    const double value =
        values::to_user_units(length, values::LengthContext{font_size, options.dpi, percent_base});
    if (!std::isfinite(value)) {
      return {};  // one absurd entry makes the whole attribute invalid
    }
    result.push_back(value);
  }
  return result;
}

class Collector {
 public:
  Collector(const StyleOf& style_of, const Viewport& viewport, const Options& options,
            std::size_t character_limit)
      : style_of_(style_of),
        viewport_(viewport),
        options_(options),
        character_limit_(character_limit) {}

  // The element is appended before its children are visited, which gives the pre-order that
  // resolve_positions needs for descendants to override their ancestors.
  void add_element(const pugi::xml_node& element, ComputedStyle style) {
    const std::size_t index = result_.elements.size();
    TextContentElement content;
    const double size = style.font_size;
    content.x = length_list(element, "x", size, viewport_.width, options_);
    content.y = length_list(element, "y", size, viewport_.height, options_);
    content.dx = length_list(element, "dx", size, viewport_.width, options_);
    content.dy = length_list(element, "dy", size, viewport_.height, options_);
    if (const auto rotate = values::parse_number_list(element.attribute("rotate").value())) {
      content.rotate = *rotate;
    }
    if (const auto length = values::parse_length(element.attribute("textLength").value())) {
      const double value = values::to_user_units(
          *length, values::LengthContext{size, options_.dpi, viewport_.width});
      // A negative length, or one that does not fit a float, is treated as if the attribute were
      // absent; zero is kept.
      if (values::fits_float(value) && value >= 0) {
        content.text_length = value;
      }
    }
    content.spacing_and_glyphs =
        std::string_view(element.attribute("lengthAdjust").value()) == "spacingAndGlyphs";
    content.style = std::move(style);
    // Taken before any character is added, while end_char is set after the last child, so the
    // range covers the descendants too.
    content.first_char = result_.chars.size();
    result_.elements.push_back(std::move(content));

    // The parse keeps the leading character data as the element's value; it comes before any
    // child node.
    add_characters(element.value(), index);
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        add_characters(child.value(), index);
        continue;
      }
      if (child.type() != pugi::node_element) {
        continue;
      }
      const ElementKind kind = element_kind(child);
      if (kind != ElementKind::Tspan && kind != ElementKind::A) {
        continue;
      }
      // The parent is reached by index because adding a child can reallocate the elements and
      // leave a reference dangling. The one passed here is used before the next element is added.
      ComputedStyle child_style = style_of_(child, result_.elements[index].style);
      // A child that is not displayed is skipped with its whole subtree, so its characters take no
      // entries from the positioning lists.
      if (child_style.displayed) {
        add_element(child, std::move(child_style));
      }
    }
    result_.elements[index].end_char = result_.chars.size();
  }

  CollectedText finish() {
    // Trailing spaces of the whole text go, as far as they are in default mode.
    while (!result_.chars.empty() && result_.chars.back().code_point == ' ' &&
           !result_.elements[result_.chars.back().element].style.preserve_space) {
      // The bytes are cut before the character goes, since its byte_begin says where to cut; both
      // lists must shrink together.
      result_.utf8.resize(result_.chars.back().byte_begin);
      result_.chars.pop_back();
    }
    for (auto& element : result_.elements) {
      // Ranges were recorded before the trimming. With "a" followed by a tspan holding one space,
      // the tspan's range [1, 2) becomes [1, 1).
      element.first_char = std::min(element.first_char, result_.chars.size());
      element.end_char = std::min(element.end_char, result_.chars.size());
    }
    return std::move(result_);
  }

 private:
  void add_characters(std::string_view text, std::size_t element) {
    const bool preserve = result_.elements[element].style.preserve_space;
    std::size_t position = 0;
    // Letting in one character more than the limit shows the caller that the text is too long:
    // with a limit of 3, collecting stops at 4, while a text of exactly 3 passes.
    while (position < text.size() && result_.chars.size() <= character_limit_) {
      char32_t code_point = utf8::next(text, position);
      // In default mode a line break vanishes without leaving a space, so "a\nb" becomes "ab".
      if (code_point == '\n' || code_point == '\r') {
        if (!preserve) {
          continue;
        }
        code_point = ' ';
      } else if (code_point == '\t') {
        code_point = ' ';
      }
      // Tabs are spaces by now, so a space and a tab in a row leave one space. An empty list
      // counts like a space before, which drops the leading ones.
      if (code_point == ' ' && !preserve &&
          (result_.chars.empty() || result_.chars.back().code_point == ' ')) {
        continue;
      }
      const std::size_t begin = result_.utf8.size();
      utf8::append(result_.utf8, code_point);
      result_.chars.push_back(TextChar{code_point, static_cast<std::uint32_t>(begin),
                                       static_cast<std::uint32_t>(result_.utf8.size()), element});
    }
  }

  // These are references, so what they name must outlive the collector; collect_text keeps it
  // within one call.
  const StyleOf& style_of_;
  const Viewport& viewport_;
  const Options& options_;
  std::size_t character_limit_;
  CollectedText result_;
};

}  // namespace

CollectedText collect_text(const pugi::xml_node& text, const ComputedStyle& style,
                           const StyleOf& style_of, const Viewport& viewport,
                           const Options& options, std::size_t character_limit) {
  Collector collector(style_of, viewport, options, character_limit);
  collector.add_element(text, style);
  return collector.finish();
}

}  // namespace svg_reader
