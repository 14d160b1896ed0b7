#include "document/xml_source.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "byte_set.hpp"
#include "document/character_reference.hpp"
#include "document/raw_characters.hpp"
#include "error_location.hpp"

namespace svg_reader {
namespace {

// White-space-only character data is kept because it counts inside text elements. An element's
// leading character data is kept as the element's value rather than as a node of its own, which
// saves a node per text element (a document of many small texts holds half the nodes): whatever
// reads character data looks at the element's value first.
constexpr unsigned PARSE_OPTIONS =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_embed_pcdata;

// What ends plain character data: markup, a reference, a carriage return (which XML turns into
// a line feed) and NUL (which pugixml takes for the end of the document).
constexpr ByteSet PLAIN_CHARACTER_DATA_ENDS = byte_set(std::string_view("<&\r\0", 4));

}  // namespace

std::size_t plain_character_data_end(std::string_view text, std::size_t from) {
  return find_first_in(text, from, PLAIN_CHARACTER_DATA_ENDS);
}

namespace {

[[nodiscard]] bool starts_style_tag(std::string_view source, std::size_t lt) {
  constexpr std::string_view STYLE = "<style";
  if (source.compare(lt, STYLE.size(), STYLE) != 0 || lt + STYLE.size() >= source.size()) {
    return false;
  }
  const char after = source[lt + STYLE.size()];
  return after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r';
}

// The position of the next '<' at or after `from`, or source.size().
[[nodiscard]] std::size_t next_tag(std::string_view source, std::size_t from) {
  if (from >= source.size()) {
    return source.size();
  }
  const void* found = std::memchr(source.data() + from, '<', source.size() - from);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - source.data())
               : source.size();
}

// Copies `source` into `buffer` with the character data of large style elements replaced by one
// byte each. Only a guess at the structure: what pugixml makes of the stand-ins is checked later.
void set_aside_style_sheets(std::string_view source, std::vector<char>& buffer,
                            std::vector<SetAsideText>& set_aside) {
  std::size_t copied = 0;
  std::size_t at = next_tag(source, 0);
  while (at < source.size()) {
    if (!starts_style_tag(source, at)) {
      at = next_tag(source, at + 1);
      continue;
    }
    const void* tag_end = std::memchr(source.data() + at, '>', source.size() - at);
    if (tag_end == nullptr) {
      break;
    }
    const auto text_start =
        static_cast<std::size_t>(static_cast<const char*>(tag_end) - source.data()) + 1;
    if (source[text_start - 2] == '/') {
      at = next_tag(source, text_start);
      continue;
    }
    const std::size_t text_end = plain_character_data_end(source, text_start);
    if (text_end < source.size() && source[text_end] == '<' &&
        text_end - text_start >= MIN_SET_ASIDE_TEXT) {
      buffer.insert(buffer.end(), source.begin() + static_cast<std::ptrdiff_t>(copied),
                    source.begin() + static_cast<std::ptrdiff_t>(text_start));
      set_aside.push_back({buffer.size(), source.substr(text_start, text_end - text_start)});
      buffer.push_back('x');
      copied = text_end;
    }
    at = next_tag(source, text_end);
  }
  buffer.insert(buffer.end(), source.begin() + static_cast<std::ptrdiff_t>(copied), source.end());
}

// pugixml decodes references only in character data and attribute values; a second parse that
// decodes nothing leaves those values where they are in its buffer, so the first bad reference
// among them can be found with its position.
[[nodiscard]] std::optional<std::size_t> first_invalid_reference_in_content(
    std::string_view source) {
  std::vector<char> raw(source.begin(), source.end());
  pugi::xml_document xml;
  (void)xml.load_buffer_inplace(raw.data(), raw.size(), pugi::parse_minimal | pugi::parse_ws_pcdata,
                                pugi::encoding_utf8);
  std::optional<std::size_t> first;
  const auto check = [&](const char* value) {
    if (const auto at = first_invalid_character_reference(value)) {
      const auto offset = static_cast<std::size_t>(value - raw.data()) + *at;
      first = std::min(first.value_or(offset), offset);
    }
  };
  pugi::xml_node node = xml.first_child();
  while (node) {
    if (node.type() == pugi::node_pcdata) {
      check(node.value());
    }
    for (const pugi::xml_attribute attribute : node.attributes()) {
      check(attribute.value());
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
    }
    if (node) {
      node = node.next_sibling();
    }
  }
  return first;
}

}  // namespace

