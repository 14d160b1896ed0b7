// Setting large style sheets aside before pugixml parses a document must change nothing but the
// time: every document gives the same tree, or the same error at the same place, as a parse in
// which pugixml reads every byte. So must reading a document's head once for many documents and
// then only the rest of each. And the XML tree of a text element costs one node, not two.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "byte_set.hpp"
#include "document/xml_source.hpp"
#include "document_head.hpp"
#include "parse_with.hpp"
#include "roboto_fixture.hpp"

namespace svg_reader {
namespace {

const Options& options() {
  static const Options made = testing::roboto_options();
  return made;
}

void describe_transform(const Transform& t, std::ostringstream& out) {
  out << '[' << t.a << ' ' << t.b << ' ' << t.c << ' ' << t.d << ' ' << t.e << ' ' << t.f << ']';
}

void describe_group(const Group& group, std::ostringstream& out) {
  out << "g#" << group.id() << ' ' << group.opacity();
  describe_transform(group.transform(), out);
  out << '{';
  for (const Node& child : group.children()) {
    if (const Group* inner = child.group()) {
      describe_group(*inner, out);
    } else if (const Path* path = child.path()) {
      out << "path#" << path->id() << ' ' << path->data().segments.size() << ' '
          << path->fill().has_value() << path->stroke().has_value();
    } else if (const Image* image = child.image()) {
      out << "image#" << image->id() << ' ' << image->href();
    } else if (const Text* text = child.text()) {
      out << "text#" << text->id();
      for (const Span& span : text->spans()) {
        out << " span " << span.face() << ' ' << span.font_size();
        for (const PositionedGlyph& glyph : span.glyphs()) {
          out << ' ' << glyph.glyph_id() << ':' << glyph.text();
          describe_transform(glyph.transform(), out);
        }
      }
    }
    out << ';';
  }
  out << '}';
}

/// Everything a caller can see of a result, as text, so that two results compare as strings.
std::string describe_result(std::string_view document, const std::variant<Tree, Error>& result) {
  std::ostringstream out;
  out.precision(17);
  if (const Error* error = std::get_if<Error>(&result)) {
    out << "error: " << describe(document, *error);
  } else {
    const Tree& tree = std::get<Tree>(result);
    out << tree.width() << 'x' << tree.height() << ' ';
    describe_group(tree.root(), out);
  }
  return out.str();
}

void expect_same_either_way(const std::string& document, const std::string& label) {
  EXPECT_EQ(describe_result(document, parse_with(document, options(), Scan::SetAsideStyleSheets)),
            describe_result(document, parse_with(document, options(), Scan::Whole)))
      << label;
}

// The document read as a head of `head_size` bytes and the rest gives what the whole gives.
void expect_same_from_head(const std::string& document, std::size_t head_size,
                           const std::string& label) {
  const std::string_view whole(document);
  const DocumentHead head(whole.substr(0, head_size));
  EXPECT_EQ(describe_result(document, parse(head, whole.substr(head_size), options())),
            describe_result(document, parse(document, options())))
      << label << ", head of " << head_size;
}

// Where the tool's documents split, and a few places that cut through something.
std::vector<std::size_t> head_sizes(const std::string& document) {
  std::vector<std::size_t> sizes{0, 1, document.size() / 2, document.size()};
  if (const std::size_t tag_end = document.find('>'); tag_end != std::string::npos) {
    sizes.push_back(tag_end + 1);
  }
  for (std::size_t at = document.find("</style>"); at != std::string::npos;
       at = document.find("</style>", at + 1)) {
    sizes.push_back(at);
    sizes.push_back(at + 8);
  }
  std::erase_if(sizes, [&](std::size_t size) { return size > document.size(); });
  return sizes;
}

/// A font-like data URL long enough to be set aside, in base64's alphabet.
std::string data_url() {
  std::string base64;
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < MIN_SET_ASIDE_TEXT * 3; ++i) {
    base64 += alphabet[(i * 7) % alphabet.size()];
  }
  return "url(data:font/ttf;base64," + base64 + ")";
}

std::string large_sheet() {
  return "@font-face{font-family:'Other';src:" + data_url() + "} text{fill:#123456}";
}

/// Shaped like the tool's own documents: a large style sheet, then a text element.
std::string tool_document(const std::string& style_tag, const std::string& sheet) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"40\">" + style_tag +
         sheet +
         "</style>\n<g font-family=\"Roboto\"><text x=\"10\" y=\"20\" font-size=\"10\" "
         "id=\"t\">Hello, world</text></g></svg>";
}

