/*
 * Checks base64_encode and base64_encoded_size from two sides: against fixed expected strings, and
 * by feeding the encoder's output to base64_decode and comparing the result with the input. The
 * decoder has a test of its own that it refuses malformed text, since a lenient one could hide an
 * encoder's mistake.
 */
#include <text_export_spike/base64.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace text_export_spike {
namespace {

// The braces pick the iterator-range constructor, because iterators do not convert to bytes; each
// char becomes one element.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(Base64, Rfc4648TestVectors) {
  struct Vector {
    std::string_view bytes;
    std::string_view encoded;
  };
  // RFC 4648 section 10.
  const Vector vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, encoded] : vectors) {
    EXPECT_EQ(base64_encode(bytes_of(bytes)), encoded) << bytes;
  }
}

TEST(Base64, UsesTheLastTwoSymbolsOfTheStandardAlphabet) {
  // These bytes are the bits 111110 four times over, so each sextet is 62, the index of "+".
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xFB, 0xEF, 0xBE}), "++++");
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}), "////");
  // One byte leaves 111111 and 110000, the second sextet filled up with zero bits: 63 is "/" and
  // 48 is "w".
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xFF}), "/w==");
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xFF, 0xFF}), "//8=");
}

// Every byte value, at every position within a quantum, and every length of the final quantum.
TEST(Base64, DecodesBackToTheInput) {
  std::vector<std::uint8_t> bytes;
  // 256 leaves a remainder of 1 when divided by 3, so each round shifts the values by one
  // position: 0 lies at indexes 0, 256 and 512, which are positions 0, 1 and 2 of a quantum.
  for (int round = 0; round < 3; ++round) {
    for (int value = 0; value < 256; ++value) {
      bytes.push_back(static_cast<std::uint8_t>(value));
    }
  }
  // The lengths 765 to 768 leave remainders 0, 1, 2 and 0, so the final quantum is met full, with
  // one byte and with two.
  for (std::size_t length = bytes.size() - 3; length <= bytes.size(); ++length) {
    const std::span<const std::uint8_t> input(bytes.data(), length);
    const std::string encoded = base64_encode(input);
    EXPECT_EQ(encoded.size(), base64_encoded_size(length));
    const auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << "length " << length;
    EXPECT_TRUE(std::equal(decoded->begin(), decoded->end(), input.begin(), input.end()))
        << "length " << length;
  }
}

TEST(Base64, DecodesStrictTextOnly) {
  const std::string_view refused[] = {
      "Zg",         // not whole quanta
      "Zg=",        // padding that ends no quantum
      "Z===",       // more padding than a quantum may end with
      "Zm9v YmFy",  // a space
      "Zm9-",       // the URL-safe alphabet's symbol
      "Zg==Zg==",   // padding before the end
  };
  for (const std::string_view text : refused) {
    EXPECT_FALSE(base64_decode(text).has_value()) << text;
  }
  EXPECT_EQ(base64_decode("Zm9vYmE="), bytes_of("fooba"));
  // Empty text is valid and gives an empty vector, which is not the same as nullopt.
  EXPECT_EQ(base64_decode(""), std::vector<std::uint8_t>());
}

TEST(Base64, EncodedSizeCountsWholeQuanta) {
  EXPECT_EQ(base64_encoded_size(0), 0U);
  EXPECT_EQ(base64_encoded_size(1), 4U);
  EXPECT_EQ(base64_encoded_size(2), 4U);
  EXPECT_EQ(base64_encoded_size(3), 4U);
  EXPECT_EQ(base64_encoded_size(4), 8U);
  // 159,108 bytes are exactly 53,036 quanta of three, so no padded quantum is added.
  EXPECT_EQ(base64_encoded_size(159'108), 212'144U);
}

}  // namespace
}  // namespace text_export_spike
