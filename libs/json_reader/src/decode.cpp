/*
 * Matches the names in a document against the names a type declares, and turns each mismatch into
 * a refusal on the reader. A struct is read by repeated calls of next_struct_field: the caller
 * keeps the `seen` bits, reads the value whose index comes back, and calls again until it gets
 * struct_closed or struct_failed. Tagged values go through read_variant, which finds the variant
 * and leaves its content to a callback. The u8 and string decoders look at the token first, so
 * that a value of the wrong type is described in the error.
 */
#include <json_reader/decode.hpp>
#include <json_reader/messages.hpp>

#include <algorithm>
#include <bit>

namespace json_reader {
namespace {

// Names are short: a byte loop beats a call to memcmp. Most names differ in length or in their
// first letter, which are tested first.
bool same_name(std::string_view a, std::string_view b) noexcept {
  // The test for empty guards a[0]. Two empty names pass it, leave the loop nothing to compare,
  // and are equal.
  if (a.size() != b.size() || (!a.empty() && a[0] != b[0])) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

// A linear search in which the first match wins. A name that is not found gives the number of
// names, so callers must compare the result with that before they index with it.
template <class Names, class NameOf>
std::size_t index_of(const Names& names, std::string_view name, NameOf name_of) {
  const auto found = std::find_if(std::begin(names), std::end(names), [&](const auto& entry) {
    return same_name(name_of(entry), name);
  });
  return static_cast<std::size_t>(found - std::begin(names));
}

[[nodiscard]] bool read_unit(Reader& reader) {
  return reader.peek() == Token::Null ? reader.read_null() : reader.fail_invalid_type("unit");
}

[[nodiscard]] bool fail_unknown_variant(Reader& reader, std::string_view name,
                                        std::span<const Variant> variants) {
  std::vector<std::string_view> names;
  for (const Variant& variant : variants) {
    names.push_back(variant.name);
  }
  return reader.fail(unknown_variant(name, names));
}

}  // namespace

namespace detail {

bool fail_short_struct(Reader& reader, const StructShape& shape, std::size_t length) {
  const std::string length_text =
      std::string(shape.expecting) + " with " + std::to_string(shape.fields.size()) + " elements";
  // The array's end is read first: if that fails, its own error stands and the length is never
  // reported.
  return reader.end_array() && reader.fail(invalid_length(length, length_text));
}

// Returns the index of the next known field with the reader just past its colon, ready for the
// value. `seen` holds one bit per field: it must start at zero, be handed back unchanged on each
// call, and limits a struct to 64 fields.
std::size_t next_struct_field(Reader& reader, const StructShape& shape, bool first,
                              std::uint64_t& seen) {
  const std::size_t count = shape.fields.size();
  // Only the first key of the object comes without a comma before it, so skipping an unknown key
  // must clear `first` as well; `continue` does that through the loop's step.
  for (;; first = false) {
    std::string_view key;
    bool present = false;
    if (!reader.next_key(first, present, key)) {
      return struct_failed;
    }
    if (!present) {
      break;
    }
    const std::size_t index =
        index_of(shape.fields, key, [](std::string_view field) { return field; });
    // An unknown key is passed over with its value and leaves no mark in `seen`, so it may occur
    // more than once.
    if (index == count) {
      if (!reader.read_colon() || !reader.skip_value()) {
        return struct_failed;
      }
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << index;
    if ((seen & bit) != 0) {
      reader.fail(duplicate_field(shape.fields[index]));
      return struct_failed;
    }
    seen |= bit;
    return reader.read_colon() ? index : struct_failed;
  }
  if (!reader.end_object()) {
    return struct_failed;
  }
  // The ones counted up from bit 0 end at the first field not seen. With three fields, seen =
  // 0b101 gives 1, so fields[1] is reported; seen = 0b111 gives 3, the field count, and nothing is
  // missing.
  const std::size_t missing = static_cast<std::size_t>(std::countr_one(seen));
  if (missing < count) {
    reader.fail(missing_field(shape.fields[missing]));
    return struct_failed;
  }
  return struct_closed;
}

}  // namespace detail

// Takes either a bare string, for a unit variant, or an object whose one key is the variant's
// name. For a newtype or struct variant the callback must consume the value after the colon,
// because end_tagged follows it directly.
bool read_variant(Reader& reader, std::span<const Variant> variants,
                  FunctionRef<bool(std::size_t)> on_variant) {
  const auto name_of = [](const Variant& variant) { return variant.name; };
  const Token token = reader.peek();
  if (token == Token::String) {
    std::string_view name;
    if (!reader.read_string(name)) {
      return false;
    }
    const std::size_t index = index_of(variants, name, name_of);
    if (index == variants.size()) {
      return fail_unknown_variant(reader, name, variants);
    }
    switch (variants[index].kind) {
      case VariantKind::Unit:
        return on_variant(index);
      case VariantKind::Newtype:
        return reader.fail(invalid_type(found_unit_variant, "newtype variant"));
      case VariantKind::Struct:
        return reader.fail(invalid_type(found_unit_variant, "struct variant"));
    }
  }
  if (token == Token::Object) {
    reader.begin_object();
    std::string_view name;
    if (!reader.read_tag(name)) {
      return false;
    }
    const std::size_t index = index_of(variants, name, name_of);
    if (index == variants.size()) {
      return fail_unknown_variant(reader, name, variants);
    }
    if (!reader.read_colon()) {
      return false;
    }
    // The null of a unit variant is consumed here, so the callback finds nothing left to read for
    // such a variant in either form.
    if (variants[index].kind == VariantKind::Unit && !read_unit(reader)) {
      return false;
    }
    return on_variant(index) && reader.end_tagged();
  }
  return reader.fail_at_next(
      std::string(token == Token::End ? syntax::eof_value : syntax::expected_value));
}

namespace detail {

std::string tuple_expectation(std::size_t length) {
  return "an array of length " + std::to_string(length);
}

bool fail_short_tuple(Reader& reader, std::size_t expected, std::size_t length) {
  return reader.end_array() && reader.fail(invalid_length(length, tuple_expectation(expected)));
}

}  // namespace detail

bool Decoder<std::uint8_t>::read_any_number(Reader& reader, std::uint8_t& out) {
  constexpr std::string_view expecting = "u8";
  if (reader.peek() != Token::Number) {
    return reader.fail_invalid_type(expecting);
  }
  Number number;
  if (!reader.read_number(number)) {
    return false;
  }
  // 255 passes. 256 and -1 are integers out of range and end as an invalid value, while 2.5 ends
  // as an invalid type.
  if (number.kind == Number::Kind::Unsigned && number.unsigned_value <= 0xFF) {
    out = static_cast<std::uint8_t>(number.unsigned_value);
    return true;
  }
  return fail_channel(reader, number);
}

bool Decoder<std::uint8_t>::fail_channel(Reader& reader, const Number& number) {
  constexpr std::string_view expecting = "u8";
  if (number.kind == Number::Kind::Float) {
    return reader.fail(invalid_type(describe_number(number), expecting));
  }
  return reader.fail(invalid_value(describe_number(number), expecting));
}

bool Decoder<std::string>::read(Reader& reader, std::string& out) {
  if (reader.peek() != Token::String) {
    return reader.fail_invalid_type("a string");
  }
  std::string_view text;
  if (!reader.read_string(text)) {
    return false;
  }
  // The text is copied, so `out` does not depend on the view. On a failure above, `out` keeps its
  // old content.
  out.assign(text);
  return true;
}

}  // namespace json_reader
