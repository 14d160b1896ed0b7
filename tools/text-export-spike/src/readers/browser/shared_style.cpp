#include "shared_style.hpp"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike::browser {
namespace {

bool is_style(const pugi::xml_node& node) {
  const char* name = node.name();
  const char* colon = std::strrchr(name, ':');
  return std::strcmp(colon == nullptr ? name : colon + 1, "style") == 0;
}

// The raw text of one style element: where it starts in the source and what it says.
struct StyleText {
  std::ptrdiff_t element_offset;
  std::string text;
};

void collect(const pugi::xml_node& node, std::vector<StyleText>& found) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_element) {
      continue;
    }
    if (is_style(child)) {
      std::string text;
      for (const pugi::xml_node& part : child.children()) {
        if (part.type() == pugi::node_pcdata) {
          text += part.value();
        } else {
          // CDATA, comments or elements: the raw text differs from the parsed text, so the
          // document is not split.
          found.push_back(StyleText{-1, {}});
        }
      }
      found.push_back(StyleText{child.offset_debug(), std::move(text)});
    } else {
      collect(child, found);
    }
  }
}

// The body of a document that declares `style` (non-empty, taken out of an earlier document by
// split_style) in its only style element, found without parsing the style's bytes: they are
// compared, and only the rest is parsed. Nothing when the document may split otherwise; the
// caller then splits it in full. Since the style was taken out verbatim it holds no markup, so
// the document parses as its body does with the style's text in that element. The style is
// looked for in `head` alone (a document held whole is all head); `style_known` says that this
// head's bytes at that place were already found to be the style, and spares comparing them.
std::optional<std::string> body_around(std::string_view head, std::string_view rest,
                                       std::string_view style, bool style_known) {
  const std::size_t start = head.find("<style");
  if (start == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t tag_end = head.find('>', start);
  if (tag_end == std::string_view::npos) {
    return std::nullopt;
  }
  // Without attribute values the tag ends at its first '>'; a self-closing one holds no text.
  const std::string_view tag = head.substr(start, tag_end + 1 - start);
  if (tag.find_first_of("\"'") != std::string_view::npos || tag.ends_with("/>")) {
    return std::nullopt;
  }
  const std::size_t text = tag_end + 1;
  if (head.size() - text < style.size() ||
      (!style_known && head.compare(text, style.size(), style) != 0)) {
    return std::nullopt;
  }
  std::string body;
  body.reserve(head.size() + rest.size() - style.size());
  body.append(head.substr(0, text)).append(head.substr(text + style.size())).append(rest);
  // The style is UTF-8 and ends at ASCII bytes, so the document is UTF-8 when its body is.
  if (!utf8::is_valid(body)) {
    return std::nullopt;
  }
  pugi::xml_document tree;
  if (!tree.load_buffer(body.data(), body.size(), pugi::parse_default)) {
    return std::nullopt;
  }
  std::vector<StyleText> found;
  collect(tree, found);
  // An element's offset is that of its name, just after the '<'.
  if (found.size() != 1 || !found.front().text.empty() ||
      found.front().element_offset != static_cast<std::ptrdiff_t>(start + 1)) {
    return std::nullopt;
  }
  return body;
}

}  // namespace

SplitDocument split_style(std::string_view document) {
  SplitDocument whole{{}, std::string(document)};
  pugi::xml_document tree;
  if (!tree.load_buffer(document.data(), document.size(), pugi::parse_default)) {
    return whole;
  }
  std::vector<StyleText> found;
  collect(tree, found);
  if (found.empty()) {
    return whole;
  }
  SplitDocument split;
  split.body.reserve(document.size());
  std::size_t copied = 0;
  for (const StyleText& style : found) {
    if (style.element_offset < 0 || static_cast<std::size_t>(style.element_offset) < copied) {
      return whole;
    }
    // The element's text follows its start tag; entity references would make the raw text
    // differ from the parsed one, and then it is not found verbatim.
    const std::size_t tag_end = document.find('>', static_cast<std::size_t>(style.element_offset));
    if (tag_end == std::string_view::npos ||
        document.substr(tag_end + 1, style.text.size()) != style.text) {
      return whole;
    }
    split.body.append(document.substr(copied, tag_end + 1 - copied));
    copied = tag_end + 1 + style.text.size();
    if (!split.style.empty()) {
      split.style += '\n';
    }
    split.style += style.text;
  }
  split.body.append(document.substr(copied));
  if (split.style.empty()) {
    return whole;
  }
  return split;
}

std::vector<StyleGroup> group_by_style(std::span<const Document> documents, bool keep_whole,
                                       std::vector<std::size_t>& not_utf8,
                                       const std::string& likely_style) {
  std::vector<StyleGroup> groups;
  std::unordered_map<std::string, std::size_t> group_of_style;
  // Documents of one style mostly follow each other: each is first tried against the style of
  // the one before, which then costs a comparison of its bytes rather than a parse and a hash,
  // and nothing at all for a document whose shared head was already found to hold that style.
  std::optional<std::size_t> last_group;
  const std::string* known_head = nullptr;
  const auto matched = [&](const Document& document, const std::string& style) {
    const bool shared = document.head() != nullptr;
    const std::string_view head = shared ? document.head_text() : document.rest();
    const std::string_view rest = shared ? document.rest() : std::string_view();
    auto body = body_around(head, rest, style, shared && document.head().get() == known_head);
    known_head = body && shared ? document.head().get() : nullptr;
    return body;
  };
  for (std::size_t i = 0; i < documents.size(); ++i) {
    if (!keep_whole && !last_group && !likely_style.empty()) {
      if (auto body = matched(documents[i], likely_style)) {
        last_group = groups.size();
        group_of_style.emplace(likely_style, groups.size());
        groups.push_back(StyleGroup{likely_style, {StyledMember{i, std::move(*body)}}});
        continue;
      }
    }
    if (!keep_whole && last_group && !groups[*last_group].style.empty()) {
      if (auto body = matched(documents[i], groups[*last_group].style)) {
        groups[*last_group].members.push_back(StyledMember{i, std::move(*body)});
        continue;
      }
    }
    known_head = nullptr;
    std::string whole = documents[i].text();
    if (!utf8::is_valid(whole)) {
      not_utf8.push_back(i);
      continue;
    }
    SplitDocument split = keep_whole ? SplitDocument{{}, std::move(whole)} : split_style(whole);
    auto [found, added] = group_of_style.try_emplace(split.style, groups.size());
    if (added) {
      groups.push_back(StyleGroup{split.style, {}});
    }
    groups[found->second].members.push_back(StyledMember{i, std::move(split.body)});
    last_group = found->second;
  }
  return groups;
}

}  // namespace text_export_spike::browser
