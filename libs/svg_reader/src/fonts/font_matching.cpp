/*
 * Chooses the face for a font query in two stages. The family names first narrow the faces to a
 * list of candidates, then each candidate gets a tuple of stretch, style and weight keys, and the
 * smallest tuple wins. In every key a smaller value is a better fit, so a new criterion has to
 * follow the same direction.
 */
#include "fonts/font_matching.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace svg_reader {
namespace {

// Bytes outside A to Z must be equal as they are, so accented letters that differ in case do not
// match.
bool equal_ignoring_ascii_case(std::string_view left, std::string_view right) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [&](char l, char r) { return lower(l) == lower(r); });
}

// Each key orders the faces as one step of CSS Fonts 3 §5.2 step 4 prefers them; comparing the
// three keys lexicographically narrows by stretch, then style, then weight.
std::pair<int, int> stretch_key(int wanted, int have) {
  if (have == wanted) {
    return {0, 0};
  }
  const bool narrower = have < wanted;
  const bool preferred = wanted <= 5 ? narrower : !narrower;
  // The side comes before the distance: for a wanted 5, a face of 3 gives {1, 2} and beats one of
  // 6 with {2, 1}.
  return {preferred ? 1 : 2, std::abs(have - wanted)};
}

int style_key(FontStyle wanted, FontStyle have) {
  static constexpr std::array<std::array<FontStyle, 3>, 3> kOrder{{
      {FontStyle::Normal, FontStyle::Oblique, FontStyle::Italic},
      {FontStyle::Italic, FontStyle::Oblique, FontStyle::Normal},
      {FontStyle::Oblique, FontStyle::Italic, FontStyle::Normal},
  }};
  // The enum value picks the row, so the rows must stay in the order of the FontStyle values, each
  // starting with its own style.
  const auto& order = kOrder[static_cast<std::size_t>(wanted)];
  return static_cast<int>(std::find(order.begin(), order.end(), have) - order.begin());
}

std::pair<int, int> weight_key(int wanted, int have) {
  // For a wanted 400, a face of 500 gives {0, 100}, 300 gives {1, 100} and 600 gives {2, 200}, so
  // 500 is taken first.
  if (wanted >= 400 && wanted <= 500) {
    if (have >= wanted && have <= 500) {
      return {0, have - wanted};
    }
    return have < wanted ? std::pair{1, wanted - have} : std::pair{2, have - wanted};
  }
  const bool lighter_first = wanted < 400;
  const bool on_preferred_side = lighter_first ? have <= wanted : have >= wanted;
  // For a wanted 700, a face of 900 gives {0, 200} and beats 600 with {1, 100}, though 600 is
  // nearer.
  return {on_preferred_side ? 0 : 1, std::abs(have - wanted)};
}

}  // namespace

std::optional<std::size_t> match_face(std::span<const FaceInfo> faces, const FontQuery& query) {
  std::vector<std::size_t> candidates;
  for (const std::string& family : query.families) {
    for (std::size_t i = 0; i < faces.size(); ++i) {
      const auto& names = faces[i].families;
      if (std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return equal_ignoring_ascii_case(name, family);
          })) {
        candidates.push_back(i);
      }
    }
    // Later families are not looked at once one has a face, even if theirs would fit the style
    // better.
    if (!candidates.empty()) {
      break;
    }
  }
  if (candidates.empty()) {
    for (std::size_t i = 0; i < faces.size(); ++i) {
      candidates.push_back(i);
    }
  }
  if (candidates.empty()) {
    return std::nullopt;
  }
  const auto key = [&](std::size_t face) {
    const FaceInfo& info = faces[face];
    return std::tuple{stretch_key(query.stretch, info.stretch), style_key(query.style, info.style),
                      weight_key(query.weight, info.weight)};
  };
  return *std::min_element(
      candidates.begin(), candidates.end(),
      [&](std::size_t left, std::size_t right) { return key(left) < key(right); });
}

}  // namespace svg_reader
