#include <text_export_spike/readers/pdf_readings.hpp>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <korvane_paint/font.hpp>
#include <text_export_spike/builtin_reader.hpp>
#include <utf8/utf8.hpp>

namespace text_export_spike::readers {
namespace {

// One character of a text node as the built-in reader counts them.
struct Character {
  std::size_t node;
  std::size_t index;
  std::string text;
};

std::vector<std::string> split_characters(std::string_view text) {
  std::vector<std::string> out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const std::size_t length = std::max<std::size_t>(utf8::decode(p, end).length, 1);
    out.emplace_back(p, length);
    p += length;
  }
  return out;
}

// The characters of every text node, each node's in its logical order.
std::vector<Character> characters_of(const std::vector<GlyphRow>& nodes) {
  std::vector<Character> out;
  for (std::size_t node = 0; node < nodes.size(); ++node) {
    GlyphRow clusters = nodes[node];
    std::sort(clusters.begin(), clusters.end(),
              [](const GlyphEntry& a, const GlyphEntry& b) { return a.char_index < b.char_index; });
    for (const GlyphEntry& cluster : clusters) {
      const std::vector<std::string> texts = split_characters(cluster.text);
      for (std::size_t k = 0; k < texts.size(); ++k) {
        out.push_back({node, cluster.char_index + k, texts[k]});
      }
    }
  }
  return out;
}

// Characters that a PDF's text layout breaks words at instead of giving them a glyph.
bool is_white_space(std::string_view character) {
  static constexpr std::string_view SPACES[] = {
      " ",
      "\t",
      "\n",
      "\r",
      "\xC2\xA0",      // U+00A0
      "\xE3\x80\x80",  // U+3000
  };
  if (std::find(std::begin(SPACES), std::end(SPACES), character) != std::end(SPACES)) {
    return true;
  }
  // U+2000 to U+200A
  return character.size() == 3 && character[0] == '\xE2' && character[1] == '\x80' &&
         static_cast<unsigned char>(character[2]) <= 0x8A;
}

// The characters a glyph stands for, in the forms a writer may map it to: as the PDF says, then
// canonically decomposed (a base and its mark drawn as one precomposed character), then
// compatibly decomposed (a ligature's glyph mapped to its presentation form, U+FB03 for "ffi").
std::vector<std::vector<std::string>> readings_of_glyph(const std::string& glyph_text) {
  std::vector<std::vector<std::string>> forms = {split_characters(glyph_text)};
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(glyph_text);
  for (const icu::Normalizer2* normalizer :
       {icu::Normalizer2::getNFDInstance(status), icu::Normalizer2::getNFKDInstance(status)}) {
    if (U_FAILURE(status) || normalizer == nullptr) {
      break;
    }
    const icu::UnicodeString decomposed = normalizer->normalize(text, status);
    std::string utf8_text;
    decomposed.toUTF8String(utf8_text);
    if (U_SUCCESS(status) && utf8_text != glyph_text) {
      forms.push_back(split_characters(utf8_text));
    }
  }
  return forms;
}

// How many of `letters` match the characters from `next` on, all in one text node.
std::size_t matching(const std::vector<std::string>& letters,
                     const std::vector<Character>& characters, std::size_t next) {
  std::size_t matched = 0;
  while (matched < letters.size() && next + matched < characters.size() &&
         characters[next + matched].text == letters[matched] &&
         characters[next + matched].node == characters[next].node) {
    ++matched;
  }
  return matched;
}

// The hexadecimal code a text engine draws in a box for a character that no font has: four
// digits, or six past U+FFFF; empty for an ASCII character, which every font has.
std::string box_code(const std::string& character) {
  const utf8::Decoded decoded = utf8::decode(character.data(), character.data() + character.size());
  if (decoded.length == 0 || decoded.value < 0x80) {
    return {};
  }
  char digits[16];
  std::snprintf(digits, sizeof digits, decoded.value > 0xFFFF ? "%06X" : "%04X",
                static_cast<unsigned>(decoded.value));
  return digits;
}

// How many glyphs from `g` on spell the hexadecimal code of the character at `next` (a box of
// its code's digits, in a face of its own, whose rows a PDF gives one after the other); 0 when
// they do not.
std::size_t hex_box_glyphs(const std::vector<pdf_glyph_origins::Glyph>& glyphs, std::size_t g,
                           const std::vector<Character>& characters, std::size_t next) {
  if (next >= characters.size()) {
    return 0;
  }
  const std::string code = box_code(characters[next].text);
  if (code.empty()) {
    return 0;
  }
  std::string spelled;
  std::size_t count = 0;
  while (g + count < glyphs.size() && spelled.size() < code.size() &&
         glyphs[g + count].face == glyphs[g].face) {
    spelled += glyphs[g + count].text;
    ++count;
  }
  return spelled == code ? count : 0;
}

// Two glyphs one above the other are this near in x, in user units.
constexpr double STACKED = 0.05;

// A box of a character's code found as two stacked rows of digits: the character, and the x of
// the box's first digit.
struct StackedBox {
  std::string character;
  double x;
};

// Whether the glyphs from `at` on spell `digits` in one face, none of them taken yet.
bool spells(const std::vector<pdf_glyph_origins::Glyph>& glyphs, const std::vector<bool>& taken,
            std::size_t at, std::string_view digits) {
  if (at + digits.size() > glyphs.size()) {
    return false;
  }
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (taken[at + k] || glyphs[at + k].text != std::string(1, digits[k]) ||
        glyphs[at + k].face != glyphs[at].face) {
      return false;
    }
  }
  return true;
}

