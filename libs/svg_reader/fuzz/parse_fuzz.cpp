// Feeds arbitrary bytes to the reader as a document, with the embedded font loaded so that text
// layout runs too. Any outcome is fine except a crash, a hang or runaway memory.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include <korvane_paint/font.hpp>
#include <svg_reader/svg_reader.hpp>

namespace {

const svg_reader::Options& fuzz_options() {
  static const svg_reader::Options options = [] {
    svg_reader::Options made;
    made.font_family = "Roboto";
    made.font_database().load_font_data(
        std::vector<std::uint8_t>(korvane_paint::ROBOTO.begin(), korvane_paint::ROBOTO.end()));
    return made;
  }();
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const auto result = svg_reader::parse(document, fuzz_options());
  if (const auto* error = std::get_if<svg_reader::Error>(&result)) {
    // Describing an error must work for every error.
    return describe(*error).empty() ? 1 : 0;
  }
  return 0;
}
