#pragma once

// The SVG export: a row written as one element in one of the export forms, inside a one-line
// document that embeds the font. Never fails; the same row and settings give the same bytes.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <text_export_spike/document.hpp>
#include <text_export_spike/row.hpp>

namespace text_export_spike {

/// The family name under which SVG documents and the SVG reader know the embedded font; it
/// equals the font's own family name (name ID 1).
inline constexpr std::string_view FONT_FAMILY = "Roboto";

/// How a row's positions reach the SVG reader.
enum class ExportForm {
  /// The row's advance pinned with textLength and lengthAdjust="spacing".
  TextLength,
  /// The row's advance pinned with textLength and lengthAdjust="spacingAndGlyphs".
  SpacingAndGlyphs,
  /// Every character's on-screen x in the element's `x` list; no textLength.
  XList,
  /// The plain text at (x, y); the reader places every character by itself.
  Plain,
  /// One `tspan` per word (word_starts: a run between spaces, with the spaces after it) at the
  /// word's on-screen x; the reader places the characters within a word.
  Words,
  /// One `tspan` per grapheme cluster (grapheme_starts) at its on-screen x, for readers that
  /// honour one x on an element but not a list of them.
  Clusters,
  /// The embedded font's glyphs as paths at their on-screen places (placed_glyphs), in a group
  /// whose `aria-label` holds the text: nothing is left to the reader's layout, but the text is
  /// no longer text that a reader lays out, selects or reports characters of.
  Outlines,
};

/// Every export form, in the order the tool lists them.
inline constexpr std::array<ExportForm, 7> EXPORT_FORMS{
    ExportForm::TextLength, ExportForm::SpacingAndGlyphs, ExportForm::XList,   ExportForm::Plain,
    ExportForm::Words,      ExportForm::Clusters,         ExportForm::Outlines};

/// Whether the form writes the row as text that a reader lays out (every form but Outlines).
[[nodiscard]] constexpr bool keeps_text(ExportForm form) {
  return form != ExportForm::Outlines;
}

/// The characters of `text` that an XML 1.0 document cannot carry, neither written raw nor as a
/// character reference (controls other than tab, line feed and carriage return; U+FFFE, U+FFFF),
/// each once, in the order they first occur; empty when the whole text can be written.
[[nodiscard]] std::u32string characters_xml_cannot_carry(std::string_view text);

/// The part of a row's text that its element holds: the text without its trailing spaces and line
/// feeds.
[[nodiscard]] std::string_view exported_text(std::string_view text);

/// The row as one SVG `text` element at (x, y), its trailing spaces and line feeds dropped, in
/// the given form (Outlines: one `g` element of paths, the text in its `aria-label`). A zero,
/// negative or NaN advance pins nothing, so the textLength forms then write the plain text. One
/// line; never fails. The text is written as it stands: a row holding characters_xml_cannot_carry
/// gives an element that no well-formed document holds, so the round trip writes none for it.
[[nodiscard]] std::string text_element(const Row& row, ExportForm form, float x, float y,
                                       float font_size);

/// text_element in the TextLength form, or Plain when `no_text_length` is true.
[[nodiscard]] std::string text_element(const Row& row, bool no_text_length, float x, float y,
                                       float font_size);

/// A whole one-line SVG document of the given size that embeds the font as a base64 data URL,
/// paints a white background and puts `body`, verbatim, into a group that sets the family and a
/// black fill. Never fails. The font's base64 text is made once, on first use, and shared by
/// every later document.
[[nodiscard]] std::string svg(std::string_view body, float width, float height);

/// What every document of one size begins with, up to and with the style that embeds the font:
/// made once for a run and shared by its documents.
struct DocumentHead {
  float width = 0.0F;
  float height = 0.0F;
  std::shared_ptr<const std::string> text;
};

[[nodiscard]] DocumentHead document_head(float width, float height);

/// svg(body, head.width, head.height), the same bytes, as a document that shares `head`.
[[nodiscard]] Document svg_document(const DocumentHead& head, std::string_view body);

/// The size in bytes of svg(body, width, height) for a body of `body_size` bytes, without
/// making the document.
[[nodiscard]] std::size_t svg_size(std::size_t body_size, float width, float height);

}  // namespace text_export_spike
