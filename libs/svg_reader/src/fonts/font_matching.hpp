#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include <svg_reader/font_database.hpp>

namespace svg_reader {

/// CSS Fonts 3 §5.2 font matching over `faces`: the faces of the first family of the query that
/// any face has (names compare ASCII case-insensitively), or every face when none has one; then
/// the nearest stretch, style and weight, in that order, as step 4 of the algorithm prefers them.
/// Ties go to the face listed first. Empty only when there is no face.
[[nodiscard]] std::optional<std::size_t> match_face(std::span<const FaceInfo> faces,
                                                    const FontQuery& query);

}  // namespace svg_reader