// Takes out of `glyphs` every box of a character of the text whose digits stand in two rows, the
// upper half of the code over the lower, wherever the PDF's reading order put each row (a row
// may come as a line of its own, before or after the text's). The boxes, in the order of x.
std::vector<StackedBox> take_stacked_boxes(std::vector<pdf_glyph_origins::Glyph>& glyphs,
                                           const std::vector<Character>& characters) {
  std::vector<std::pair<std::string, std::string>> codes;  // character, code
  for (const Character& character : characters) {
    const std::string code = box_code(character.text);
    if (!code.empty() &&
        std::find(codes.begin(), codes.end(), std::pair(character.text, code)) == codes.end()) {
      codes.emplace_back(character.text, code);
    }
  }
  std::vector<bool> taken(glyphs.size(), false);
  std::vector<StackedBox> boxes;
  for (const auto& [character, code] : codes) {
    const std::string_view upper = std::string_view(code).substr(0, code.size() / 2);
    const std::string_view lower = std::string_view(code).substr(code.size() / 2);
    for (std::size_t top = 0; top < glyphs.size(); ++top) {
      if (!spells(glyphs, taken, top, upper)) {
        continue;
      }
      for (std::size_t bottom = 0; bottom < glyphs.size(); ++bottom) {
        const bool apart = bottom >= top + upper.size() || bottom + lower.size() <= top;
        if (!apart || !spells(glyphs, taken, bottom, lower) ||
            glyphs[bottom].face != glyphs[top].face) {
          continue;
        }
        bool stacked = true;
        for (std::size_t k = 0; k < upper.size() && stacked; ++k) {
          stacked = std::abs(glyphs[top + k].x - glyphs[bottom + k].x) <= STACKED;
        }
        if (!stacked) {
          continue;
        }
        boxes.push_back({character, glyphs[top].x});
        std::fill_n(taken.begin() + static_cast<std::ptrdiff_t>(top), upper.size(), true);
        std::fill_n(taken.begin() + static_cast<std::ptrdiff_t>(bottom), lower.size(), true);
        break;
      }
    }
  }
  std::vector<pdf_glyph_origins::Glyph> kept;
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    if (!taken[g]) {
      kept.push_back(std::move(glyphs[g]));
    }
  }
  glyphs = std::move(kept);
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const StackedBox& a, const StackedBox& b) { return a.x < b.x; });
  return boxes;
}

// The first box left for `character`, taken; nothing when there is none.
std::optional<double> take_box(std::vector<StackedBox>& boxes, const std::string& character) {
  const auto found = std::find_if(boxes.begin(), boxes.end(), [&](const StackedBox& box) {
    return box.character == character;
  });
  if (found == boxes.end()) {
    return std::nullopt;
  }
  const double x = found->x;
  boxes.erase(found);
  return x;
}

std::string xml_escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string code_points(std::string_view text) {
  std::string out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const utf8::Decoded decoded = utf8::decode(p, end);
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(decoded.value));
    out += out.empty() ? "" : " ";
    out += decoded.length == 0 ? std::string("an ill-formed byte") : std::string(number);
    p += std::max<std::size_t>(decoded.length, 1);
  }
  return out;
}

}  // namespace