TEST(PlainCharacterDataEnd, FindsTheFirstByteXmlWouldChange) {
  std::mt19937 random(15);
  // Bytes with the low nibble of a special byte but other high bits, to catch a lookup that
  // compared nibbles only.
  const std::string lookalikes = "\x8c\xfc\x1c\x2c\x86\x16\xf6\x8d\x1d\x80\x10\xff\x01";
  const std::string specials(std::string("<&\r") + '\0');
  for (std::size_t size : {0, 1, 31, 32, 33, 63, 64, 65, 127, 200, 1000}) {
    for (int round = 0; round < 20; ++round) {
      std::string text(size, 'A');
      for (char& c : text) {
        c = lookalikes[random() % lookalikes.size()];
      }
      std::size_t expected = size;
      if (size > 0 && round % 4 != 0) {
        expected = random() % size;
        text[expected] = specials[random() % specials.size()];
        for (std::size_t i = expected + 1; i < size; ++i) {
          if (random() % 3 == 0) {
            text[i] = specials[random() % specials.size()];
          }
        }
      }
      const std::size_t from = size == 0 ? 0 : random() % (expected + 1);
      EXPECT_EQ(plain_character_data_end(text, from), expected)
          << "size " << size << " round " << round << " from " << from;
    }
  }
}

TEST(ByteSet, FindsEveryMemberAndNothingElseAtAnyPlace) {
  // NUL and bytes with a high bit set among the members, and sets that leave the low nibble of
  // NUL free, whose empty entries must match nothing.
  struct Case {
    std::string_view members;
    ByteSet set;
  };
  constexpr Case cases[] = {
      {")\\", byte_set(")\\")},
      {std::string_view("<&\r\0", 4), byte_set(std::string_view("<&\r\0", 4))},
      {"a", byte_set("a")},
      {"\x80\xfe", byte_set("\x80\xfe")},
  };
  for (const auto& [members, set] : cases) {
    const char filler = members.find('b') == std::string_view::npos ? 'b' : 'c';
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      const bool member = members.find(c) != std::string_view::npos;
      ASSERT_EQ(set.contains(c), member) << "byte " << byte;
      for (const std::size_t at : {0, 31, 32, 127, 128, 200, 299}) {
        std::string text(300, filler);
        text[at] = c;
        EXPECT_EQ(find_first_in(text, 0, set), member ? at : text.size())
            << "byte " << byte << " at " << at;
        EXPECT_EQ(find_first_in(text, at + 1, set), text.size()) << "byte " << byte;
      }
    }
  }
}

TEST(SetAside, TakesTheStyleSheetOfAToolDocumentOutOfPugixmlsBuffer) {
  const std::string sheet = large_sheet();
  const std::string document = tool_document("<style>", sheet);
  XmlSource xml;
  ASSERT_FALSE(xml.load(document, Scan::SetAsideStyleSheets).has_value());
  ASSERT_EQ(xml.set_aside().size(), 1U);
  EXPECT_EQ(xml.set_aside()[0].text, sheet);
  const pugi::xml_node style = xml.xml().document_element().child("style");
  // The sheet is the style element's leading character data, which the parse keeps as its value.
  EXPECT_EQ(xml.set_aside_text(style.value()), sheet);
  // The text element after it is traced back to where it is in the source.
  const pugi::xml_node text = xml.xml().document_element().child("g").child("text");
  EXPECT_EQ(xml.source_offset(static_cast<std::size_t>(text.offset_debug())),
            document.find("<text") + 1);
  expect_same_either_way(document, "tool document");
}

