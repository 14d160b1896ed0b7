#pragma once
// Searching large texts (a style sheet that embeds a font, a data URL) for the first of a few
// bytes at memory speed rather than a byte at a time.

#include <array>
#include <cstddef>
#include <string_view>

namespace svg_reader {

/// Up to 16 bytes whose low nibbles all differ, kept by low nibble: a byte is a member when the
/// entry at its low nibble is the byte itself. Entries without a member hold a byte of another
/// low nibble, so that they match nothing.
struct ByteSet {
  std::array<char, 16> by_low_nibble{};

  [[nodiscard]] constexpr bool contains(char c) const {
    return by_low_nibble[static_cast<unsigned char>(c) & 0x0FU] == c;
  }
};

/// The set of `members`; two members with the same low nibble do not compile.
[[nodiscard]] consteval ByteSet byte_set(std::string_view members) {
  ByteSet set;
  std::array<bool, 16> taken{};
  for (std::size_t i = 0; i < set.by_low_nibble.size(); ++i) {
    set.by_low_nibble[i] = static_cast<char>((i + 1) & 0x0FU);
  }
  for (const char c : members) {
    const std::size_t nibble = static_cast<unsigned char>(c) & 0x0FU;
    if (taken[nibble]) {
      throw "two members of a byte set share a low nibble";
    }
    taken[nibble] = true;
    set.by_low_nibble[nibble] = c;
  }
  return set;
}

/// The index of the first byte of `text` at or after `from` that is in `set`, or text.size().
[[nodiscard]] std::size_t find_first_in(std::string_view text, std::size_t from,
                                        const ByteSet& set);

}  // namespace svg_reader
