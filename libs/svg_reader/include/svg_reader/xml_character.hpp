#pragma once

// Which characters an XML 1.0 document can hold at all, raw or as a character reference: the
// writers of documents check their text against the same rule the reader refuses by.

namespace svg_reader {

/// Whether `c` is a character of XML 1.0 (production [2] Char): tab, line feed, carriage return,
/// and every scalar value from U+0020 on except U+FFFE and U+FFFF. The other controls, the
/// surrogates and anything beyond U+10FFFF can be neither written nor referred to.
[[nodiscard]] constexpr bool is_xml_character(char32_t c) noexcept {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace svg_reader
