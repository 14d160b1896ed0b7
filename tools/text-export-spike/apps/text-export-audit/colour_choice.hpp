#pragma once

#include <string_view>

namespace text_export_audit_app {

/// --color: "never", "auto" or "always".
enum class ColourWhen { Never, Auto, Always };

/// Whether the summary on standard output is coloured. "auto" colours only a terminal that can
/// show it: standard output is a terminal, NO_COLOR is unset or empty and TERM is not "dumb".
/// `no_color` and `term` are those variables' values, null when unset.
[[nodiscard]] bool summary_in_colour(ColourWhen when, bool stdout_is_terminal, const char* no_color,
                                     const char* term);

}  // namespace text_export_audit_app
