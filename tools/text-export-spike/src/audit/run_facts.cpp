/*
 * Gathers two facts for a run: the identity of the embedded font and the command line in a form a
 * shell can read back. The font facts come from the same bytes by two routes, HarfBuzz for the
 * name table and OpenSSL for the digest, and are worked out on the first request, then shared by
 * later callers. The command line is rebuilt word by word, with quotes only where a word needs
 * them.
 */
#include <text_export_audit/run_facts.hpp>

#include <hb-ot.h>
#include <hb.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <span>
#include <string_view>

#include <korvane_paint/font.hpp>

namespace text_export_audit {
namespace {

// Asks twice: the first call, without a buffer, returns the length without the terminator, and the
// second fills a buffer one byte longer. HarfBuzz then sets length to the bytes written, so the
// resize drops the terminator. A name the font lacks gives an empty string.
std::string font_name(hb_face_t* face, hb_ot_name_id_t id) {
  unsigned length = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
  std::string text(length + 1, '\0');
  length = length + 1;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &length, text.data());
  text.resize(length);
  return text;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned length = 0;
  // The digest buffer fits the largest digest OpenSSL has, so length, 32 for SHA-256, bounds the
  // loop below.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
    return "unavailable";
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    text += HEX[digest[i] >> 4U];
    text += HEX[digest[i] & 0xFU];
  }
  return text;
}

FontFacts read_font_info() {
  const std::span<const std::uint8_t> bytes = korvane_paint::ROBOTO;
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  // The face holds its own reference to the blob, so this one can go now.
  hb_blob_destroy(blob);
  FontFacts info{font_name(face, HB_OT_NAME_ID_FONT_FAMILY),
                 font_name(face, HB_OT_NAME_ID_VERSION_STRING), sha256_hex(bytes)};
  hb_face_destroy(face);
  return info;
}

// Words of only these characters read back the same without quotes.
bool plain_word(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 ||
           std::string_view("-_./=,:+@%").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

}  // namespace

const FontFacts& embedded_font() {
  // Initialised once, even with several threads calling, so the returned reference stays valid
  // until the program ends.
  static const FontFacts info = read_font_info();
  return info;
}

std::string command_line_text(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& word : arguments) {
    line += line.empty() ? "" : " ";
    if (plain_word(word)) {
      line += word;
      continue;
    }
    // Inside single quotes a shell takes everything literally except the quote itself, so each one
    // closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An
    // empty word becomes '' and so keeps its place.
    line += '\'';
    for (const char c : word) {
      line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    line += '\'';
  }
  return line;
}

}  // namespace text_export_audit
