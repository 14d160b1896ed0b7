#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include <svg_reader/error.hpp>

namespace svg_reader {

namespace css {
class StyleSheet;
}

/// Style sheets at least this long are kept out of pugixml's hands: one that embeds a font as a
/// data URL runs to hundreds of kilobytes, which pugixml would read a byte at a time.
inline constexpr std::size_t MIN_SET_ASIDE_TEXT = 1024;

/// The character data of a style element, left in the source; pugixml parses a one-byte stand-in
/// at `at` in its buffer instead.
struct SetAsideText {
  std::size_t at;
  std::string_view text;
  /// The text already read as a style sheet, when a document head read it once for all the
  /// documents that share the head; null when it is still to be read.
  const css::StyleSheet* sheet = nullptr;
};

/// What loading a document's leading bytes found, made once and reused for every document that
/// begins with them (XmlSource::load_after).
struct HeadScan {
  std::string_view text;
  /// Whether the head can be scanned apart from what follows: it holds only XML characters and
  /// ends with an ASCII byte, so no character or reference is cut in two at its end.
  bool usable = false;
  /// The head as pugixml is to be given it, its large style sheets replaced by stand-ins.
  std::vector<char> buffer;
  std::vector<SetAsideText> set_aside;
};

/// The scan of `head`, which must outlive the result.
[[nodiscard]] HeadScan scan_head(std::string_view head);

enum class Scan {
  /// Large style sheets are set aside, as long as they hold nothing that pugixml would change
  /// (references, carriage returns) and end at a tag.
  SetAsideStyleSheets,
  /// pugixml reads every byte; the reference against which setting aside is checked.
  Whole,
};

/// The index of the first '<', '&', '\r' or NUL in `text` at or after `from`, or text.size():
/// where plain character data, which XML passes through unchanged, ends.
[[nodiscard]] std::size_t plain_character_data_end(std::string_view text, std::size_t from);

/// A document loaded into pugixml from a buffer of its own, with the positions in that buffer
/// traced back to the source.
class XmlSource {
 public:
  XmlSource() = default;
  XmlSource(const XmlSource&) = delete;
  XmlSource& operator=(const XmlSource&) = delete;

  /// Loads `source`, which must outlive this. Refuses what is not well-formed XML, including a
  /// character that XML excludes (NUL, most controls, U+FFFE, U+FFFF), written raw or as a
  /// character reference.
  [[nodiscard]] std::optional<Error> load(std::string_view source, Scan scan);

  /// Loads the document that is `head` followed by `rest` (which must outlive this) as load
  /// does with SetAsideStyleSheets, reading only `rest` of its bytes beyond the scan. False when
  /// the document is not well-formed, when the head was not usable, or when a set-aside sheet
  /// might not be what the whole document holds there: then load the whole document instead,
  /// which says why. The source() of a document loaded this way is empty, so that nothing but
  /// the errors it is not used for would need it.
  [[nodiscard]] bool load_after(const HeadScan& head, std::string_view rest);

  [[nodiscard]] const pugi::xml_document& xml() const { return xml_; }
  [[nodiscard]] std::string_view source() const { return source_; }
  [[nodiscard]] const std::vector<SetAsideText>& set_aside() const { return set_aside_; }

  /// Where an offset in pugixml's buffer (pugixml's offset_debug) is in the source.
  [[nodiscard]] std::size_t source_offset(std::size_t offset) const;

  /// The set-aside text whose stand-in `value` is, if it is one.
  [[nodiscard]] std::optional<std::string_view> set_aside_text(const char* value) const;
  /// The same with what is known of it; null when `value` is no stand-in.
  [[nodiscard]] const SetAsideText* set_aside_at(const char* value) const;

 private:
  std::string_view source_;
  std::vector<char> buffer_;
  std::vector<SetAsideText> set_aside_;
  pugi::xml_document xml_;
};

}  // namespace svg_reader