TEST(SetAside, LeavesAloneWhatPugixmlWouldChangeOrWhatIsSmall) {
  const std::string big = large_sheet();
  const std::vector<std::string> sheets{
      big.substr(0, MIN_SET_ASIDE_TEXT - 1),
      big + "/* &amp; */",
      big + "\r\n",
      "/* &#65; */" + big,
  };
  for (const std::string& sheet : sheets) {
    XmlSource xml;
    ASSERT_FALSE(xml.load(tool_document("<style>", sheet), Scan::SetAsideStyleSheets));
    EXPECT_TRUE(xml.set_aside().empty()) << sheet.substr(0, 40);
  }
}

/// Documents where a large style sheet meets everything that could make a guess at the structure
/// wrong, or that makes pugixml or the reader refuse the document after it.
std::vector<std::pair<std::string, std::string>> tricky_documents() {
  const std::string sheet = large_sheet();
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
  return {
      {"plain", tool_document("<style>", sheet)},
      {"typed", tool_document("<style type=\"text/css\">", sheet)},
      {"other type", tool_document("<style type=\"text/other\">", sheet)},
      {"attribute with >", tool_document("<style media=\"a>b\">", sheet)},
      {"tag across lines", tool_document("<style\n>", sheet)},
      {"entity inside", tool_document("<style>", sheet + "&amp;" + sheet)},
      {"cdata inside", tool_document("<style>", sheet + "<![CDATA[a{}]]>" + sheet)},
      {"comment inside", tool_document("<style>", sheet + "<!-- x -->" + sheet)},
      {"carriage return", tool_document("<style>", sheet + "\r\n" + sheet)},
      {"two sheets",
       svg + "<style>" + sheet + "</style><style>" + sheet + "</style><text>a</text></svg>"},
      {"in a comment", svg + "<!-- <style> -->" + sheet + "<!-- --></svg>"},
      {"in a text", svg + "<text><style>" + sheet + "</style>ab</text></svg>"},
      {"in cdata", svg + "<![CDATA[<style>" + sheet + "]]></svg>"},
      {"before the root", "<style>" + sheet + "</style>" + svg + "</svg>"},
      {"root is style", "<style>" + sheet + "</style>"},
      {"self-closing", svg + "<style/>" + sheet + "</svg>"},
      {"prefixed",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:s=\"http://www.w3.org/2000/svg\">"
       "<s:style>" +
           sheet + "</s:style></svg>"},
      {"styles are prefixes", svg + "<styles>" + sheet + "</styles></svg>"},
      {"not closed", svg + "<style>" + sheet},
      {"mismatch after", tool_document("<style>", sheet) + "</g>"},
      {"mismatch on the next line", svg + "<style>" + sheet + "</style>\n  <g></svg>"},
      {"bad attribute after", svg + "<style>" + sheet + "</style><g a=\"1></g></svg>"},
      {"nul after",
       svg + "<style>" + sheet + "</style><text>a" + std::string(1, '\0') + "</text></svg>"},
      {"nul inside", svg + "<style>" + sheet + std::string(1, '\0') + sheet + "</style></svg>"},
      {"bad reference after", svg + "<style>" + sheet + "</style><text>&#1;</text></svg>"},
      {"bad reference inside", svg + "<style>" + sheet + "&#0;</style></svg>"},
      {"root not svg", "<html><style>" + sheet + "</style></html>"},
      {"too deep after", svg + "<style>" + sheet + "</style>\n" +
                             [] {
                               std::string deep;
                               for (std::size_t i = 0; i < MAX_NESTING + 1; ++i) {
                                 deep += "<g>";
                               }
                               for (std::size_t i = 0; i < MAX_NESTING + 1; ++i) {
                                 deep += "</g>";
                               }
                               return deep;
                             }() +
                             "</svg>"},
      {"unknown href after", svg + "<style>" + sheet + "</style>\n<use href=\"#nowhere\"/></svg>"},
      // Refused while the tree is built, after the stand-in was found: the position is traced
      // back through the set-aside text.
      {"use chain after", svg + "<style>" + sheet + "</style>\n<defs>" +
                              [] {
                                std::string chain;
                                for (std::size_t i = 0; i < MAX_NESTING + 10; ++i) {
                                  chain += "<g id=\"u" + std::to_string(i) + "\"><use href=\"#u" +
                                           std::to_string(i + 1) + "\"/></g>";
                                }
                                return chain;
                              }() +
                              "</defs>\n<use href=\"#u0\"/></svg>"},
      {"style rules apply",
       svg + "<style>" + sheet + "</style><text x=\"1 2\" font-family=\"Roboto\">ab</text></svg>"},
  };
}

