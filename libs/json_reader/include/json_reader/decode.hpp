#pragma once

// Typed reading on top of `Reader`: the one customisation point through which every type reads
// itself, the readers of the standard types that records are made of, and the two shapes that
// records take, structs (an object keyed by field names, or an array of the fields in order) and
// tagged variants (a bare name, or an object of one key whose value is the content).
//
// Contract: a read either fills `out` and returns true, or returns false with the reader's error
// set; `out` may then hold part of a value and must be dropped.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <json_reader/reader.hpp>

namespace json_reader {

/// Specialise with `[[nodiscard]] static bool read(Reader&, T& out);` to make T readable.
template <class T>
struct Decoder;

template <class T>
[[nodiscard]] bool read(Reader& reader, T& out) {
  return Decoder<T>::read(reader, out);
}

/// One whole document: a T, then nothing but white space.
template <class T>
[[nodiscard]] bool read_document(Reader& reader, T& out) {
  return read(reader, out) && reader.expect_end();
}

/// A non-owning reference to a callable, so that the reader of variants below is compiled once
/// rather than once per variant type. (Structs and arrays, which hold most of the values of a
/// document, are read by templates, which let the readers of their parts inline.)
template <class Signature>
class FunctionRef;

template <class Result, class... Args>
class FunctionRef<Result(Args...)> {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
           !std::is_const_v<std::remove_reference_t<F>>) FunctionRef(F&& callable)
  noexcept  // NOLINT(google-explicit-constructor): a view, like span
      : object_(static_cast<void*>(&callable)), call_([](void* object, Args... args) -> Result {
          return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
        }) {}
  Result operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  Result (*call_)(void*, Args...);
};

// --- structs ---

/// "struct Pos2" and the fields in declared order; the length text of the array form is the
/// expectation followed by " with N elements".
struct StructShape {
  std::string_view expecting;
  std::span<const std::string_view> fields;
};

namespace detail {
// The steps of `read_struct` that do not depend on the record.

/// An array that closed after `length` of the fields: refuses it once its ']' is consumed.
[[nodiscard]] bool fail_short_struct(Reader& reader, const StructShape& shape, std::size_t length);

/// What `next_struct_field` found besides a field's index.
inline constexpr std::size_t struct_closed = std::numeric_limits<std::size_t>::max();
inline constexpr std::size_t struct_failed = struct_closed - 1;

/// Moves to the value of the next field of a struct's object and gives its index, skipping unknown
/// keys with their values, and marks it `seen`; gives `struct_closed` once the object has closed
/// with all fields seen, and `struct_failed` when the reader has failed.
[[nodiscard]] std::size_t next_struct_field(Reader& reader, const StructShape& shape, bool first,
                                            std::uint64_t& seen);
}  // namespace detail

/// Reads either form; `read_field(i)` reads the value of field i at the reader. Unknown keys are
/// skipped with their values; a repeated field fails before its second value is read; absent
/// fields are reported in declared order once the object has closed.
template <class ReadField>
[[nodiscard]] bool read_struct(Reader& reader, const StructShape& shape, ReadField&& read_field) {
  const Token token = reader.peek();
  if (token == Token::Array) {
    reader.begin_array();
    for (std::size_t i = 0; i < shape.fields.size(); ++i) {
      bool present = false;
      if (!reader.next_element(i == 0, present)) {
        return false;
      }
      if (!present) {
        return detail::fail_short_struct(reader, shape, i);
      }
      if (!read_field(i)) {
        return false;
      }
    }
    return reader.end_array();
  }
  if (token != Token::Object) {
    return reader.fail_invalid_type(shape.expecting);
  }
  reader.begin_object();
  std::uint64_t seen = 0;  // bit i: field i has been read
  for (bool first = true;; first = false) {
    // Fields are nearly always written in their declared order: the first one not yet read is
    // looked for as it is written, which spares finding where an unknown key ends; the general
    // step takes every other key, and every refusal.
    std::size_t index = static_cast<std::size_t>(std::countr_one(seen));
    if (index < shape.fields.size() && reader.consume_key_if(first, shape.fields[index])) {
      seen |= std::uint64_t{1} << index;
      if (!reader.read_colon()) {
        return false;
      }
    } else if (index >= shape.fields.size() && reader.consume_if('}')) {
      return true;  // every field read, and nothing after them
    } else {
      index = detail::next_struct_field(reader, shape, first, seen);
      if (index >= detail::struct_failed) {
        return index == detail::struct_closed;
      }
    }
    if (!read_field(index)) {
      return false;
    }
  }
}

/// `read_struct` for a plain aggregate, its fields given as member pointers in declared order:
///   read_fields<&Pos2::x, &Pos2::y>(reader, out, "struct Pos2", {"x", "y"})
template <auto... Members, class Owner>
[[nodiscard]] bool read_fields(Reader& reader, Owner& out, std::string_view expecting,
                               const std::array<std::string_view, sizeof...(Members)>& names) {
  return read_struct(reader, StructShape{expecting, names}, [&](std::size_t index) {
    bool ok = false;
    std::size_t i = 0;
    static_cast<void>(((index == i++ && (ok = read(reader, out.*Members), true)) || ...));
    return ok;
  });
}

