#pragma once
// The peer that the SVG reader's parse is measured against: a plain XML parse of the same bytes,
// keeping white-space-only character data as the reader does.

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string_view>

/// Whether `document` is well-formed XML, after parsing all of it into a tree.
inline bool plain_xml_parse(std::string_view document) {
  pugi::xml_document xml;
  const pugi::xml_parse_result result =
      xml.load_buffer(document.data(), document.size(), pugi::parse_default | pugi::parse_ws_pcdata,
                      pugi::encoding_utf8);
  benchmark::DoNotOptimize(xml);
  return static_cast<bool>(result);
}
