#pragma once

// A stable, one-line text form of the records, so that tests can state expected values as data.

#include <korvane_paint/record.hpp>

#include <string>

namespace korvane_paint::testing {

std::string dump(float value);
std::string dump(std::uint8_t value);
std::string dump(const std::string& text);
std::string dump(const korvane_geom::Pos2& pos);
std::string dump(const korvane_geom::Rect& rect);
std::string dump(korvane_geom::Align align);
std::string dump(const FontFamily& family);
std::string dump(const Font& font);
std::string dump(const Stroke& stroke);
std::string dump(const korvane_doc::Hash<ImageMarker>& hash);
std::string dump(const DrawOp& op);
std::string dump(const std::vector<DrawOp>& ops);

template <class T, std::size_t N>
std::string dump(const std::array<T, N>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < N; ++i) {
    out += (i == 0 ? "" : ", ") + dump(values[i]);
  }
  return out + "]";
}

}  // namespace korvane_paint::testing