std::string embedded_face() {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string name;
  if (FT_Init_FreeType(&library) == 0) {
    if (FT_New_Memory_Face(library, korvane_paint::ROBOTO.data(),
                           static_cast<FT_Long>(korvane_paint::ROBOTO.size()), 0, &face) == 0) {
      if (const char* postscript = FT_Get_Postscript_Name(face); postscript != nullptr) {
        name = postscript;
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
  }
  return name;
}

DocumentReading reading_of_page(const std::string& document, const pdf_glyph_origins::Page& page,
                                std::string_view face) {
  DocumentReading reading;
  const DocumentReading text = BuiltinReader().read_one(document);
  if (!text.problems.empty()) {
    for (const std::string& problem : text.problems) {
      reading.problems.push_back("the text to map the PDF's glyphs onto is unknown: " + problem);
    }
    return reading;
  }
  reading.text_nodes.resize(text.text_nodes.size());
  reading.other_face.resize(text.text_nodes.size());
  const std::vector<Character> characters = characters_of(text.text_nodes);
  std::vector<bool> unmatched_node(text.text_nodes.size(), false);
  std::size_t next = 0;
  const bool any_in_face =
      std::any_of(page.glyphs.begin(), page.glyphs.end(),
                  [face](const pdf_glyph_origins::Glyph& glyph) { return glyph.face == face; });
  std::vector<pdf_glyph_origins::Glyph> glyphs = page.glyphs;
  std::vector<StackedBox> boxes = take_stacked_boxes(glyphs, characters);
  // A character no installed font has, drawn as a box of its code's digits: its cluster starts
  // at the box, in another face.
  const auto place_box = [&](const Character& character, double x) {
    reading.text_nodes[character.node].push_back(
        GlyphEntry{character.index, static_cast<float>(x), character.text});
    reading.other_face[character.node].push_back(character.index);
  };
  // Passes over the whitespace before the character that `first` stands for, and places each
  // character of a stacked box on the way, which has no glyph in the reading order.
  const auto skip_to = [&](const std::string* first) {
    while (next < characters.size()) {
      const Character& character = characters[next];
      if (first != nullptr && character.text == *first) {
        return;
      }
      if (is_white_space(character.text)) {
        ++next;
      } else if (const auto x = take_box(boxes, character.text)) {
        place_box(character, *x);
        ++next;
      } else {
        return;
      }
    }
  };
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    const pdf_glyph_origins::Glyph& glyph = glyphs[g];
    const std::vector<std::vector<std::string>> forms = readings_of_glyph(glyph.text);
    skip_to(&forms.front().front());
    if (const std::size_t box = hex_box_glyphs(glyphs, g, characters, next); box > 0) {
      place_box(characters[next++], glyph.x);
      g += box - 1;
      continue;
    }
    std::vector<std::string> letters = forms.front();
    std::size_t matched = 0;
    for (const std::vector<std::string>& form : forms) {
      if (matching(form, characters, next) == form.size()) {
        letters = form;
        matched = form.size();
        break;
      }
    }
    if (matched < letters.size()) {
      const std::size_t at = std::min(next + matched, characters.size());
      const std::size_t node =
          characters.empty() ? 0 : characters[std::min(at, characters.size() - 1)].node;
      std::string message =
          "the PDF has a glyph for \"" + glyph.text + "\" (" + code_points(glyph.text) + ")";
      message += at == characters.size() ? " past the end of the text"
                                         : " where the text has \"" + characters[at].text + "\" (" +
                                               code_points(characters[at].text) + ")";
      reading.unmatched.push_back(std::move(message));
      if (node < unmatched_node.size()) {
        unmatched_node[node] = true;
      }
      next = characters.size();
      break;
    }
    // A glyph of several characters (a ligature) is one cluster: its first character's entry.
    const Character& character = characters[next];
    std::string drawn;
    for (const std::string& letter : letters) {
      drawn += letter;
    }
    reading.text_nodes[character.node].push_back(
        GlyphEntry{character.index, static_cast<float>(glyph.x), std::move(drawn)});
    if (glyph.face != face) {
      reading.other_face[character.node].push_back(character.index);
    }
    next += matched;
  }
  skip_to(nullptr);
  std::string left;
  std::size_t left_node = 0;
  for (; next < characters.size(); ++next) {
    if (!is_white_space(characters[next].text)) {
      left_node = left.empty() ? characters[next].node : left_node;
      left += characters[next].text;
    }
  }
  if (!left.empty()) {
    reading.unmatched.push_back("the PDF has no glyph for \"" + left + "\" (" + code_points(left) +
                                ")");
    unmatched_node[left_node] = true;
  }
  for (std::size_t node = 0; node < unmatched_node.size(); ++node) {
    if (unmatched_node[node]) {
      reading.text_nodes[node].clear();
      reading.other_face[node].clear();
    }
  }
  reading.font_used = any_in_face || page.glyphs.empty();
  return reading;
}

std::variant<PrivateFonts, std::string> PrivateFonts::create() {
  auto made = TemporaryDirectory::create("text-export-fonts-");
  if (auto* error = std::get_if<std::string>(&made)) {
    return std::move(*error);
  }
  TemporaryDirectory directory = std::move(std::get<TemporaryDirectory>(made));
  const std::filesystem::path fonts = directory.path() / "fonts";
  std::error_code error;
  std::filesystem::create_directory(fonts, error);
  if (error) {
    return "cannot make " + fonts.string() + ": " + error.message();
  }
  {
    std::ofstream font(fonts / "embedded.ttf", std::ios::binary);
    font.write(reinterpret_cast<const char*>(korvane_paint::ROBOTO.data()),
               static_cast<std::streamsize>(korvane_paint::ROBOTO.size()));
    if (!font.flush()) {
      return "cannot write the embedded font into " + fonts.string();
    }
  }
  // The cache folder comes first: fontconfig writes the new folder's cache to the first cache
  // folder it may write to, and the system's would otherwise keep a cache of a folder that is gone.
  std::ofstream config(directory.path() / "fonts.conf");
  config << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
         << "  <cachedir>" << xml_escaped((directory.path() / "cache").string()) << "</cachedir>\n"
         << "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
         << "  <dir>" << xml_escaped(fonts.string()) << "</dir>\n</fontconfig>\n";
  if (!config.flush()) {
    return "cannot write the fontconfig file into " + directory.path().string();
  }
  return PrivateFonts(std::move(directory));
}

std::filesystem::path PrivateFonts::config_file() const {
  return directory_.path() / "fonts.conf";
}

}  // namespace text_export_spike::readers
