/*
 * Writes strings and float lists in debug form; strings go to the debug_string library, floats to
 * append_debug_float.
 */
#include <text_export_spike/debug_form.hpp>

#include <cstddef>

#include <debug_string/debug_string.hpp>
#include <text_export_spike/number_format.hpp>

namespace text_export_spike {

void append_debug_string(std::string& out, std::string_view text) {
  debug_string::append_quoted(out, text);
}

std::string debug_string(std::string_view text) {
  return debug_string::quoted(text);
}

// Appends to what out already holds. The separator precedes every value but the first, so an empty
// list gives "[]".
void append_debug_float_list(std::string& out, std::span<const float> values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) {
      out += ", ";
    }
    append_debug_float(out, values[i]);
  }
  out += ']';
}

std::string debug_float_list(std::span<const float> values) {
  std::string out;
  append_debug_float_list(out, values);
  return out;
}

}  // namespace text_export_spike