TEST(SetAside, GivesWhatTheWholeParseGivesOnTrickyDocuments) {
  for (const auto& [label, document] : tricky_documents()) {
    expect_same_either_way(document, label);
  }
}

TEST(SetAside, TracesAnErrorFoundWhileBuildingTheTreeBackToTheSource) {
  const auto documents = tricky_documents();
  const auto found = std::find_if(documents.begin(), documents.end(), [](const auto& entry) {
    return entry.first == "use chain after";
  });
  ASSERT_NE(found, documents.end());
  XmlSource xml;
  ASSERT_FALSE(xml.load(found->second, Scan::SetAsideStyleSheets).has_value());
  EXPECT_EQ(xml.set_aside().size(), 1U);
  const auto result = parse_with(found->second, options(), Scan::SetAsideStyleSheets);
  ASSERT_TRUE(std::holds_alternative<Error>(result));
  EXPECT_EQ(std::get<Error>(result).message,
            "elements are nested more than 256 levels deep through use");
  // the line of the defs, past the sheet
  EXPECT_EQ(locate(found->second, std::get<Error>(result)).line, 2U);
}

TEST(SetAside, GivesWhatTheWholeParseGivesOnEveryTruncation) {
  const std::string document =
      "<svg xmlns=\"http://www.w3.org/2000/svg\">\n<!-- c -->"
      "<style type=\"text/css\">" +
      large_sheet() +
      "</style><text x=\"1\" font-family=\"Roboto\">a&amp;b<![CDATA[c]]></text></svg>";
  const std::size_t sheet_start = document.find("@font-face");
  const std::size_t sheet_end = document.find("</style>");
  for (std::size_t size = 0; size <= document.size(); ++size) {
    // Inside the sheet only a sample: cutting it anywhere there means the same.
    if (size > sheet_start + 8 && size + 8 < sheet_end && size % 97 != 0) {
      continue;
    }
    expect_same_either_way(document.substr(0, size), "cut at " + std::to_string(size));
  }
}

std::string padded_styles(const std::string& document) {
  std::string result;
  std::size_t copied = 0;
  for (std::size_t at = document.find("<style"); at != std::string::npos;
       at = document.find("<style", at + 1)) {
    const std::size_t end = document.find('>', at);
    if (end == std::string::npos) {
      break;
    }
    result += document.substr(copied, end + 1 - copied);
    result += "/*" + std::string(MIN_SET_ASIDE_TEXT, 'p') + "*/";
    copied = end + 1;
  }
  return result + document.substr(copied);
}

TEST(SetAside, GivesWhatTheWholeParseGivesOnTheFuzzCorpus) {
  std::size_t documents = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SVG_READER_FUZZ_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    const std::string label = entry.path().filename().string();
    expect_same_either_way(document, label);
    const std::string padded = padded_styles(document);
    expect_same_either_way(padded, label + " padded");
    for (std::size_t size = 0; size < padded.size(); size += 7) {
      expect_same_either_way(padded.substr(0, size),
                             label + " padded, cut at " + std::to_string(size));
    }
    ++documents;
  }
  EXPECT_GT(documents, 0U) << "no corpus at " << SVG_READER_FUZZ_CORPUS;
}

TEST(DocumentHead, GivesWhatTheWholeParseGivesOnTrickyDocuments) {
  for (const auto& [label, document] : tricky_documents()) {
    for (const std::size_t size : head_sizes(document)) {
      expect_same_from_head(document, size, label);
    }
  }
}

TEST(DocumentHead, GivesWhatTheWholeParseGivesOnEveryTruncationOfTheRest) {
  const std::string document = tool_document("<style>", large_sheet());
  const std::size_t head_size = document.find("</style>") + 8;
  for (std::size_t size = head_size; size <= document.size(); ++size) {
    expect_same_from_head(document.substr(0, size), head_size, "cut at " + std::to_string(size));
  }
  // A head that leaves a character or a reference for the rest to finish.
  const std::string accented =
      tool_document("<style>", large_sheet() + "/* \u00e9 */") + "<!-- Ã© &#x41; -->";
  const std::size_t accent = accented.rfind('\xA9');
  const std::size_t reference = accented.rfind('x');
  for (const std::size_t size : {accent, reference}) {
    expect_same_from_head(accented, size, "cut inside");
  }
}

