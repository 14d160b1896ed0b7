#include <text_export_spike/output_text.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include <unicode/uchar.h>

#include <utf8/utf8.hpp>

namespace text_export_spike {

std::string number_text(float value) {
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value < 0.0F ? "-inf" : "inf";
  }
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // 64 characters hold every float in its shortest form, so to_chars cannot run out of room.
  return error == std::errc() ? std::string(buffer, end) : std::string("nan");
}

namespace {

// Every figure is rounded in double precision, where a float and ten thousand times it are exact
// enough that the rounding is the decimal one.
constexpr double FIGURE_SCALE = 10000.0;
static_assert(FIGURE_DECIMALS == 4, "FIGURE_SCALE is ten to the power FIGURE_DECIMALS");

std::optional<std::string> non_finite_text(float value) {
  if (std::isfinite(value)) {
    return std::nullopt;
  }
  return number_text(value);
}

std::string fixed_text(double value) {
  char buffer[400];  // the largest float, 3.4e38, has 39 digits before the point
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::fixed, FIGURE_DECIMALS);
  std::string text = error == std::errc() ? std::string(buffer, end) : std::string("nan");
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

}  // namespace

std::string figure_text(float value) {
  if (auto text = non_finite_text(value)) {
    return *text;
  }
  return fixed_text(static_cast<double>(value));
}

std::string figure_text_at_least(float value) {
  if (auto text = non_finite_text(value)) {
    return *text;
  }
  return fixed_text(std::ceil(static_cast<double>(value) * FIGURE_SCALE) / FIGURE_SCALE);
}

std::string code_point_text(char32_t c) {
  char buffer[16];
  const int length = std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string character_name(char32_t c) {
  // The longest name in Unicode is 88 characters; the buffer leaves room for growth.
  char buffer[256];
  UErrorCode error = U_ZERO_ERROR;
  const int32_t length = u_charName(static_cast<UChar32>(c), U_EXTENDED_CHAR_NAME, buffer,
                                    static_cast<int32_t>(sizeof buffer), &error);
  if (U_FAILURE(error) || length <= 0 || length >= static_cast<int32_t>(sizeof buffer)) {
    return "<" + code_point_text(c) + ">";
  }
  return std::string(buffer, static_cast<std::size_t>(length));
}

void append_markup_text(std::string& out, std::string_view text) {
  for (const char32_t c : utf8::decode_all(text)) {
    switch (c) {
      case U'&':
        out += "&amp;";
        break;
      case U'<':
        out += "&lt;";
        break;
      case U'>':
        out += "&gt;";
        break;
      case U'"':
        out += "&quot;";
        break;
      case U'\'':
        out += "&#39;";
        break;
      case U'\t':
      case U'\n':
      case U'\r':
        out += static_cast<char>(c);
        break;
      default:
        // XML 1.0 allows no other control character, even escaped.
        utf8::append(out, (c < 0x20 || c == 0xFFFE || c == 0xFFFF) ? utf8::REPLACEMENT : c);
    }
  }
}

std::string markup_text(std::string_view text) {
  std::string out;
  append_markup_text(out, text);
  return out;
}

std::string shortened(std::string_view text, std::size_t limit) {
  // Counted in place: a label may hold many megabytes, and only its head is kept.
  std::size_t characters = 0;
  std::size_t kept_bytes = text.size();
  const char* const end = text.data() + text.size();
  for (const char* p = text.data(); p < end; ++characters) {
    if (characters == limit) {
      kept_bytes = static_cast<std::size_t>(p - text.data());
    }
    const utf8::Decoded decoded = utf8::decode(p, end);
    p += decoded.length == 0 ? 1 : decoded.length;
  }
  if (characters <= limit) {
    return std::string(text);
  }
  std::string out;
  for (const char32_t c : utf8::decode_all(text.substr(0, kept_bytes))) {
    utf8::append(out, c);
  }
  out += "\xE2\x80\xA6 (";
  out += std::to_string(characters);
  out += " characters)";
  return out;
}

}  // namespace text_export_spike
