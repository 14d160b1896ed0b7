/*
 * Tells whether a text could be shown in another order by a reader that applies the bidirectional
 * algorithm, and names the characters that cause it. Each distinct character is gathered once, as
 * a control or as a right-to-left character, and the two lists are worded into one sentence.
 */
#include <text_export_spike/reordering.hpp>

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#include <text_export_spike/output_text.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike {
namespace {

// A row of Arabic holds dozens of right-to-left letters; a few name the kind well enough.
constexpr std::size_t NAMED_AT_MOST = 4;

// Six characters give the first four code points and then "and 2 more".
std::string named(std::string_view kind, const std::vector<char32_t>& characters) {
  std::string text(kind);
  text += " (";
  for (std::size_t i = 0; i < std::min(characters.size(), NAMED_AT_MOST); ++i) {
    text += (i == 0 ? "" : ", ") + code_point_text(characters[i]);
  }
  if (characters.size() > NAMED_AT_MOST) {
    text += " and " + std::to_string(characters.size() - NAMED_AT_MOST) + " more";
  }
  return text + ")";
}

// Keeps the order of first appearance, which decides the characters that get named.
void add_once(std::vector<char32_t>& characters, char32_t c) {
  if (std::find(characters.begin(), characters.end(), c) == characters.end()) {
    characters.push_back(c);
  }
}

}  // namespace

std::optional<std::string> reordering_reason(std::string_view text) {
  std::vector<char32_t> controls;
  std::vector<char32_t> right_to_left;
  for (const char32_t c : utf8::decode_all(text)) {
    const auto code = static_cast<UChar32>(c);
    // Controls are asked for first because some, such as U+200F, also have a right-to-left
    // direction and would otherwise be listed as letters.
    if (u_hasBinaryProperty(code, UCHAR_BIDI_CONTROL) != 0) {
      add_once(controls, c);
    } else if (const UCharDirection direction = u_charDirection(code);
               direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC) {
      add_once(right_to_left, c);
    }
  }
  if (controls.empty() && right_to_left.empty()) {
    return std::nullopt;
  }
  std::string holds;
  if (!controls.empty()) {
    holds = named("bidirectional controls", controls);
  }
  if (!right_to_left.empty()) {
    holds += (holds.empty() ? "" : " and ") + named("right-to-left characters", right_to_left);
  }
  return "the text holds " + holds +
         ": a reader that applies the bidirectional algorithm may show it in another order than "
         "the screen's logical one";
}

}  // namespace text_export_spike
