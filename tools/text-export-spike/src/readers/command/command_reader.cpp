#include <text_export_spike/command_reader.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include <ink_measure/ink_measure.hpp>
#include <korvane_paint/font.hpp>
#include <pdf_glyph_origins/pdf_glyph_origins.hpp>
#include <svg_reader/svg_reader.hpp>
#include <text_export_spike/readers/child_process.hpp>
#include <text_export_spike/readers/pdf_readings.hpp>
#include <text_export_spike/readers/program_search.hpp>
#include <text_export_spike/svg_measure.hpp>
#include <text_export_spike/write_all.hpp>

#include "document_glyphs.hpp"

namespace text_export_spike {
namespace {

using readers::ChildProcess;
using readers::Clock;
using readers::TemporaryDirectory;

// The last this many bytes of the command's standard error go into a failure's message.
constexpr std::size_t KEPT_ERROR_BYTES = 400;
// The clusters with ink that tell whether a text is drawn in the embedded font at all.
constexpr std::size_t PROBE_CLUSTERS = 3;

// `word` with every "{in}" and "{out}" replaced.
std::string substituted(std::string_view word, const std::string& in, const std::string& out) {
  std::string result;
  for (std::size_t i = 0; i < word.size();) {
    if (word.compare(i, 4, "{in}") == 0) {
      result += in;
      i += 4;
    } else if (word.compare(i, 5, "{out}") == 0) {
      result += out;
      i += 5;
    } else {
      result += word[i++];
    }
  }
  return result;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  return std::string((std::istreambuf_iterator<char>(file)), {});
}

// Writes `content` to a new file at `path` (replacing one there); the reason on failure.
std::optional<std::string> write_file(const std::filesystem::path& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return "cannot write " + path.string() + ": " + std::strerror(errno);
  }
  const auto error = write_all(fd, content);
  ::close(fd);
  if (error) {
    return "cannot write " + path.string() + ": " + std::strerror(*error);
  }
  return std::nullopt;
}

// "200", "150.5": a page's size in points, as short as it is exact to a hundredth.
std::string points_text(double points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", points);
  std::string out = text;
  while (out.back() == '0') {
    out.pop_back();
  }
  if (out.back() == '.') {
    out.pop_back();
  }
  return out;
}

// Why the reader cannot go on.
struct Failure {
  std::string reason;
};

class CommandReader final : public Reader {
 public:
  CommandReader(CommandReaderOptions options, std::filesystem::path program,
                TemporaryDirectory directory, ink_measure::InkMeasurer measurer)
      : options_(std::move(options)),
        program_(std::move(program)),
        directory_(std::move(directory)),
        measurer_(std::move(measurer)),
        svg_options_(svg_options()) {}

  [[nodiscard]] ReaderIdentity identity() const override {
    return {options_.name, "", {}, program_.string()};
  }

  [[nodiscard]] ReadResult read(std::span<const Document> documents) override {
    if (failure_) {
      return *failure_;
    }
    std::vector<DocumentReading> readings;
    for (std::size_t i = 0; i < documents.size(); ++i) {
      auto read = read_one(documents[i].text());
      if (auto* reason = std::get_if<std::string>(&read)) {
        const std::string before = options_.name + " failed on ";
        const std::string after = ": " + *reason;
        const std::size_t index = i;
        failure_ = ReaderFailure{before + describe_documents({&index, 1}) + after,
                                 FailedDocuments{{i}, before, after}};
        directory_.remove();
        return *failure_;
      }
      readings.push_back(std::get<DocumentReading>(std::move(read)));
    }
    return readings;
  }

 private:
  // The document's reading, or why the reader cannot go on.
  std::variant<DocumentReading, std::string> read_one(const std::string& document) {
    DocumentReading reading;
    const auto parsed = svg_reader::parse(document, svg_options_);
    if (const auto* error = std::get_if<svg_reader::Error>(&parsed)) {
      reading.problems.push_back(svg_reader::describe(document, *error));
      return reading;
    }
    const auto& tree = std::get<svg_reader::Tree>(parsed);
    auto expected = document_glyphs(tree);
    if (auto* problem = std::get_if<std::string>(&expected)) {
      reading.problems.push_back(std::move(*problem));
      return reading;
    }
    auto drawn = draw(document);
    if (auto* reason = std::get_if<Failure>(&drawn)) {
      return std::move(reason->reason);
    }
    if (auto* page = std::get_if<pdf_glyph_origins::Page>(&drawn)) {
      return reading_of_pdf(document, tree, std::get<std::vector<ExpectedText>>(expected), *page);
    }
    return reading_of_picture(tree, std::get<std::vector<ExpectedText>>(expected),
                              std::get<ink_measure::Raster>(drawn));
  }

