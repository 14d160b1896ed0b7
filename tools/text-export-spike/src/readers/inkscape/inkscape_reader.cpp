/*
 * Turns SVG documents into glyph positions or ink pictures by running the Inkscape program on
 * them. The factory at the end checks that the program exists, makes a temporary home and, if
 * asked, private fonts, and asks for the version before it builds the reader. Reading and drawing
 * share one path: the batch is split into calls, each call writes its SVG files into a folder of
 * its own, runs one process under a time limit and hands the outputs back before the folder is
 * removed. A failed call ends the batch and is remembered for the reader's life, while a missing
 * or unreadable output is a problem of its document alone.
 */
#include <text_export_spike/inkscape_reader.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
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
// Room around a row's ink, in its ink's heights, for a glyph the search finds away from it.
constexpr double INK_ROOM = 0.5;

// Whole seconds are shown as seconds and the rest as milliseconds, so no limit is rounded in a
// message: 60000 ms gives "60 s", 1500 ms gives "1500 ms".
std::string seconds_text(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Nothing means the file could not be opened, which the callers report as an output Inkscape did
// not write. An empty file gives an empty string instead and goes on to the PDF or PNG decoder.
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
  // fontconfig takes its configuration from the file this variable names, which is how the
  // embedded font reaches Inkscape without being installed for the user.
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
  // For the banner above, the prefix is 9 characters long, so the version starts at 9 and the next
  // space is at 14: five characters, "1.2.2". A banner that stops right after the version is taken
  // to its end.
  const std::size_t from = start + prefix.size();
  const std::size_t end = banner.find_first_of(" \n", from);
  return banner.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

class InkscapeReader final : public DrawingReader {
 public:
  // Takes over the home and the fonts, because the environment of every later call names paths
  // inside them: they have to last as long as the reader.
  InkscapeReader(InkscapeOptions options, TemporaryDirectory home,
                 std::optional<PrivateFonts> fonts, std::string version)
      : options_(std::move(options)),
        home_(std::move(home)),
        fonts_(std::move(fonts)),
        version_(std::move(version)),
        face_(readers::embedded_face()) {}

  [[nodiscard]] ReaderIdentity identity() const override {
    // The name tells the two ways of running apart, and the presence of private fonts decides both
    // it and the last difference listed.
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
    std::vector<DocumentReading> readings;
    readings.reserve(documents.size());
    pdf_glyph_origins::Options pdf_options;
    // Scales the PDF's points back to the document's units: a glyph 72 points along the page is at
    // 72 * 96 / 72 = 96 user units.
    pdf_options.user_units_per_page_unit = USER_UNITS_PER_POINT;
    // Calls run in batch order and each appends one reading per document, so readings[i] belongs
    // to documents[i]. The inner index restarts at 0 with each call, as the file names do. When a
    // call fails, the readings of the calls before it are dropped and only the failure is
    // returned.
    if (auto failure = in_calls(documents, {"--export-type=pdf"}, "PDF", [&](const Call& call) {
          for (std::size_t i = 0; i < call.documents.size(); ++i) {
            readings.push_back(
                reading_of(call.documents[i].text(), call.output(i, "pdf"), pdf_options, call.end));
          }
        })) {
      return *failure;
    }
    return readings;
  }

  [[nodiscard]] ink_measure::InkOptions ink_model() const override { return INKSCAPE_INK_MODEL; }

  [[nodiscard]] DrawResult draw(std::span<const Document> documents, double scale) override {
    // A scale that cannot be drawn gives every document the same problem without starting
    // Inkscape. It is not stored as a failure, so the reader stays usable.
    if (const auto problem = drawing_scale_problem(scale)) {
      return std::vector<DocumentPicture>(documents.size(), DocumentPicture{{}, {}, {*problem}});
    }
    std::vector<DocumentPicture> pictures;
    pictures.reserve(documents.size());
    // Inkscape's dots are inches of 96 user units.
    std::ostringstream dpi;
    // A scale of 8 pixels a unit gives --export-dpi=768. The stream writes a whole number without
    // trailing zeros.
    dpi << "--export-dpi=" << 96.0 * scale;
    if (auto failure =
            in_calls(documents, {"--export-type=png", dpi.str()}, "picture", [&](const Call& call) {
              for (std::size_t i = 0; i < call.documents.size(); ++i) {
                pictures.push_back(picture_of(call.output(i, "png"), scale, call.end));
              }
            })) {
      return *failure;
    }
    return pictures;
  }

 private:
  // One call of the program: its documents, the folder it wrote into and how it ended.
  struct Call {
    // A view into the caller's batch, valid only while that batch is.
    std::span<const Document> documents;
    std::filesystem::path folder;
    // The words for how the process ended, quoted in a document's problem when its output is
    // missing.
    std::string end;

    // What the program wrote of the i-th document as `type`.
    [[nodiscard]] std::filesystem::path output(std::size_t i, const std::string& type) const {
      // Inkscape puts an export beside its input and changes only the extension, so the stem has
      // to match the one the SVG files are written under: document-0.svg becomes document-0.pdf.
      return folder / ("document-" + std::to_string(i) + "." + type);
    }
  };

  // Gives `documents` to the program in calls of the options' size, each with `arguments` to
  // write a `product` ("PDF") of each, and has `take` each call's output before its folder goes;
  // the failure that ended them, which every later call then gets.
  template <class Take>
  std::optional<ReaderFailure> in_calls(std::span<const Document> documents,
                                        const std::vector<std::string>& arguments,
                                        std::string_view product, const Take& take) {
    // After one failure no further process is started, by read or by draw.
    if (failure_) {
      return failure_;
    }
    // A size of 0 is raised to 1, since the loop below would otherwise never advance.
    const std::size_t per_call = std::max<std::size_t>(options_.documents_per_call, 1);
    for (std::size_t first = 0; first < documents.size(); first += per_call) {
      // The last call takes what is left: 400 documents at 150 a call go as 150, 150 and 100.
      const std::size_t count = std::min(per_call, documents.size() - first);
      auto called = call(documents.subspan(first, count), first, arguments, product);
      if (auto* failure = std::get_if<ReaderFailure>(&called)) {
        // The failed call's folder is not removed here. It stays inside the home folder until the
        // reader is destroyed.
        failure_ = std::move(*failure);
        return failure_;
      }
      const Call& done = std::get<Call>(called);
      // The outputs have to be read now, because the folder is deleted right after.
      take(done);
      std::error_code error;
      // A removal that fails is ignored: the next call's folder has another number, so leftovers
      // cannot be mistaken for its output.
      std::filesystem::remove_all(done.folder, error);
    }
    return std::nullopt;
  }

  // One call of the program on `documents` (the batch's from `first` on), with `arguments`
  // before the files; the failure when the call could not be completed.
  std::variant<Call, ReaderFailure> call(std::span<const Document> documents, std::size_t first,
                                         const std::vector<std::string>& arguments,
                                         std::string_view product) {
    // The counter runs on across read and draw, so no two calls of a reader share a folder.
    const std::filesystem::path folder = home_.path() / ("call-" + std::to_string(calls_++));
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (error) {
      return ReaderFailure{"inkscape: cannot make " + folder.string() + ": " + error.message()};
    }
    std::vector<std::string> argv = {options_.executable.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    for (std::size_t i = 0; i < documents.size(); ++i) {
      const std::filesystem::path file = folder / ("document-" + std::to_string(i) + ".svg");
      std::ofstream out(file, std::ios::binary);
      // The text comes as two views that are written one after the other, so the parts need not be
      // joined in memory first.
      for (const std::string_view part : {documents[i].head_text(), documents[i].rest()}) {
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
      }
      // One check covers opening, writing and flushing, as a stream keeps its failed state.
      // Inkscape must not be started on a file that was cut short, for instance by a full disk.
      if (!out.flush()) {
        return ReaderFailure{"inkscape: cannot write " + file.string()};
      }
      argv.push_back(file.string());
    }
    std::vector<std::size_t> indices(documents.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
      // Numbers in messages count from the start of the batch, not of the call: the second call of
      // 150 names documents 150 to 299.
      indices[i] = first + i;
    }
    // Builds the failures that concern this call's documents. They carry the indices as data as
    // well as in the message, unlike failures to make files or to start, which have a message
    // only.
    const auto failed = [&indices](const std::string& how) {
      FailedDocuments documents_failed{indices, "inkscape " + how + " while reading ", ""};
      // Braced initialisers are evaluated left to right, so the message is built from `before`
      // before the struct is moved from.
      return ReaderFailure{documents_failed.before + describe_documents(indices),
                           std::move(documents_failed)};
    };
    auto started = ChildProcess::start(argv, {}, environment_of(home_.path(), fonts_));
    if (auto* why = std::get_if<std::string>(&started)) {
      return ReaderFailure{"inkscape could not start: " + *why};
    }
    ChildProcess& child = std::get<ChildProcess>(started);
    // The limit is for the whole call, however many documents it holds, and is counted from here.
    // A process still running then is stopped before the failure is returned.
    if (!child.wait_for_end(Clock::now() + options_.call_time_limit)) {
      child.stop();
      return failed("wrote no " + std::string(product) + " within " +
                    seconds_text(options_.call_time_limit));
    }
    std::string end = child.ended().value_or("ended");
    // Only death by a signal fails the call. After any other end, an error exit included, the
    // outputs that exist are still used, and a document without one gets a problem that quotes
    // `end`.
    if (end.rfind("killed by signal", 0) == 0) {
      return failed("was " + end);
    }
    return Call{documents, folder, std::move(end)};
  }

  // The picture Inkscape wrote of a document, cut down to its ink.
  [[nodiscard]] static DocumentPicture picture_of(const std::filesystem::path& png, double scale,
                                                  const std::string& end) {
    DocumentPicture picture;
    const std::optional<std::string> bytes = slurp(png);
    if (!bytes) {
      picture.problems.push_back("inkscape wrote no picture of the document (it " + end + ")");
      return picture;
    }
    // The decoder wants unsigned bytes. The span only views `bytes`, which lives until the end of
    // the method.
    auto decoded = ink_measure::coverage_from_png(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (auto* problem = std::get_if<std::string>(&decoded)) {
      picture.problems.push_back("the picture inkscape wrote cannot be read: " + *problem);
      return picture;
    }
    return inked_part(std::get<ink_measure::Raster>(decoded), scale, INK_ROOM);
  }

  // Gives the glyph positions of one document. Each step that fails puts its reason in the
  // reading's problems and returns, so one bad PDF leaves the other documents of the call
  // readable.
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
    // Each document is exported to a PDF of its own, so with any other page count it would be
    // unclear which page holds the text.
    if (read_pages.size() != 1) {
      reading.problems.push_back("the PDF inkscape wrote has " + std::to_string(read_pages.size()) +
                                 " pages instead of one");
      return reading;
    }
    return readers::reading_of_page(document, read_pages.front(), face_);
  }

  InkscapeOptions options_;
  TemporaryDirectory home_;
  // Nothing when the reader runs with the fonts as installed.
  std::optional<PrivateFonts> fonts_;
  std::string version_;
  std::string face_;
  std::size_t calls_ = 0;
  // Set by in_calls at the first failed call and never cleared. A new reader is needed to try
  // again.
  std::optional<ReaderFailure> failure_;
};

// What `inkscape --version` says, or why it says nothing.
std::variant<std::string, std::string> ask_version(const InkscapeOptions& options,
                                                   const std::vector<std::string>& environment) {
  auto started = ChildProcess::start({options.executable.string(), "--version"},
                                     {readers::ChildChannel{1, false}}, environment);
  if (auto* why = std::get_if<std::string>(&started)) {
    // Both alternatives are strings, so the type cannot tell them apart and the index has to be
    // given: 0 is the version, 1 the reason there is none.
    return std::variant<std::string, std::string>(std::in_place_index<1>, *why);
  }
  ChildProcess& child = std::get<ChildProcess>(started);
  // One deadline covers both reading the answer and waiting for the end, so the two together
  // cannot take longer than the limit.
  const Clock::time_point deadline = Clock::now() + options.start_time_limit;
  std::string banner;
  // Each successful receive adds to the banner. The loop stops on any other result, and the wait
  // below finds out whether the process ended in time.
  while (child.receive(0, banner, deadline) == readers::WaitEnd::done) {
  }
  if (!child.wait_for_end(deadline)) {
    child.stop();
    return std::variant<std::string, std::string>(
        std::in_place_index<1>,
        "no answer to --version within " + seconds_text(options.start_time_limit));
  }
  // The exit status is not looked at. An answer without the expected prefix still makes a reader,
  // with version "unknown".
  return std::variant<std::string, std::string>(std::in_place_index<0>, version_of(banner));
}

}  // namespace

std::variant<std::unique_ptr<Reader>, ReaderFailure> make_inkscape_reader(
    const InkscapeOptions& options) {
  std::error_code error;
  // The overload with an error code does not throw. A path that cannot be examined counts as
  // missing.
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
  // The version is asked in the environment the later calls get, so the home and the fonts must
  // exist first, and a program that cannot run in it is found before a reader is made.
  const auto version =
      ask_version(options, environment_of(std::get<TemporaryDirectory>(home).path(), fonts));
  if (version.index() == 1) {
    return ReaderFailure{"inkscape does not run: " + std::get<1>(version)};
  }
  return std::make_unique<InkscapeReader>(options, std::move(std::get<TemporaryDirectory>(home)),
                                          std::move(fonts), std::get<0>(version));
}

}  // namespace text_export_spike
