#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <text_error/text_error.hpp>

namespace text_layout {

/// Why bytes could not serve as font data, with no offset: the refusal concerns the whole file.
/// The message is one of "the bytes are not a font file" (FreeType does not recognise them),
/// "the font file has no face at that index" (it holds fewer faces than the index asks for) and
/// "the face has no scalable outlines" (a bitmap-only face cannot be laid out at any size).
using FontError = text_error::Error;

/// A face inside font bytes that the caller keeps alive and unchanged for as long as any font
/// set or engine holds it: the bytes are borrowed, never copied.
class FontData {
 public:
  /// Checks once, with FreeType, that the bytes hold a scalable face at `face_index`, so that
  /// an engine never meets unusable data later.
  [[nodiscard]] static std::variant<FontData, FontError> from_bytes(
      std::span<const std::uint8_t> bytes, std::uint32_t face_index);

  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return bytes_; }
  [[nodiscard]] std::uint32_t face_index() const { return face_index_; }

 private:
  FontData(std::span<const std::uint8_t> bytes, std::uint32_t face_index)
      : bytes_(bytes), face_index_(face_index) {}

  std::span<const std::uint8_t> bytes_;
  std::uint32_t face_index_;
};

enum class FontFamily : std::uint8_t { Proportional, Monospace };

/// Named font data and the two families, each an ordered list of names: a character is set in
/// the first font of its family that has a glyph for it, and in the first font when none has.
class FontSet {
 public:
  /// Adds the font under `name`, replacing an earlier entry of that name.
  void register_font(std::string name, FontData data);
  /// Replaces the family's list of names.
  void bind_family(FontFamily family, std::vector<std::string> names);

  [[nodiscard]] const std::map<std::string, FontData, std::less<>>& fonts() const { return fonts_; }
  [[nodiscard]] const std::vector<std::string>& family(FontFamily family) const;

 private:
  std::map<std::string, FontData, std::less<>> fonts_;
  std::vector<std::string> proportional_;
  std::vector<std::string> monospace_;
};

}  // namespace text_layout
