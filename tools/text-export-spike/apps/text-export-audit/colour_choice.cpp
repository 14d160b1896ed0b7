/*
 * Lets an explicit choice of always or never settle the colour at once; only the automatic choice
 * looks at the terminal and the two environment values.
 */
#include "colour_choice.hpp"

namespace text_export_audit_app {

bool summary_in_colour(ColourWhen when, bool stdout_is_terminal, const char* no_color,
                       const char* term) {
  switch (when) {
    case ColourWhen::Never:
      return false;
    case ColourWhen::Always:
      return true;
    case ColourWhen::Auto:
      break;
  }
  const bool asked_off = no_color != nullptr && *no_color != '\0';
  const bool dumb = term != nullptr && std::string_view(term) == "dumb";
  return stdout_is_terminal && !asked_off && !dumb;
}

}  // namespace text_export_audit_app
