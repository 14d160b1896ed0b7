// Reading a large generated draw list: our reader building typed operations, against two general
// JSON parsers building their own document trees from the same bytes.
#include <korvane_paint/record.hpp>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <nlohmann/json.hpp>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A fixed pseudo-random sequence, so that every run reads the same document.
class Sequence {
 public:
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::uint32_t below(std::uint32_t bound) { return next() % bound; }

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

class Writer {
 public:
  explicit Writer(Sequence& random) : random_(random) {}

  std::string number() {
    switch (random_.below(4)) {
      case 0:
        return std::to_string(random_.below(2000));
      case 1:
        return std::to_string(random_.below(100000) / 100) + "." +
               std::to_string(random_.below(100));
      case 2:
        return "-" + std::to_string(random_.below(1000)) + ".5";
      default:
        return std::to_string(random_.below(900) + 100) + "e-" + std::to_string(random_.below(4));
    }
  }
  std::string point(bool object) {
    return object ? R"({"x": )" + number() + R"(, "y": )" + number() + "}"
                  : "[" + number() + ", " + number() + "]";
  }
  std::string rect(bool object) {
    return object ? R"({"min": )" + point(true) + R"(, "max": )" + point(true) + "}"
                  : "[" + point(false) + ", " + point(false) + "]";
  }
  std::string color() {
    return "[" + std::to_string(random_.below(256)) + ", " + std::to_string(random_.below(256)) +
           ", " + std::to_string(random_.below(256)) + ", 255]";
  }
  std::string stroke(bool object) {
    return object ? R"({"width": )" + number() + R"(, "color": )" + color() + "}"
                  : "[" + number() + ", " + color() + "]";
  }
  std::string points(std::uint32_t count) {
    std::string out = "[";
    for (std::uint32_t i = 0; i < count; ++i) {
      out += (i == 0 ? "" : ", ") + point(random_.below(2) == 0);
    }
    return out + "]";
  }
  std::string font() {
    static const char* const families[] = {R"("Proportional")", R"({"Monospace": null})",
                                           R"({"Named": "Roboto"})"};
    return "[" + number() + ", " + families[random_.below(3)] + "]";
  }
  std::string anchor() {
    static const char* const aligns[] = {R"("Min")", R"("Center")", R"({"Max": null})"};
    return std::string("[") + aligns[random_.below(3)] + ", " + aligns[random_.below(3)] + "]";
  }
  // A long text with every kind of escape and some UTF-8 written out.
  std::string text() {
    static const char* const words[] = {"accelerometer",
                                        "office",
                                        "affinity",
                                        "fluff",
                                        "\\\"quoted\\\"",
                                        "back\\\\slash",
                                        "line\\nfeed",
                                        "tab\\tbed",
                                        "caf\\u00e9",
                                        "\\ud83d\\ude00",
                                        "\xc2\xb5"
                                        "F",
                                        "k\xce\xa9",
                                        "3.3 V",
                                        "regulator",
                                        "compensation"};
    std::string out = "\"";
    const std::uint32_t count = 20 + random_.below(40);
    for (std::uint32_t i = 0; i < count; ++i) {
      out += (i == 0 ? "" : " ") + std::string(words[random_.below(15)]);
    }
    return out + "\"";
  }
  std::string hash() {
    static constexpr char digits[] = "0123456789abcdefABCDEF";
    std::string out = "\"";
    for (int i = 0; i < 64; ++i) {
      out += digits[random_.below(22)];
    }
    return out + "\"";
  }

