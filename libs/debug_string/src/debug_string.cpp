#include <debug_string/debug_string.hpp>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <utf8/utf8.hpp>

namespace debug_string {
namespace {

// Written for each ill-formed UTF-8 sequence (one per maximal subpart, the Unicode Standard's
// recommended practice). Escaped rather than written as the character itself, so that the
// output tells broken input apart from a genuine U+FFFD in the text.
constexpr auto REPLACEMENT_CHARACTER = static_cast<UChar32>(utf8::REPLACEMENT);

// Not printable: the general categories below, and every space separator except the plain
// space. Grapheme_Extend characters (combining marks and the like) are escaped too: written
// alone they would combine with whatever stands before them, the opening quote for one.
bool needs_unicode_escape(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_UNASSIGNED:
      return true;
    case U_SPACE_SEPARATOR:
      return c != U' ';
    default:
      return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) != 0;
  }
}

void append_unicode_escape(std::string& out, UChar32 c) {
  std::array<char, 8> hex{};
  char* const end =
      std::to_chars(hex.data(), hex.data() + hex.size(), static_cast<std::uint32_t>(c), 16).ptr;
  out += "\\u{";
  out.append(hex.data(), end);
  out += '}';
}

// The short escapes; an empty view for every other character.
std::string_view short_escape_of(UChar32 c) {
  switch (c) {
    case U'\0':
      return "\\0";
    case U'\t':
      return "\\t";
    case U'\n':
      return "\\n";
    case U'\r':
      return "\\r";
    case U'"':
      return "\\\"";
    case U'\\':
      return "\\\\";
    default:
      return {};
  }
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  std::size_t offset = 0;
  while (offset < text.size()) {
    // One character at a time from a window of at most four bytes, the longest UTF-8 sequence,
    // so the decoder's 32-bit indices never overflow, however long the text.
    const std::string_view window = text.substr(offset, 4);
    std::int32_t length = 0;
    UChar32 c = 0;
    U8_NEXT(window.data(), length, static_cast<std::int32_t>(window.size()), c);
    if (c < 0) {
      append_unicode_escape(out, REPLACEMENT_CHARACTER);
    } else if (const std::string_view escape = short_escape_of(c); !escape.empty()) {
      out += escape;
    } else if (needs_unicode_escape(c)) {
      append_unicode_escape(out, c);
    } else {
      out += window.substr(0, static_cast<std::size_t>(length));
    }
    offset += static_cast<std::size_t>(length);
  }
  out += '"';
}

std::string quoted(std::string_view text) {
  std::string out;
  append_quoted(out, text);
  return out;
}

}  // namespace debug_string
