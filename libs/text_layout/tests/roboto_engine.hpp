#pragma once

// An engine over the embedded font, as the tests of the engine use it.

#include <string_view>
#include <utility>
#include <variant>

#include <embedded_font/roboto.hpp>
#include <text_layout/engine.hpp>

namespace text_layout::testing {

inline FontData roboto_data() {
  return std::get<FontData>(FontData::from_bytes(embedded_font::ROBOTO, 0));
}

inline Engine roboto_engine(const EngineOptions& options) {
  FontSet fonts;
  fonts.register_font("roboto", roboto_data());
  fonts.bind_family(FontFamily::Proportional, {"roboto"});
  return std::get<Engine>(Engine::create(options, std::move(fonts)));
}

inline TextFormat format_of_size(float size) {
  TextFormat format;
  format.size = size;
  return format;
}

/// One section over the whole text, no wrapping, everything else at its default.
inline LayoutRequest single_section(std::string_view text, float size) {
  LayoutRequest request;
  request.append(text, 0.0F, format_of_size(size));
  return request;
}

}  // namespace text_layout::testing