  // The reading of a document from the PDF page the command drew it on: its glyphs' origins,
  // mapped onto the text's characters as the other renderers to PDF are read.
  DocumentReading reading_of_pdf(const std::string& document, const svg_reader::Tree& tree,
                                 const std::vector<ExpectedText>& expected,
                                 pdf_glyph_origins::Page page) {
    // The page shows the whole viewport, as the picture does: its width gives the scale, and its
    // height must agree with it to a point.
    const double scale = page.width > 0 ? tree.width() / page.width : 0.0;
    if (!(scale > 0) || !(std::abs(page.height * scale - tree.height()) <= scale)) {
      DocumentReading reading;
      reading.problems.push_back("the PDF's page is " + points_text(page.width) + " x " +
                                 points_text(page.height) +
                                 " pt, not in the document's proportions");
      return reading;
    }
    for (pdf_glyph_origins::Glyph& glyph : page.glyphs) {
      glyph.x *= scale;
    }
    DocumentReading reading = readers::reading_of_page(document, page, face_);
    // The page's x is the viewport's; a reading's is its text node's user space.
    for (std::size_t node = 0; node < reading.text_nodes.size() && node < expected.size(); ++node) {
      for (GlyphEntry& entry : reading.text_nodes[node]) {
        entry.x = static_cast<float>(expected[node].user_x(entry.x));
      }
    }
    return reading;
  }

  // The reading of a document from the picture the command drew of it, by the glyphs' ink.
  DocumentReading reading_of_picture(const svg_reader::Tree& tree,
                                     const std::vector<ExpectedText>& expected,
                                     const ink_measure::Raster& raster) {
    DocumentReading reading;
    // The picture shows the whole viewport: its width gives the scale, and its height must
    // agree with it to a pixel.
    const double scale = raster.width / tree.width();
    if (!(std::abs(raster.height - tree.height() * scale) <= 1.0)) {
      reading.problems.push_back("the picture is " + std::to_string(raster.width) + " x " +
                                 std::to_string(raster.height) +
                                 " px, not in the document's proportions");
      return reading;
    }
    const ink_measure::RasterPlacement placement{scale, 0.0, 0.0};
    std::size_t measured = 0;
    std::size_t other_font = 0;
    for (const ExpectedText& text : expected) {
      GlyphRow& row = reading.text_nodes.emplace_back();
      if (text.glyphs.glyphs.empty()) {
        continue;
      }
      // A glyph drawn in another font is searched for around its place, which at large sizes
      // takes long: a few clusters first tell whether the text is in the embedded font at all.
      if (auto probed = in_other_font(text, raster, placement)) {
        if (*probed) {
          reading.text_nodes.back().clear();
          reading.font_used = false;
          return reading;
        }
      }
      auto inks = measurer_.measure(text.glyphs, raster, placement);
      if (auto* problem = std::get_if<std::string>(&inks)) {
        reading.problems.push_back("the ink could not be measured: " + *problem);
        return reading;
      }
      for (const ink_measure::ClusterInk& ink :
           std::get<std::vector<ink_measure::ClusterInk>>(inks)) {
        if (ink.status == ink_measure::InkStatus::Measured) {
          ++measured;
          row.push_back(GlyphEntry{ink.cluster, static_cast<float>(text.user_x(ink.x)),
                                   cluster_text(text, ink.cluster)});
        } else if (ink.status == ink_measure::InkStatus::OtherFont) {
          ++other_font;
        }
      }
    }
    reading.font_used = measured >= other_font;
    return reading;
  }

  // Whether the first clusters with ink of `text` are all drawn in another font; nothing when
  // the probe cannot tell (the text is short, or its ink cannot be measured).
  std::optional<bool> in_other_font(const ExpectedText& text, const ink_measure::Raster& raster,
                                    const ink_measure::RasterPlacement& placement) {
    ink_measure::RowGlyphs probe{text.glyphs.font_size, {}};
    std::size_t clusters = 0;
    for (const ink_measure::PlacedGlyph& glyph : text.glyphs.glyphs) {
      const bool starts = probe.glyphs.empty() || probe.glyphs.back().cluster != glyph.cluster;
      if (starts &&
          cluster_text(text, glyph.cluster).find_first_not_of(" \t") == std::string::npos) {
        continue;
      }
      if (starts && ++clusters > PROBE_CLUSTERS) {
        break;
      }
      probe.glyphs.push_back(glyph);
    }
    if (probe.glyphs.size() == text.glyphs.glyphs.size()) {
      return std::nullopt;
    }
    auto inks = measurer_.measure(probe, raster, placement);
    if (std::holds_alternative<std::string>(inks)) {
      return std::nullopt;
    }
    const auto& clusters_found = std::get<std::vector<ink_measure::ClusterInk>>(inks);
    return std::all_of(clusters_found.begin(), clusters_found.end(),
                       [](const ink_measure::ClusterInk& ink) {
                         return ink.status == ink_measure::InkStatus::OtherFont;
                       });
  }

