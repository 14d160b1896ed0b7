// How fast the SVG reader parses the tool's documents, beside a plain XML parse of the same bytes
// (what the reader would cost if it handed every byte to pugixml) and a plain memchr scan, which
// is the floor: reading every byte once.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <text_export_spike/row.hpp>
#include <text_export_spike/sample_labels.hpp>
#include <text_export_spike/svg_export.hpp>
#include <text_export_spike/svg_measure.hpp>

#include "plain_xml_parse.hpp"

namespace {

/// One document per sample text, as the worst-row search writes them. The rows are built by hand
/// (an even 0.5 em per character) because only the document's shape matters here.
const std::vector<std::string>& documents() {
  static const std::vector<std::string> made = [] {
    std::vector<std::string> result;
    for (const auto& sample : text_export_spike::SAMPLE_LABELS) {
      text_export_spike::Row row;
      row.text = std::string(sample.text);
      for (std::size_t i = 0; i < row.text.size(); ++i) {
        row.xs.push_back(static_cast<float>(i) * sample.size / 2);
      }
      row.width = static_cast<float>(row.text.size()) * sample.size / 2;
      result.push_back(text_export_spike::svg(
          text_export_spike::text_element(row, false, 10, 20, sample.size), 400, 40));
    }
    return result;
  }();
  return made;
}

/// The same documents with the style sheet, and so the embedded font, left out: what parsing
/// costs apart from reading the font's bytes.
const std::vector<std::string>& documents_without_font() {
  static const std::vector<std::string> made = [] {
    std::vector<std::string> result;
    for (std::string document : documents()) {
      const std::size_t start = document.find("<style>");
      const std::size_t end = document.find("</style>");
      if (start != std::string::npos && end != std::string::npos) {
        document.erase(start, end + std::string_view("</style>").size() - start);
      }
      result.push_back(std::move(document));
    }
    return result;
  }();
  return made;
}

std::size_t total_bytes() {
  std::size_t bytes = 0;
  for (const std::string& document : documents()) {
    bytes += document.size();
  }
  return bytes;
}

void parse_tool_documents(benchmark::State& state) {
  const svg_reader::Options options = text_export_spike::svg_options();
  for (auto _ : state) {
    for (const std::string& document : documents()) {
      auto tree = svg_reader::parse(document, options);
      if (!std::holds_alternative<svg_reader::Tree>(tree)) {
        state.SkipWithError("a tool document failed to parse");
        return;
      }
      benchmark::DoNotOptimize(tree);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes()));
}
BENCHMARK(parse_tool_documents);

void parse_tool_documents_without_font(benchmark::State& state) {
  const svg_reader::Options options = text_export_spike::svg_options();
  for (auto _ : state) {
    for (const std::string& document : documents_without_font()) {
      auto tree = svg_reader::parse(document, options);
      if (!std::holds_alternative<svg_reader::Tree>(tree)) {
        state.SkipWithError("a tool document without its font failed to parse");
        return;
      }
      benchmark::DoNotOptimize(tree);
    }
  }
  // Counted as the whole documents, so that the rates compare with the other benchmarks'.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes()));
}
BENCHMARK(parse_tool_documents_without_font);

/// A hostile document for memory rather than time: as many one-letter text elements as the
/// argument. Run alone under `/usr/bin/time -v` for the peak that the reader's contract states.
void parse_many_small_texts(benchmark::State& state) {
  const svg_reader::Options options = text_export_spike::svg_options();
  std::string document = "<svg>";
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    document += "<text>a</text>";
  }
  document += "</svg>";
  for (auto _ : state) {
    auto tree = svg_reader::parse(document, options);
    if (!std::holds_alternative<svg_reader::Tree>(tree)) {
      state.SkipWithError("the small texts failed to parse");
      return;
    }
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(parse_many_small_texts)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

void pugixml_parse_tool_documents(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& document : documents()) {
      if (!plain_xml_parse(document)) {
        state.SkipWithError("a tool document is not well-formed XML");
        return;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes()));
}
BENCHMARK(pugixml_parse_tool_documents);

void memchr_scan_tool_documents(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t found = 0;
    for (const std::string& document : documents()) {
      // '\x01' never occurs, so every byte is looked at.
      const void* hit = std::memchr(document.data(), '\x01', document.size());
      found += hit == nullptr ? 0 : 1;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes()));
}
BENCHMARK(memchr_scan_tool_documents);

}  // namespace