HeadScan scan_head(std::string_view head) {
  HeadScan scan;
  scan.text = head;
  scan.usable = !head.empty() && static_cast<unsigned char>(head.back()) < 0x80 &&
                !first_character_outside_xml(head);
  if (scan.usable) {
    set_aside_style_sheets(head, scan.buffer, scan.set_aside);
  }
  return scan;
}

bool XmlSource::load_after(const HeadScan& head, std::string_view rest) {
  source_ = {};
  buffer_.clear();
  set_aside_.clear();
  xml_.reset();
  if (!head.usable) {
    return false;
  }
  buffer_.reserve(head.buffer.size() + rest.size());
  buffer_.assign(head.buffer.begin(), head.buffer.end());
  set_aside_ = head.set_aside;
  // The rest's stand-ins are placed after the head's in the one buffer.
  set_aside_style_sheets(rest, buffer_, set_aside_);
  // As load checks them; the head's raw characters were checked once by its scan.
  if (first_character_outside_xml(rest) ||
      first_invalid_character_reference(std::string_view(buffer_.data(), buffer_.size()))) {
    return false;
  }
  return static_cast<bool>(
      xml_.load_buffer_inplace(buffer_.data(), buffer_.size(), PARSE_OPTIONS, pugi::encoding_utf8));
}

std::optional<Error> XmlSource::load(std::string_view source, Scan scan) {
  source_ = source;
  buffer_.clear();
  set_aside_.clear();
  xml_.reset();
  buffer_.reserve(source.size());
  if (scan == Scan::SetAsideStyleSheets) {
    set_aside_style_sheets(source, buffer_, set_aside_);
  } else {
    buffer_.assign(source.begin(), source.end());
  }
  const std::string_view buffer(buffer_.data(), buffer_.size());
  // pugixml takes a NUL for the end of the document, passes every other character through and
  // decodes any number in a reference, so all of them are looked for before it writes into the
  // buffer. Raw characters are looked for in the source: a style sheet set aside may hold them.
  const std::optional<CharacterOutsideXml> outside_xml = first_character_outside_xml(source);
  const bool nul = outside_xml && outside_xml->value == 0;
  const bool suspect_reference = first_invalid_character_reference(buffer).has_value();
  const pugi::xml_parse_result result =
      xml_.load_buffer_inplace(buffer_.data(), buffer_.size(), PARSE_OPTIONS, pugi::encoding_utf8);
  const bool well_formed = result && !outside_xml && !suspect_reference;
  if (well_formed) {
    return std::nullopt;
  }
  if (!set_aside_.empty()) {
    // Positions inside a stand-in cannot be traced back: the whole source says where it fails.
    return load(source, Scan::Whole);
  }
  struct Problem {
    std::size_t offset;
    std::string message;
  };
  std::optional<Problem> first;
  const auto consider = [&](std::size_t offset, std::string message) {
    if (!first || offset < first->offset) {
      first = Problem{offset, std::move(message)};
    }
  };
  // pugixml stops at a NUL and blames whatever it leaves unfinished, often at an earlier
  // position, so its complaint is only believed in a document without one.
  if (!result && !nul) {
    consider(static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)),
             std::string("malformed XML: ") + result.description());
  }
  if (outside_xml) {
    consider(outside_xml->offset, describe_character_outside_xml(outside_xml->value));
  }
  if (suspect_reference) {
    if (const auto reference = first_invalid_reference_in_content(source)) {
      consider(*reference, "invalid character reference");
    }
  }
  if (!first) {
    return std::nullopt;
  }
  return error_at(source, first->offset, std::move(first->message));
}

std::size_t XmlSource::source_offset(std::size_t offset) const {
  std::size_t shift = 0;
  for (const SetAsideText& text : set_aside_) {
    if (text.at >= offset) {
      break;
    }
    shift += text.text.size() - 1;
  }
  return offset + shift;
}

std::optional<std::string_view> XmlSource::set_aside_text(const char* value) const {
  const SetAsideText* found = set_aside_at(value);
  return found != nullptr ? std::optional(found->text) : std::nullopt;
}

const SetAsideText* XmlSource::set_aside_at(const char* value) const {
  if (set_aside_.empty() || value < buffer_.data() || value >= buffer_.data() + buffer_.size()) {
    return nullptr;
  }
  const auto offset = static_cast<std::size_t>(value - buffer_.data());
  const auto found =
      std::lower_bound(set_aside_.begin(), set_aside_.end(), offset,
                       [](const SetAsideText& text, std::size_t at) { return text.at < at; });
  if (found == set_aside_.end() || found->at != offset) {
    return nullptr;
  }
  return &*found;
}

}  // namespace svg_reader