  // Runs the command on the document; its picture as coverage or its PDF's page, or why the
  // reader cannot go on.
  std::variant<ink_measure::Raster, pdf_glyph_origins::Page, Failure> draw(
      const std::string& document) {
    const std::filesystem::path in = directory_.path() / "document.svg";
    const std::filesystem::path out = directory_.path() / "picture.png";
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    if (auto problem = write_file(in, document)) {
      return Failure{*problem};
    }
    std::vector<std::string> argv{program_.string()};
    for (std::size_t w = 1; w < options_.words.size(); ++w) {
      argv.push_back(substituted(options_.words[w], in.string(), out.string()));
    }
    auto started = ChildProcess::start(argv, {readers::ChildChannel{2, false}});
    if (auto* reason = std::get_if<std::string>(&started)) {
      return Failure{"the command did not start: " + *reason};
    }
    ChildProcess& child = std::get<ChildProcess>(started);
    const Clock::time_point deadline = Clock::now() + options_.time_limit;
    std::string errors;
    readers::WaitEnd end = readers::WaitEnd::done;
    while (end == readers::WaitEnd::done) {
      end = child.receive(0, errors, deadline);
      if (errors.size() > 2 * KEPT_ERROR_BYTES) {
        errors.erase(0, errors.size() - KEPT_ERROR_BYTES);
      }
    }
    const bool ended = end != readers::WaitEnd::timed_out && child.wait_for_end(deadline);
    if (!ended) {
      child.stop();
      return Failure{"the command did not finish within " +
                     std::to_string(options_.time_limit.count()) + " ms"};
    }
    const std::string how = child.ended().value_or("ended");
    if (how != "exited with status 0") {
      if (errors.size() > KEPT_ERROR_BYTES) {
        errors.erase(0, errors.size() - KEPT_ERROR_BYTES);
      }
      while (!errors.empty() && (errors.back() == '\n' || errors.back() == ' ')) {
        errors.pop_back();
      }
      const std::string said = errors.empty() ? "" : " (it said: " + errors + ")";
      return Failure{(how.rfind("killed", 0) == 0 ? "the command was " : "the command ") + how +
                     said};
    }
    const std::optional<std::string> drawn = read_file(out);
    if (!drawn || drawn->empty()) {
      return Failure{"the command wrote no picture to {out}"};
    }
    // What the file is, is told by its bytes: a renderer may write a PDF whatever {out} is called.
    if (drawn->rfind("%PDF-", 0) == 0) {
      return page_of(*drawn);
    }
    if (drawn->rfind("\x89PNG\r\n\x1a\n", 0) != 0) {
      return Failure{"the command wrote a file that is neither a PNG picture nor a PDF"};
    }
    auto decoded = ink_measure::coverage_from_png(
        {reinterpret_cast<const std::uint8_t*>(drawn->data()), drawn->size()});
    if (auto* reason = std::get_if<std::string>(&decoded)) {
      return Failure{"the command's picture cannot be read: " + *reason};
    }
    return std::get<ink_measure::Raster>(std::move(decoded));
  }

  // The one page of the command's PDF, in points; why the reader cannot go on when the PDF
  // cannot be read or has other than one page.
  static std::variant<ink_measure::Raster, pdf_glyph_origins::Page, Failure> page_of(
      const std::string& pdf) {
    auto pages = pdf_glyph_origins::read_glyph_origins(pdf, pdf_glyph_origins::Options());
    if (auto* reason = std::get_if<std::string>(&pages)) {
      return Failure{"the command's PDF cannot be read: " + *reason};
    }
    auto& read = std::get<std::vector<pdf_glyph_origins::Page>>(pages);
    if (read.size() != 1) {
      return Failure{"the command wrote a PDF of " + std::to_string(read.size()) +
                     " pages; a document is drawn on one"};
    }
    return std::move(read.front());
  }

  CommandReaderOptions options_;
  std::filesystem::path program_;
  TemporaryDirectory directory_;
  ink_measure::InkMeasurer measurer_;
  svg_reader::Options svg_options_;
  std::string face_ = readers::embedded_face();
  std::optional<ReaderFailure> failure_;
};

}  // namespace

std::optional<std::filesystem::path> command_program(const CommandReaderOptions& options) {
  if (options.words.empty()) {
    return std::nullopt;
  }
  const std::string& first = options.words.front();
  if (first.find('/') != std::string::npos) {
    return readers::find_program({{first}, {}}, "");
  }
  return readers::find_program({{}, {first}}, options.path_variable);
}

std::variant<std::unique_ptr<Reader>, ReaderFailure> make_command_reader(
    const CommandReaderOptions& options) {
  const std::optional<std::filesystem::path> program = command_program(options);
  if (!program) {
    return ReaderFailure{options.name + " cannot start: " +
                         (options.words.empty() ? std::string("the command is empty")
                                                : "no program " + options.words.front() +
                                                      " to run (a path, or a name on PATH)")};
  }
  auto directory = TemporaryDirectory::create("text-export-" + options.name + "-");
  if (auto* reason = std::get_if<std::string>(&directory)) {
    return ReaderFailure{options.name + " cannot start: " + *reason};
  }
  auto measurer = ink_measure::InkMeasurer::make(korvane_paint::ROBOTO);
  if (auto* reason = std::get_if<std::string>(&measurer)) {
    return ReaderFailure{options.name + " cannot start: " + *reason};
  }
  return std::make_unique<CommandReader>(options, *program,
                                         std::get<TemporaryDirectory>(std::move(directory)),
                                         std::get<ink_measure::InkMeasurer>(std::move(measurer)));
}

}  // namespace text_export_spike
