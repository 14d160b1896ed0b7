#include <text_export_spike/svg_export.hpp>

#include <cstddef>
#include <initializer_list>
#include <vector>

#include <korvane_paint/font.hpp>
#include <svg_reader/xml_character.hpp>
#include <text_export_spike/base64.hpp>
#include <text_export_spike/embedded_glyphs.hpp>
#include <text_export_spike/number_format.hpp>
#include <text_export_spike/row_pieces.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike {
namespace {

constexpr std::string_view SVG_NAMESPACE = "http://www.w3.org/2000/svg";

// The font never changes, so its base64 text is made once, on first use, and every document
// copies it from here.
const std::string& font_base64() {
  static const std::string text = base64_encode(korvane_paint::ROBOTO);
  return text;
}

// One allocation at the final size, each piece copied once.
std::string concatenated(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) {
    size += piece.size();
  }
  std::string out;
  out.reserve(size);
  for (const std::string_view piece : pieces) {
    out += piece;
  }
  return out;
}

// The advance from the first character to the first trimmed one; the row's width when nothing
// was trimmed (or `xs` is shorter than the text, which a well-formed row never is).
float advance_of_first(std::size_t kept_characters, const Row& row) {
  if (kept_characters < row.xs.size()) {
    return row.xs[kept_characters] - row.xs.front();
  }
  return row.width;
}

// Replacing "&" first, then "<", then ">" over the whole text gives the same result as mapping
// each character once here: the "&" that the later replacements bring in is never seen again.
std::string_view escape_of(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return {};
  }
}

// In an attribute value the quote ends the value, and a parser turns a raw tab, line feed or
// carriage return into a space: each is written as a reference to keep it.
std::string_view attribute_escape_of(char c) {
  switch (c) {
    case '"':
      return "&quot;";
    case '\t':
      return "&#9;";
    case '\n':
      return "&#10;";
    case '\r':
      return "&#13;";
    default:
      return escape_of(c);
  }
}

std::string escaped(std::string_view text, std::string_view (*escape_of_character)(char)) {
  std::size_t size = 0;
  for (const char c : text) {
    const std::string_view escape = escape_of_character(c);
    size += escape.empty() ? 1 : escape.size();
  }
  std::string out;
  out.reserve(size);
  for (const char c : text) {
    const std::string_view escape = escape_of_character(c);
    if (escape.empty()) {
      out += c;
    } else {
      out += escape;
    }
  }
  return out;
}

std::string escaped(std::string_view text) {
  return escaped(text, escape_of);
}

// The text cut at `starts` (character indices, ascending, the first 0), each piece a tspan at
// the element's x plus the on-screen offset of its first character from the row's first one.
std::string positioned_pieces(std::string_view text, const std::vector<std::size_t>& starts,
                              const Row& row, float x) {
  std::string out;
  std::size_t next_start = 0;
  std::size_t piece_begin = 0;
  std::size_t index = 0;
  const auto close_piece = [&](std::size_t piece_end) {
    if (piece_end > piece_begin) {
      out += escaped(text.substr(piece_begin, piece_end - piece_begin));
      out += "</tspan>";
    }
  };
  for (std::size_t position = 0; position < text.size(); ++index) {
    if (next_start < starts.size() && starts[next_start] == index) {
      close_piece(position);
      piece_begin = position;
      ++next_start;
      out += "<tspan";
      // A well-formed row places every character; a piece it does not place goes where the
      // reader puts it.
      if (index < row.xs.size()) {
        out += " x=\"";
        append_svg_number(out, x + (row.xs[index] - row.xs.front()));
        out += '"';
      }
      out += '>';
    }
    static_cast<void>(utf8::next(text, position));
  }
  close_piece(text.size());
  return out;
}

// The row's glyphs as paths, each outline written once per glyph and scaled from font units.
std::string outlines_element(const Row& row, std::string_view text, float x, float y,
                             float font_size) {
  std::string out = "<g aria-label=\"";
  out += escaped(text, attribute_escape_of);
  out += "\" role=\"img\">";
  std::string scale;
  append_svg_number(scale, static_cast<float>(font_size / embedded_units_per_em()));
  for (const RowGlyph& glyph : placed_glyphs(row, font_size, x, y)) {
    const std::string outline = glyph_outline(glyph.glyph);
    if (outline.empty()) {
      continue;
    }
    out += "<path transform=\"translate(";
    append_svg_number(out, static_cast<float>(glyph.x));
    out += ' ';
    append_svg_number(out, static_cast<float>(glyph.y));
    out += ") scale(";
    out += scale;
    out += ")\" d=\"";
    out += outline;
    out += "\"/>";
  }
  out += "</g>";
  return out;
}

}  // namespace

std::u32string characters_xml_cannot_carry(std::string_view text) {
  std::u32string found;
  for (std::size_t position = 0; position < text.size();) {
    const char32_t c = utf8::next(text, position);
    if (!svg_reader::is_xml_character(c) && found.find(c) == std::u32string::npos) {
      found += c;
    }
  }
  return found;
}