TEST(DocumentHead, GivesWhatTheWholeParseGivesOnTheFuzzCorpus) {
  std::size_t documents = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SVG_READER_FUZZ_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    const std::string label = entry.path().filename().string();
    expect_same_from_head(document, document.size() / 2, label);
    // Where the tool's documents split: after a sheet large enough to be set aside.
    const std::string padded = padded_styles(document);
    for (std::size_t at = padded.find("</style>"); at != std::string::npos;
         at = padded.find("</style>", at + 1)) {
      expect_same_from_head(padded, at + 8, label + " padded");
    }
    ++documents;
  }
  EXPECT_GT(documents, 0U) << "no corpus at " << SVG_READER_FUZZ_CORPUS;
}

// The point of a head: its sheet is scanned and read once, and a document after it loads
// reading only its own bytes.
TEST(DocumentHead, ReadsItsSheetOnceForEveryDocumentAfterIt) {
  const std::string sheet = large_sheet();
  const std::string document = tool_document("<style>", sheet);
  const std::size_t head_size = document.find("</style>") + 8;
  const DocumentHead head(std::string_view(document).substr(0, head_size));
  const HeadScan& scan = head.read().scan;
  ASSERT_TRUE(scan.usable);
  ASSERT_EQ(scan.set_aside.size(), 1U);
  EXPECT_EQ(scan.set_aside[0].text, sheet);
  ASSERT_NE(scan.set_aside[0].sheet, nullptr);
  EXPECT_EQ(scan.set_aside[0].sheet, &head.read().sheets[0]);
  EXPECT_EQ(head.read().sheets[0].rules().size(), 1U);
  EXPECT_LT(scan.buffer.size(), 200U);

  XmlSource xml;
  ASSERT_TRUE(xml.load_after(scan, std::string_view(document).substr(head_size)));
  const pugi::xml_node style = xml.xml().document_element().child("style");
  ASSERT_NE(xml.set_aside_at(style.value()), nullptr);
  EXPECT_EQ(xml.set_aside_at(style.value())->sheet, scan.set_aside[0].sheet);
  // What it cannot vouch for is left to the whole document's load.
  EXPECT_FALSE(xml.load_after(scan, "<text>&#1;</text></svg>"));
  EXPECT_FALSE(xml.load_after(scan, std::string("<text>\0</text></svg>", 20)));
  EXPECT_FALSE(xml.load_after(scan, "<text></svg>"));
  EXPECT_FALSE(scan_head(document.substr(0, head_size) + "\x01").usable);
  EXPECT_FALSE(scan_head("<svg>\xC3").usable);
  EXPECT_FALSE(scan_head("").usable);
}

TEST(XmlSource, KeepsAnElementsLeadingCharacterDataWithoutANodeOfItsOwn) {
  // What a document of many small texts costs: one XML node per text element, not two.
  const std::string document = "<svg><text>a</text><text>b<tspan>c</tspan>d</text></svg>";
  XmlSource xml;
  ASSERT_FALSE(xml.load(document, Scan::Whole).has_value());
  const pugi::xml_node first = xml.xml().document_element().first_child();
  EXPECT_STREQ(first.value(), "a");
  EXPECT_FALSE(first.first_child());
  // Character data after a child element still comes as a node of its own, in its place.
  const pugi::xml_node second = first.next_sibling();
  EXPECT_STREQ(second.value(), "b");
  ASSERT_TRUE(second.first_child());
  EXPECT_STREQ(second.first_child().name(), "tspan");
  EXPECT_STREQ(second.first_child().value(), "c");
  ASSERT_TRUE(second.first_child().next_sibling());
  EXPECT_EQ(second.first_child().next_sibling().type(), pugi::node_pcdata);
  EXPECT_STREQ(second.first_child().next_sibling().value(), "d");
}

}  // namespace
}  // namespace svg_reader
