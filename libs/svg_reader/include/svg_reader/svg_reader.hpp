#pragma once

// A small SVG reader that parses a document into a tree of groups, paths, images and text, and
// lays text out itself (SVG 2 §11.8.3, horizontal left-to-right text) with the fonts of a
// FontDatabase.
//
// Guarantees:
// - `parse` never crashes, hangs or grows without bound on any input. Malformed XML, a root that
//   is not `svg`, nesting deeper than MAX_NESTING elements (in the file or through `use`) and
//   `use` elements that would instantiate more than MAX_USE_EXPANSION elements and characters,
//   text of more than MAX_TEXT_CHARACTERS characters in all, and style sheets whose matching
//   takes more than Options::max_style_steps steps give an Error with the offset where
//   it was found. Selectors are matched as browsers do (rules filed by their rightmost compound,
//   ancestors rejected through a Bloom filter, a run of siblings scanned once), so that budget is
//   a last resort that ordinary documents never meet.
//   Everything else that is wrong is ignored the way CSS ignores an invalid declaration: unknown
//   elements and attributes, invalid or absurd values (NaN, 1e39, negative sizes), references to
//   missing elements and `use` cycles (the offending `use` draws nothing).
// - Every number of a returned Tree is finite and within the range of a 32-bit float, so that
//   callers may narrow it. A length in user units (font-size, letter-spacing, textLength, a
//   width) or a transform list whose product leaves that range is an invalid value; a view box
//   that would map to a scale beyond it is ignored; a glyph, path segment, nested svg or use that
//   would land beyond it draws nothing.
// - A returned Tree is a plain value: it refers neither to the document nor to the options, and
//   never changes. Glyphs name their face by index into the options' font database.
// - Memory: a parse holds, besides the document, a copy of it and its XML tree (64 bytes per
//   element and per character-data node, 40 per attribute; an element's leading character data
//   rides on the element and takes no node), and builds a Tree of 48 bytes per node, 64 per span
//   and 88 per glyph on 64-bit targets (a cluster's text beyond 15 bytes, a path's segments, and
//   ids, transforms, opacities and strokes where they are set come on top). Laying a text out
//   takes about 120 bytes per character more until its glyphs are made. So one million
//   `<text>a</text>` (14 MB) peak at about 310 MB, 22 times the document, and one text of
//   MAX_TEXT_CHARACTERS characters (1 MB) at about 215 MB.
// - Nothing is printed, no file is read and no system font is consulted.
//
// Assumes: the document is UTF-8 (malformed sequences read as U+FFFD). Outside what the reader
// supports, and ignored: bidirectional reordering, vertical text, text on a path, baseline
// alignment (dominant-baseline, baseline-shift), paint servers (a url() paint uses its fallback),
// clipping, masking, filters, switch and conditional processing, and fonts from @font-face rules
// (text is set only in the options' font database).

#include <cstddef>
#include <string_view>
#include <variant>

#include <svg_reader/document_head.hpp>
#include <svg_reader/error.hpp>
#include <svg_reader/font_database.hpp>
#include <svg_reader/options.hpp>
#include <svg_reader/path.hpp>
#include <svg_reader/transform.hpp>
#include <svg_reader/tree.hpp>

namespace svg_reader {

/// Deepest element nesting a document may have.
inline constexpr std::size_t MAX_NESTING = 256;
/// Most elements and text characters that `use` references may instantiate in one document.
inline constexpr std::size_t MAX_USE_EXPANSION = 100000;

/// Most characters that the text elements of one document may hold together, so that the laid-out
/// tree stays within a bounded size.
inline constexpr std::size_t MAX_TEXT_CHARACTERS = 1000000;

/// Reads an SVG document. The root element must be `svg`.
[[nodiscard]] std::variant<Tree, Error> parse(std::string_view document, const Options& options);

/// parse of the document that is head.text() followed by `rest`: the same tree, or the same
/// error at the same offset of that whole document. Where the document is well-formed, only
/// `rest` of its bytes is read again; otherwise the whole document is put together and parsed.
[[nodiscard]] std::variant<Tree, Error> parse(const DocumentHead& head, std::string_view rest,
                                              const Options& options);

}  // namespace svg_reader
