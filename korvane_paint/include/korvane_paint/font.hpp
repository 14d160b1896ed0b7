#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <json_reader/decode.hpp>

#include <embedded_font/roboto.hpp>

namespace korvane_paint {

/// The one font that the product sets every text in. Borrow it; it lives as long as the program.
inline constexpr std::span<const std::uint8_t> ROBOTO = embedded_font::ROBOTO;

/// A font family: one of the two generic ones, or a family named by the product. The name of a
/// `Named` family is immutable and shared by every copy, so copying a font never copies text.
/// Read from JSON as "Proportional" or "Monospace" (also keyed to null, {"Monospace": null}) or as
/// {"Named": "Roboto"}.
class FontFamily {
 public:
  enum class Kind : std::uint8_t { Proportional = 0, Monospace = 1, Named = 2 };

  FontFamily() = default;  // Proportional
  [[nodiscard]] static FontFamily proportional() { return FontFamily(Kind::Proportional, {}); }
  [[nodiscard]] static FontFamily monospace() { return FontFamily(Kind::Monospace, {}); }
  [[nodiscard]] static FontFamily named(std::string name) {
    return FontFamily(Kind::Named, std::make_shared<const std::string>(std::move(name)));
  }

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  /// The family name of a `Named` family; empty for the generic ones.
  [[nodiscard]] std::string_view name() const noexcept {
    return name_ ? std::string_view(*name_) : std::string_view();
  }
  /// The shared name itself; null for the generic families.
  [[nodiscard]] const std::shared_ptr<const std::string>& shared_name() const noexcept {
    return name_;
  }

  friend bool operator==(const FontFamily& a, const FontFamily& b) noexcept {
    return a.kind_ == b.kind_ && a.name() == b.name();
  }

 private:
  FontFamily(Kind kind, std::shared_ptr<const std::string> name)
      : kind_(kind), name_(std::move(name)) {}

  Kind kind_ = Kind::Proportional;
  std::shared_ptr<const std::string> name_;
};

/// A font as the product records it: a size (in the product's text units) and a family. Read from
/// JSON as {"size": .., "family": ..} or [size, family].
struct Font {
  float size = 0.0F;
  FontFamily family;

  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace korvane_paint

namespace json_reader {
template <>
struct Decoder<korvane_paint::FontFamily> {
  [[nodiscard]] static bool read(Reader& reader, korvane_paint::FontFamily& out);
};
template <>
struct Decoder<korvane_paint::Font> {
  [[nodiscard]] static bool read(Reader& reader, korvane_paint::Font& out);
};
}  // namespace json_reader
