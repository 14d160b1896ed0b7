#include <text_export_spike/inkscape_reader.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pdf_glyph_origins/pdf_glyph_origins.hpp>
#include <text_export_spike/readers/child_process.hpp>
#include <text_export_spike/readers/pdf_readings.hpp>

namespace text_export_spike {
namespace {

using readers::ChildProcess;
using readers::Clock;
using readers::PrivateFonts;
using readers::TemporaryDirectory;

// Inkscape writes its PDF at 96 user units an inch; a PDF's unit is the point.
constexpr double USER_UNITS_PER_POINT = 96.0 / 72.0;

std::string seconds_text(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::optional<std::string> slurp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  return std::string((std::istreambuf_iterator<char>(file)), {});
}

// The environment of every call: Inkscape's own folders in `home`, no display, and the private
// fonts when there are.
std::vector<std::string> environment_of(const std::filesystem::path& home,
                                        const std::optional<PrivateFonts>& fonts) {
  std::vector<std::string> environment = {
      "HOME=" + home.string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(),
      "XDG_CACHE_HOME=" + (home / "cache").string(),
      "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_RUNTIME_DIR=" + home.string(),
      "DISPLAY=",
      "WAYLAND_DISPLAY=",
  };
  if (fonts) {
    environment.push_back("FONTCONFIG_FILE=" + fonts->config_file().string());
  }
  return environment;
}

// "Inkscape 1.2.2 (b0a8486541, 2022-12-01)" gives "1.2.2".
std::string version_of(const std::string& banner) {
  const std::string prefix = "Inkscape ";
  const std::size_t start = banner.find(prefix);
  if (start == std::string::npos) {
    return "unknown";
  }
  const std::size_t from = start + prefix.size();
  const std::size_t end = banner.find_first_of(" \n", from);
  return banner.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

class InkscapeReader final : public Reader {
 public:
  InkscapeReader(InkscapeOptions options, TemporaryDirectory home,
                 std::optional<PrivateFonts> fonts, std::string version)
      : options_(std::move(options)),
        home_(std::move(home)),
        fonts_(std::move(fonts)),
        version_(std::move(version)),
        face_(readers::embedded_face()) {}

  [[nodiscard]] ReaderIdentity identity() const override {
    ReaderIdentity identity{fonts_ ? "inkscape" : "inkscape-system", version_, {}};
    identity.differences = {
        "spreads textLength over characters, not clusters: a combining mark takes a gap of its "
        "own",
        "kerns, also after a space; draws ligatures",
        "positions as its PDF writes them: within 3/1000 em of where it drew",
        fonts_ ? "draws installed fonts only: the embedded font is installed for the run"
               : "draws installed fonts only: the embedded font is not used",
    };
    return identity;
  }

  [[nodiscard]] ReadResult read(std::span<const Document> documents) override {
    if (failure_) {
      return *failure_;
    }
    std::vector<DocumentReading> readings;
    readings.reserve(documents.size());
    const std::size_t per_call = std::max<std::size_t>(options_.documents_per_call, 1);
    for (std::size_t first = 0; first < documents.size(); first += per_call) {
      const std::size_t count = std::min(per_call, documents.size() - first);
      if (auto failure = read_call(documents.subspan(first, count), first, readings)) {
        failure_ = std::move(*failure);
        return *failure_;
      }
    }
    return readings;
  }

 private:
  // One call of the program on `documents` (the batch's from `first` on), appending their
  // readings; the failure when the call could not be completed.
  std::optional<ReaderFailure> read_call(std::span<const Document> documents, std::size_t first,
                                         std::vector<DocumentReading>& readings) {
    const std::filesystem::path folder = home_.path() / ("call-" + std::to_string(calls_++));
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (error) {
      return ReaderFailure{"inkscape: cannot make " + folder.string() + ": " + error.message()};
    }
    std::vector<std::string> argv = {options_.executable.string(), "--export-type=pdf"};
    for (std::size_t i = 0; i < documents.size(); ++i) {
      const std::filesystem::path file = folder / ("document-" + std::to_string(i) + ".svg");
      std::ofstream out(file, std::ios::binary);
      for (const std::string_view part : {documents[i].head_text(), documents[i].rest()}) {
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
      }
      if (!out.flush()) {
        return ReaderFailure{"inkscape: cannot write " + file.string()};
      }
      argv.push_back(file.string());
    }
    std::vector<std::size_t> indices(documents.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
      indices[i] = first + i;
    }
    const auto failed = [&indices](const std::string& how) {
      FailedDocuments documents_failed{indices, "inkscape " + how + " while reading ", ""};
      return ReaderFailure{documents_failed.before + describe_documents(indices),
                           std::move(documents_failed)};
    };
    auto started = ChildProcess::start(argv, {}, environment_of(home_.path(), fonts_));
    if (auto* why = std::get_if<std::string>(&started)) {
      return ReaderFailure{"inkscape could not start: " + *why};
    }
    ChildProcess& child = std::get<ChildProcess>(started);
    if (!child.wait_for_end(Clock::now() + options_.call_time_limit)) {
      child.stop();
      return failed("wrote no PDF within " + seconds_text(options_.call_time_limit));
    }
    const std::string end = child.ended().value_or("ended");
    if (end.rfind("killed by signal", 0) == 0) {
      return failed("was " + end);
    }
    pdf_glyph_origins::Options pdf_options;
    pdf_options.user_units_per_page_unit = USER_UNITS_PER_POINT;
    for (std::size_t i = 0; i < documents.size(); ++i) {
      const std::filesystem::path pdf = folder / ("document-" + std::to_string(i) + ".pdf");
      readings.push_back(reading_of(documents[i].text(), pdf, pdf_options, end));
    }
    std::filesystem::remove_all(folder, error);
    return std::nullopt;
  }

  [[nodiscard]] DocumentReading reading_of(const std::string& document,
                                           const std::filesystem::path& pdf,
                                           const pdf_glyph_origins::Options& pdf_options,
                                           const std::string& end) const {
    DocumentReading reading;
    const std::optional<std::string> bytes = slurp(pdf);
    if (!bytes) {
      reading.problems.push_back("inkscape wrote no PDF of the document (it " + end + ")");
      return reading;
    }
    auto pages = pdf_glyph_origins::read_glyph_origins(*bytes, pdf_options);
    if (const auto* error = std::get_if<std::string>(&pages)) {
      reading.problems.push_back("the PDF inkscape wrote cannot be read: " + *error);
      return reading;
    }
    const auto& read_pages = std::get<std::vector<pdf_glyph_origins::Page>>(pages);
    if (read_pages.size() != 1) {
      reading.problems.push_back("the PDF inkscape wrote has " + std::to_string(read_pages.size()) +
                                 " pages instead of one");
      return reading;
    }
    return readers::reading_of_page(document, read_pages.front(), face_);
  }

  InkscapeOptions options_;
  TemporaryDirectory home_;
  std::optional<PrivateFonts> fonts_;
  std::string version_;
  std::string face_;
  std::size_t calls_ = 0;
  std::optional<ReaderFailure> failure_;
};

// What `inkscape --version` says, or why it says nothing.
std::variant<std::string, std::string> ask_version(const InkscapeOptions& options,
                                                   const std::vector<std::string>& environment) {
  auto started = ChildProcess::start({options.executable.string(), "--version"},
                                     {readers::ChildChannel{1, false}}, environment);
  if (auto* why = std::get_if<std::string>(&started)) {
    return std::variant<std::string, std::string>(std::in_place_index<1>, *why);
  }
  ChildProcess& child = std::get<ChildProcess>(started);
  const Clock::time_point deadline = Clock::now() + options.start_time_limit;
  std::string banner;
  while (child.receive(0, banner, deadline) == readers::WaitEnd::done) {
  }
  if (!child.wait_for_end(deadline)) {
    child.stop();
    return std::variant<std::string, std::string>(
        std::in_place_index<1>,
        "no answer to --version within " + seconds_text(options.start_time_limit));
  }
  return std::variant<std::string, std::string>(std::in_place_index<0>, version_of(banner));
}

}  // namespace

std::variant<std::unique_ptr<Reader>, ReaderFailure> make_inkscape_reader(
    const InkscapeOptions& options) {
  std::error_code error;
  if (!std::filesystem::exists(options.executable, error)) {
    return ReaderFailure{"inkscape is not installed (" + options.executable.string() +
                         " is missing); install the Debian package \"inkscape\""};
  }
  auto home = TemporaryDirectory::create("text-export-inkscape-");
  if (auto* why = std::get_if<std::string>(&home)) {
    return ReaderFailure{"inkscape: cannot make its temporary folder: " + *why};
  }
  std::optional<PrivateFonts> fonts;
  if (options.embedded_font_installed) {
    auto made = PrivateFonts::create();
    if (auto* why = std::get_if<std::string>(&made)) {
      return ReaderFailure{"inkscape: cannot install the embedded font: " + *why};
    }
    fonts.emplace(std::move(std::get<PrivateFonts>(made)));
  }
  const auto version =
      ask_version(options, environment_of(std::get<TemporaryDirectory>(home).path(), fonts));
  if (version.index() == 1) {
    return ReaderFailure{"inkscape does not run: " + std::get<1>(version)};
  }
  return std::make_unique<InkscapeReader>(options, std::move(std::get<TemporaryDirectory>(home)),
                                          std::move(fonts), std::get<0>(version));
}

}  // namespace text_export_spike