  // One operation of the given variant, as an object or as an array of its fields.
  std::string op(std::uint32_t variant, bool object) {
    struct Field {
      const char* name;
      std::string value;
    };
    const auto content = [&](const char* name, std::initializer_list<Field> fields) {
      std::string out = std::string("{\"") + name + "\": " + (object ? "{" : "[");
      bool first = true;
      for (const Field& field : fields) {
        out += first ? "" : ", ";
        first = false;
        out += object ? std::string("\"") + field.name + "\": " + field.value : field.value;
      }
      return out + (object ? "}}" : "]}");
    };
    switch (variant) {
      case 0:
        return content("Rect", {{"rect", rect(object)},
                                {"rounding", number()},
                                {"fill", color()},
                                {"stroke", stroke(object)}});
      case 1:
        return content("LineSegment", {{"points", points(2)}, {"stroke", stroke(object)}});
      case 2:
        return content("Line", {{"points", points(random_.below(12))}, {"stroke", stroke(object)}});
      case 3:
        return content("Circle", {{"center", point(object)},
                                  {"radius", number()},
                                  {"fill", color()},
                                  {"stroke", stroke(object)}});
      case 4:
        return content("ConvexPolygon", {{"points", points(3 + random_.below(6))},
                                         {"fill", color()},
                                         {"stroke", stroke(object)}});
      case 5:
        return content("Text", {{"rect", rect(object)},
                                {"anchor", anchor()},
                                {"text", text()},
                                {"font", font()},
                                {"color", color()}});
      case 6:
        return content("RotatedText", {{"pos", point(object)},
                                       {"anchor", anchor()},
                                       {"text", text()},
                                       {"font", font()},
                                       {"color", color()},
                                       {"angle", number()}});
      case 7:
        return content("TextWrapped", {{"rect", rect(object)},
                                       {"anchor", anchor()},
                                       {"text", text()},
                                       {"font", font()},
                                       {"color", color()},
                                       {"max_width", number()}});
      default:
        return content("Image", {{"rect", rect(object)}, {"hash", hash()}});
    }
  }

 private:
  Sequence& random_;
};

// About 32 MB: every variant in both forms, in turn.
const std::string& draw_list() {
  static const std::string document = [] {
    constexpr std::size_t target = 32u << 20;
    Sequence random;
    Writer writer(random);
    std::string out = "[\n";
    for (std::uint32_t i = 0; out.size() < target; ++i) {
      out += (i == 0 ? "  " : ",\n  ") + writer.op(i % 9, (i / 9) % 2 == 0);
    }
    return out + "\n]\n";
  }();
  return document;
}

void read_draw_list(benchmark::State& state) {
  const std::string& document = draw_list();
  for (auto _ : state) {
    auto result = korvane_paint::read_draw_list(document);
    if (result.index() != 0) {
      state.SkipWithError(std::get<korvane_paint::DrawListError>(result).message.c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

// The syntax alone: what reading costs before any record is built.
void skip_draw_list(benchmark::State& state) {
  const std::string& document = draw_list();
  for (auto _ : state) {
    json_reader::Reader reader(document);
    if (!reader.skip_value() || !reader.expect_end()) {
      state.SkipWithError(reader.error_message().c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

void rapidjson_document_parse(benchmark::State& state) {
  const std::string& document = draw_list();
  for (auto _ : state) {
    rapidjson::Document tree;
    tree.Parse(document.data(), document.size());
    if (tree.HasParseError()) {
      state.SkipWithError("RapidJSON refused the document");
      break;
    }
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

void nlohmann_json_parse(benchmark::State& state) {
  const std::string& document = draw_list();
  for (auto _ : state) {
    auto tree = nlohmann::json::parse(document);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

}  // namespace

BENCHMARK(read_draw_list)->Unit(benchmark::kMillisecond);
BENCHMARK(skip_draw_list)->Unit(benchmark::kMillisecond);
BENCHMARK(rapidjson_document_parse)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmann_json_parse)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Freed memory stays with the process, so that every iteration measures reading rather than
  // the kernel handing the same pages back: by default the allocator returns RapidJSON's large
  // blocks after each iteration, and refilling them costs more than the parse itself on some
  // virtual machines, and varies from run to run. Every parser here runs under this setting, which
  // helps RapidJSON's pool the most.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest that glibc accepts
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
