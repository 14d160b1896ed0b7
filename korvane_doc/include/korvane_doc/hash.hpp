#pragma once

// A 32-byte digest that names a document object. The marker type says what kind of object the
// digest names; it has no storage and no JSON form, so `Hash<ImageMarker>` and a hash of another
// kind cannot be mixed up. Read from JSON as a string of 64 hexadecimal digits, either case,
// escapes applied first; byte i is made of the digits at 2i (high half) and 2i + 1.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <json_reader/decode.hpp>

namespace korvane_doc {

using DigestBytes = std::array<std::uint8_t, 32>;

template <class Marker>
class Hash {
 public:
  constexpr Hash() = default;
  constexpr explicit Hash(const DigestBytes& bytes) : bytes_(bytes) {}

  [[nodiscard]] constexpr const DigestBytes& bytes() const noexcept { return bytes_; }

  friend bool operator==(const Hash&, const Hash&) = default;

 private:
  DigestBytes bytes_{};
};

/// The digest written as 64 hexadecimal digits, or the refusal: "expected 64 hex bytes, received
/// {length}", or "invalid hex character: {}" for the first byte that is no digit, shown as a
/// quoted character literal ('g') below 128 and as 0x.. from 128 on.
[[nodiscard]] std::variant<DigestBytes, std::string> parse_digest(std::string_view hex);

/// Reads a JSON string through `parse_digest` ("a string" when the value is of another kind).
[[nodiscard]] bool read_digest(json_reader::Reader& reader, DigestBytes& out);

}  // namespace korvane_doc

namespace json_reader {
template <class Marker>
struct Decoder<korvane_doc::Hash<Marker>> {
  [[nodiscard]] static bool read(Reader& reader, korvane_doc::Hash<Marker>& out) {
    korvane_doc::DigestBytes bytes{};
    if (!korvane_doc::read_digest(reader, bytes)) {
      return false;
    }
    out = korvane_doc::Hash<Marker>(bytes);
    return true;
  }
};
}  // namespace json_reader