// --- tagged variants ---

enum class VariantKind : std::uint8_t {
  Unit,     // no content: the bare name, or the name keyed to null
  Newtype,  // one value as content
  Struct,   // a struct as content
};

struct Variant {
  std::string_view name;
  VariantKind kind;
};

/// Reads a variant in either form and calls `on_variant(i)` for the variant read: for a unit
/// variant after its content (if any) is read, otherwise with the reader at the content, which
/// `on_variant` must read.
[[nodiscard]] bool read_variant(Reader& reader, std::span<const Variant> variants,
                                FunctionRef<bool(std::size_t)> on_variant);

// --- standard types ---

// The two number readers are inline: records hold many numbers, and a call each adds up.

/// Any number, converted to the nearest 32-bit float ("f32").
template <>
struct Decoder<float> {
  [[gnu::always_inline]] [[nodiscard]] static bool read(Reader& reader, float& out) {
    if (reader.peek() != Token::Number) {
      return reader.fail_invalid_type("f32");
    }
    return reader.read_f32(out);
  }
};

/// An integer from 0 to 255 ("u8").
template <>
struct Decoder<std::uint8_t> {
  [[nodiscard]] static bool read(Reader& reader, std::uint8_t& out) {
    std::uint32_t small = 0;
    if (reader.read_small_integer(small, 0xFF)) {
      out = static_cast<std::uint8_t>(small);
      return true;
    }
    return read_any_number(reader, out);
  }

 private:
  // Everything that is not a small plain integer, kept out of line so that the common case above
  // inlines into the readers of colours.
  [[nodiscard]] static bool read_any_number(Reader& reader, std::uint8_t& out);
  // A number outside 0-255 is a wrong value; one with a fraction or an exponent a wrong type.
  [[nodiscard]] static bool fail_channel(Reader& reader, const Number& number);
};

/// A string ("a string"), escapes applied.
template <>
struct Decoder<std::string> {
  [[nodiscard]] static bool read(Reader& reader, std::string& out);
};

/// An array of any length ("a sequence"); `read_element()` reads one element at the reader.
template <class ReadElement>
[[nodiscard]] bool read_sequence(Reader& reader, ReadElement&& read_element) {
  if (reader.peek() != Token::Array) {
    return reader.fail_invalid_type("a sequence");
  }
  reader.begin_array();
  for (bool first = true;; first = false) {
    bool present = false;
    if (!reader.next_element(first, present)) {
      return false;
    }
    if (!present) {
      return reader.end_array();
    }
    if (!read_element()) {
      return false;
    }
  }
}

template <class T>
struct Decoder<std::vector<T>> {
  [[nodiscard]] static bool read(Reader& reader, std::vector<T>& out) {
    out.clear();
    // The first allocation takes a cache line's worth of elements, so that the short lists that
    // records hold are not grown one doubling at a time.
    constexpr std::size_t first_capacity = std::max<std::size_t>(1, 64 / sizeof(T));
    return read_sequence(reader, [&] {
      if (out.capacity() == 0) {
        out.reserve(first_capacity);
      }
      return json_reader::read(reader, out.emplace_back());
    });
  }
};

namespace detail {
/// "an array of length N".
[[nodiscard]] std::string tuple_expectation(std::size_t length);
/// An array that closed after `length` of its `expected` elements: refuses it once its ']' is
/// consumed.
[[nodiscard]] bool fail_short_tuple(Reader& reader, std::size_t expected, std::size_t length);
}  // namespace detail

/// An array of exactly `length` elements ("an array of length N"); `read_element(i)` reads
/// element i at the reader.
template <class ReadElement>
[[nodiscard]] bool read_tuple(Reader& reader, std::size_t length, ReadElement&& read_element) {
  if (reader.peek() != Token::Array) {
    return reader.fail_invalid_type(detail::tuple_expectation(length));
  }
  reader.begin_array();
  for (std::size_t i = 0; i < length; ++i) {
    bool present = false;
    if (!reader.next_element(i == 0, present)) {
      return false;
    }
    if (!present) {
      return detail::fail_short_tuple(reader, length, i);
    }
    if (!read_element(i)) {
      return false;
    }
  }
  return reader.end_array();
}

template <class T, std::size_t N>
struct Decoder<std::array<T, N>> {
  [[nodiscard]] static bool read(Reader& reader, std::array<T, N>& out) {
    // Read into a local first: a store of bytes (a colour's channels) through `out` might alias the
    // reader's place in the document, which would then go to memory and back after every element.
    std::array<T, N> elements{};
    if (!read_tuple(reader, N, [&](std::size_t index) {
          return json_reader::read(reader, elements[index]);
        })) {
      return false;
    }
    out = elements;
    return true;
  }
};

}  // namespace json_reader
