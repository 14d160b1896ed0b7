#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace svg_reader {

/// A character found written raw in a document that XML 1.0 excludes, and where it starts.
struct CharacterOutsideXml {
  std::size_t offset = 0;
  char32_t value = 0;
};

/// The first character of raw `text` that is no XML character (is_xml_character): NUL, a control
/// other than tab, line feed and carriage return, U+FFFE or U+FFFF. The surrogates and values
/// beyond U+10FFFF have no well-formed UTF-8 form, so they are not looked for here.
[[nodiscard]] std::optional<CharacterOutsideXml> first_character_outside_xml(std::string_view text);

/// "malformed XML: NUL character", "malformed XML: control character U+0007",
/// "malformed XML: noncharacter U+FFFE".
[[nodiscard]] std::string describe_character_outside_xml(char32_t value);

}  // namespace svg_reader
