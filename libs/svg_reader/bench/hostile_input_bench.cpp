// Hostile documents, generated here, and the time the reader takes over each. The reader promises
// that any input ends quickly with a defined result; these are the inputs that once took minutes
// or hours, so each case names the promise it measures:
//
// - "every one of these within a second" (style sheets built to make selector matching slow):
//     siblings_in_defs_drawn_through_use  110 rules `q~g{fill:#00f}`, 420 sibling `<g/>` in defs,
//                                         the last drawn by 90 `<use>` (4 kB)
//     rules_over_siblings                 1,000 such rules against 4,000 siblings (32 kB)
//     descendant_rules_over_deep_chains   10,000 rules `.qN g` against 10,000 elements in chains
//                                         nested 250 deep, within MAX_NESTING (210 kB)
// - "any document of 1 MB within a few seconds":
//     megabyte_style_sheet                a 1 MB sheet of descendant, child and sibling rules
//                                         against a thousand elements
//     marks/500000                        a base letter with 1 MB of combining marks
//     one_long_text                       one text of MAX_TEXT_CHARACTERS letters (1 MB, measured
//                                         for its time and, alone, for its memory)
//     many_small_texts                    1,000,000 `<text>a</text>` (14 MB, well beyond a
//                                         megabyte: measured for its time and, with
//                                         /usr/bin/time -v, its memory)
// - "40,000 marks take well under a second":
//     marks/40000                         a base letter with 40,000 combining marks
//
// A case that the reader refuses (a work budget or size limit) still ends with a defined result:
// the label says which one came, and the time is what it took to get there.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <embedded_font/roboto.hpp>
#include <svg_reader/svg_reader.hpp>

#include "repeated.hpp"

namespace {

using svg_reader::testing::repeated;

svg_reader::Options roboto_options() {
  svg_reader::Options options;
  options.font_family = "Roboto";
  options.font_database().load_font_data(
      std::vector<std::uint8_t>(embedded_font::ROBOTO.begin(), embedded_font::ROBOTO.end()));
  return options;
}

void parse_document(benchmark::State& state, const std::string& document) {
  const svg_reader::Options options = roboto_options();
  bool refused = false;
  for (auto _ : state) {
    auto result = svg_reader::parse(document, options);
    refused = std::holds_alternative<svg_reader::Error>(result);
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel(refused ? "refused" : "parsed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

const std::string SUBSEQUENT_SIBLING_RULE = "q~g{fill:#00f}";

void siblings_in_defs_drawn_through_use(benchmark::State& state) {
  parse_document(state, "<svg><style>" + repeated(SUBSEQUENT_SIBLING_RULE, 110) +
                            "</style><defs><q/>" + repeated("<g/>", 418) + "<g id='r'/></defs>" +
                            repeated("<use href='#r'/>", 90) + "</svg>");
}
BENCHMARK(siblings_in_defs_drawn_through_use)->Unit(benchmark::kMillisecond);

void rules_over_siblings(benchmark::State& state) {
  parse_document(state, "<svg><style>" + repeated(SUBSEQUENT_SIBLING_RULE, 1000) + "</style><q/>" +
                            repeated("<g/>", 4000) + "</svg>");
}
BENCHMARK(rules_over_siblings)->Unit(benchmark::kMillisecond);

void descendant_rules_over_deep_chains(benchmark::State& state) {
  constexpr std::size_t RULES = 10000;
  constexpr std::size_t CHAINS = 40;
  constexpr std::size_t DEPTH = 250;  // the root on top makes 251, within MAX_NESTING
  static_assert(DEPTH < svg_reader::MAX_NESTING);
  std::string sheet;
  for (std::size_t i = 0; i < RULES; ++i) {
    sheet += ".q" + std::to_string(i) + " g{fill:#00f}";
  }
  std::string body;
  for (std::size_t chain = 0; chain < CHAINS; ++chain) {
    body += "<g class='q" + std::to_string(chain * (RULES / CHAINS)) + "'>" +
            repeated("<g>", DEPTH - 1) + repeated("</g>", DEPTH - 1) + "</g>";
  }
  parse_document(state, "<svg><style>" + sheet + "</style>" + body + "</svg>");
}
BENCHMARK(descendant_rules_over_deep_chains)->Unit(benchmark::kMillisecond);

void megabyte_style_sheet(benchmark::State& state) {
  constexpr std::size_t SHEET_BYTES = 1 << 20;
  std::string sheet;
  for (std::size_t i = 0; sheet.size() < SHEET_BYTES; ++i) {
    const std::string n = std::to_string(i % 1000);
    sheet += "g.c" + n + " rect~rect{fill:#00f}g>.c" + n + "+g rect{stroke:#f00}*{opacity:1}";
  }
  std::string body;
  for (std::size_t i = 0; i < 250; ++i) {
    body += "<g class='c" + std::to_string(i) + "'><rect/><rect/><g><rect/></g></g>";
  }
  parse_document(state, "<svg><style>" + sheet + "</style>" + body + "</svg>");
}
BENCHMARK(megabyte_style_sheet)->Unit(benchmark::kMillisecond);

void marks(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  // U+0301 COMBINING ACUTE ACCENT, two bytes each
  parse_document(state, "<svg><text>a" + repeated("\xCC\x81", count) + "</text></svg>");
}
BENCHMARK(marks)->Arg(40000)->Arg(500000)->Unit(benchmark::kMillisecond);

void one_long_text(benchmark::State& state) {
  parse_document(state,
                 "<svg><text>" + repeated("a", svg_reader::MAX_TEXT_CHARACTERS) + "</text></svg>");
}
BENCHMARK(one_long_text)->Unit(benchmark::kMillisecond);

void many_small_texts(benchmark::State& state) {
  parse_document(state, "<svg>" + repeated("<text>a</text>", 1'000'000) + "</svg>");
}
BENCHMARK(many_small_texts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