std::string_view exported_text(std::string_view text) {
  // Only spaces and line feeds are trimmed. Both are ASCII, and no byte of a multi-byte UTF-8
  // sequence is below 0x80, so trimming bytes from the end trims whole characters.
  const std::size_t last_kept = text.find_last_not_of(" \n");
  return last_kept == std::string_view::npos ? std::string_view{} : text.substr(0, last_kept + 1);
}

std::string text_element(const Row& row, ExportForm form, float x, float y, float font_size) {
  const std::string_view text = exported_text(row.text);
  if (form == ExportForm::Outlines) {
    return outlines_element(row, text, x, y, font_size);
  }
  const std::size_t kept_characters = utf8::count_characters(text);

  std::string x_text = svg_number(x);
  std::string length_attribute;
  switch (form) {
    case ExportForm::TextLength:
    case ExportForm::SpacingAndGlyphs: {
      const float advance = advance_of_first(kept_characters, row);
      // A zero, negative or NaN advance has nothing to pin the text to.
      if (advance > 0.0F) {
        length_attribute = " textLength=\"";
        append_svg_number(length_attribute, advance);
        length_attribute += form == ExportForm::TextLength ? "\" lengthAdjust=\"spacing\""
                                                           : "\" lengthAdjust=\"spacingAndGlyphs\"";
      }
      break;
    }
    case ExportForm::XList:
      // Each character at the element's x plus its on-screen offset from the row's first one,
      // so that the reader has nothing left to lay out along the row.
      for (std::size_t i = 1; i < kept_characters && i < row.xs.size(); ++i) {
        x_text += ' ';
        append_svg_number(x_text, x + (row.xs[i] - row.xs.front()));
      }
      break;
    case ExportForm::Plain:
    case ExportForm::Words:
    case ExportForm::Clusters:
    case ExportForm::Outlines:
      break;
  }
  const std::string content =
      form == ExportForm::Words      ? positioned_pieces(text, word_starts(text), row, x)
      : form == ExportForm::Clusters ? positioned_pieces(text, grapheme_starts(text), row, x)
                                     : escaped(text);

  const std::string y_text = svg_number(y);
  const std::string font_size_text = svg_number(font_size);
  return concatenated({
      "<text x=\"",
      x_text,
      "\" y=\"",
      y_text,
      "\" font-size=\"",
      font_size_text,
      "\"",
      length_attribute,
      " xml:space=\"preserve\">",
      content,
      "</text>",
  });
}

std::string text_element(const Row& row, bool no_text_length, float x, float y, float font_size) {
  return text_element(row, no_text_length ? ExportForm::Plain : ExportForm::TextLength, x, y,
                      font_size);
}

namespace {

// A document in two parts, the head (everything that depends on the size only) and the rest
// (everything from the background on, the body among it): svg, svg_document and svg_size all
// count the same pieces.
template <class Use>
auto with_head_pieces(const std::string& width_text, const std::string& height_text,
                      const Use& use) {
  return use({
      "<svg xmlns=\"",
      SVG_NAMESPACE,
      "\" width=\"",
      width_text,
      "\" height=\"",
      height_text,
      "\" viewBox=\"0 0 ",
      width_text,
      " ",
      height_text,
      "\">",
      "<style>@font-face { font-family: '",
      FONT_FAMILY,
      "'; src: url(data:font/ttf;base64,",
      font_base64(),
      "); }</style>",
  });
}

template <class Use>
auto with_rest_pieces(std::string_view body, const std::string& width_text,
                      const std::string& height_text, const Use& use) {
  return use({
      "<rect width=\"",
      width_text,
      "\" height=\"",
      height_text,
      "\" fill=\"white\"/>",
      "<g font-family=\"",
      FONT_FAMILY,
      "\" fill=\"black\">",
      body,
      "</g></svg>",
  });
}

std::size_t total_size(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) {
    size += piece.size();
  }
  return size;
}

}  // namespace

std::string svg(std::string_view body, float width, float height) {
  const std::string width_text = svg_number(width);
  const std::string height_text = svg_number(height);
  std::string document;
  document.reserve(with_head_pieces(width_text, height_text, total_size) +
                   with_rest_pieces(body, width_text, height_text, total_size));
  const auto append = [&document](std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) {
      document += piece;
    }
  };
  with_head_pieces(width_text, height_text, append);
  with_rest_pieces(body, width_text, height_text, append);
  return document;
}

DocumentHead document_head(float width, float height) {
  return DocumentHead{width, height,
                      std::make_shared<const std::string>(
                          with_head_pieces(svg_number(width), svg_number(height), concatenated))};
}

Document svg_document(const DocumentHead& head, std::string_view body) {
  return Document(head.text, with_rest_pieces(body, svg_number(head.width), svg_number(head.height),
                                              concatenated));
}

std::size_t svg_size(std::size_t body_size, float width, float height) {
  const std::string width_text = svg_number(width);
  const std::string height_text = svg_number(height);
  return with_head_pieces(width_text, height_text, total_size) +
         with_rest_pieces({}, width_text, height_text, total_size) + body_size;
}

}  // namespace text_export_spike
