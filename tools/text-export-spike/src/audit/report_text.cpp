#include <charconv>
#include <cmath>
#include <cstdio>

#include <text_export_audit/reports.hpp>

namespace text_export_audit {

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

std::string code_point_text(char32_t c) {
  char buffer[16];
  const int length = std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace text_export_audit
