#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace svg_reader {

/// The offset of the first numeric character reference ("&#N;" or "&#xH;") in raw `text` that
/// names no XML character (NUL, most controls, surrogates, U+FFFE, U+FFFF, beyond U+10FFFF).
/// References that are not well-formed are left alone, as pugixml keeps them as literal text.
[[nodiscard]] std::optional<std::size_t> first_invalid_character_reference(std::string_view text);

}  // namespace svg_reader
