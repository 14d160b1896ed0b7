// The report opened in a real browser: headless Chromium loads it from a file, runs its script,
// and the test reads the resulting DOM, the browser's network log and a screenshot.
//
// Runs where /usr/bin/chromium exists; skips with the reason elsewhere, except under CI=true,
// where a missing browser is a failure.

#include <gtest/gtest.h>

#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <text_export_report/html_report.hpp>

#include "report_fixture.hpp"

namespace text_export_report {
namespace {

namespace fs = std::filesystem;

constexpr const char* CHROMIUM = "/usr/bin/chromium";
constexpr const char* SCRIPT_LABEL = "</script><img src=x onerror=alert(1)>";
constexpr const char* CDATA_LABEL = "x]]><svg onload=alert(2)>";
constexpr int WINDOW_WIDTH = 1280;
constexpr int WINDOW_HEIGHT = 2400;

// Records, once the page has loaded and its own script has run, what a page cannot hide from
// itself: policy violations (blocked fetches), resources it loaded, calls of alert, and where the
// first row's picture is. Goes first in <head> so that it sees everything.
constexpr const char* PROBE = R"(<script>
(function () {
  var violations = [];
  var alerts = 0;
  document.addEventListener('securitypolicyviolation', function (e) { violations.push(e.blockedURI); });
  window.alert = function () { alerts += 1; };
  window.addEventListener('load', function () {
    var picture = document.querySelector('#rows-body tr svg.picture').getBoundingClientRect();
    var out = document.createElement('pre');
    out.id = 'probe';
    out.textContent = JSON.stringify({
      violations: violations.length,
      resources: performance.getEntriesByType('resource').length,
      alerts: alerts,
      picture: [picture.left, picture.top, picture.width, picture.height]
    });
    document.body.appendChild(out);
  });
})();
</script>
)";

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "report-browser-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~TempDir() {
    if (!path_.empty()) {
      std::error_code ignored;
      fs::remove_all(path_, ignored);
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs the browser with an explicit argument list (no shell) in its own process group, its
// standard output into `out`; the whole group is killed when it outlives the time limit and
// after it ends, so that no helper process stays behind.
std::optional<int> run_browser(const std::vector<std::string>& arguments, const fs::path& out) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(CHROMIUM));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    return std::nullopt;
  }
  if (child == 0) {
    setpgid(0, 0);
    if (!freopen(out.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr)) {
      _exit(127);
    }
    execv(CHROMIUM, argv.data());
    _exit(127);
  }
  setpgid(child, child);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(-child, SIGKILL);
  if (done == 0) {
    waitpid(child, &status, 0);
    return std::nullopt;
  }
  return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Rgba {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
};

std::optional<Rgba> read_png(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  Rgba rgba;
  rgba.width = static_cast<int>(image.width);
  rgba.height = static_cast<int>(image.height);
  rgba.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return rgba;
}

struct DomRow {
  std::string dev;
  std::string size;
  bool hidden = false;
};

std::vector<DomRow> rows_of(const std::string& dom) {
  std::vector<DomRow> rows;
  const std::regex tr(
      "<tr([^>]*) data-rank=\"\\d+\" data-dev=\"([^\"]*)\" data-size=\"([^\"]*)\"([^>]*)>");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), tr); it != std::sregex_iterator();
       ++it) {
    const std::string attributes = (*it)[1].str() + (*it)[4].str();
    rows.push_back({(*it)[2], (*it)[3], attributes.find("hidden") != std::string::npos});
  }
  return rows;
}

std::size_t shown(const std::vector<DomRow>& rows) {
  return static_cast<std::size_t>(
      std::count_if(rows.begin(), rows.end(), [](const DomRow& row) { return !row.hidden; }));
}

// The figures the page must show, worked out here from the input rather than by the report.
struct Expected {
  float worst = 0.0F;
  std::size_t failing = 0;
  std::size_t matching_valve = 0;
};

Expected expected_of(const ReportInput& input) {
  Expected expected;
  for (const ReportRow& row : input.rows) {
    float row_worst = 0.0F;
    for (const ReportCharacter& character : row.characters) {
      for (const auto& placement : character.readers) {
        if (placement && !character.missing_from_font) {
          row_worst = std::max(row_worst, std::fabs(placement->deviation));
        }
      }
    }
    expected.worst = std::max(expected.worst, row_worst);
    expected.failing += row_worst > *input.threshold ? 1 : 0;
    std::string haystack = row.source + "\n" + row.text;
    std::transform(haystack.begin(), haystack.end(), haystack.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    expected.matching_valve += haystack.find("valve") != std::string::npos ? 1 : 0;
  }
  return expected;
}

class ReportInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(CHROMIUM)) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true") {
        FAIL() << CHROMIUM << " is missing; CI must install Debian's chromium package";
      }
      GTEST_SKIP() << CHROMIUM << " is not installed (Debian package chromium)";
    }
    ASSERT_FALSE(dir_.path().empty()) << "cannot make a temporary directory";
  }

  // The report with the probe, written to the temporary directory.
  fs::path write_page(const std::string& name, const std::string& page) {
    std::string probed = page;
    const std::size_t head = probed.find("<head>");
    if (head != std::string::npos) {
      probed.insert(head + 6, PROBE);
    }
    const fs::path path = dir_.path() / name;
    std::ofstream(path, std::ios::binary) << probed;
    return path;
  }

  std::vector<std::string> arguments(const std::string& profile) const {
    std::vector<std::string> args = {
        "--headless",
        "--disable-gpu",
        "--user-data-dir=" + (dir_.path() / profile).string(),
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-extensions",
        "--hide-scrollbars",
        "--force-device-scale-factor=1",
        "--window-size=" + std::to_string(WINDOW_WIDTH) + "," + std::to_string(WINDOW_HEIGHT),
        "--virtual-time-budget=10000",
    };
    if (geteuid() == 0) {
      args.emplace_back("--no-sandbox");  // Chromium refuses to run as root with its sandbox
    }
    return args;
  }

  // The DOM after load, and the URLs of the requests the page itself made (requests whose
  // network isolation key is the file:// site; the browser's own upkeep has another key).
  struct Visit {
    std::string dom;
    std::vector<std::string> page_requests;
  };

  std::optional<Visit> visit(const fs::path& page, const std::string& fragment) {
    const std::string run = "run" + std::to_string(++runs_);
    const fs::path net_log = dir_.path() / (run + "-net.json");
    std::vector<std::string> args = arguments(run);
    args.push_back("--log-net-log=" + net_log.string());
    args.push_back("--dump-dom");
    args.push_back("file://" + page.string() + fragment);
    const fs::path out = dir_.path() / (run + "-dom.html");
    const std::optional<int> status = run_browser(args, out);
    if (status != 0) {
      return std::nullopt;
    }
    Visit visit{read_file(out), {}};
    const std::string log = read_file(net_log);
    const std::regex request(
        "\"network_isolation_key\":\"file://[^\"]*\"[^\\n]*\"url\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), request);
         it != std::sregex_iterator(); ++it) {
      visit.page_requests.push_back((*it)[1]);
    }
    return visit;
  }

  TempDir dir_;
  int runs_ = 0;
};

ReportInput browser_input() {
  ReportInput input = testing::tiny_input("2026-12-15T12:00:00Z", "drawlist.json");
  ReportInput more = testing::large_input(30, 14);
  for (ReportRow& row : more.rows) {
    input.rows.push_back(std::move(row));
  }
  input.rows.push_back(testing::make_row("drawlist.json op 40", SCRIPT_LABEL, 11.0F,
                                         {{0.0F, 0.01F}, {0.0F, 0.02F}}));
  input.rows.push_back(
      testing::make_row("drawlist.json op 41", CDATA_LABEL, 10.0F, {{0.0F, 0.03F}, {0.0F, 0.04F}}));
  input.rows.push_back(testing::make_row("VALVE op 42", "Valve 3", 14.0F, {{0.0F, 0.5F}, {}}));
  input.rows.back().fails = true;  // as the audit marks a row above the threshold
  input.readers[1].name = SCRIPT_LABEL;
  return input;
}

TEST_F(ReportInBrowser, ShowsTheRowsWorstFirstAndSortsAndFiltersThem) {
  const ReportInput input = browser_input();
  const Expected expected = expected_of(input);
  const fs::path page = write_page("report.html", html_report(input));

  const std::optional<Visit> loaded = visit(page, "");
  ASSERT_TRUE(loaded) << "the browser did not load the page";
  const std::vector<DomRow> rows = rows_of(loaded->dom);
  ASSERT_EQ(rows.size(), input.rows.size());
  EXPECT_EQ(shown(rows), input.rows.size());
  EXPECT_EQ(std::stof(rows.front().dev), expected.worst);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_GE(std::stof(rows[i - 1].dev), std::stof(rows[i].dev)) << "row " << i;
  }

  const std::optional<Visit> by_size = visit(page, "#sort=size&order=asc");
  ASSERT_TRUE(by_size);
  const std::vector<DomRow> sized = rows_of(by_size->dom);
  ASSERT_EQ(sized.size(), input.rows.size());
  for (std::size_t i = 1; i < sized.size(); ++i) {
    EXPECT_LE(std::stof(sized[i - 1].size), std::stof(sized[i].size)) << "row " << i;
  }
  EXPECT_NE(by_size->dom.find("data-key=\"size\" aria-sort=\"ascending\""), std::string::npos);

  const std::optional<Visit> failing = visit(page, "#failing=1");
  ASSERT_TRUE(failing);
  ASSERT_GT(expected.failing, 0U);
  EXPECT_EQ(shown(rows_of(failing->dom)), expected.failing);

  const std::optional<Visit> filtered = visit(page, "#filter=vAlVe");
  ASSERT_TRUE(filtered);
  ASSERT_GT(expected.matching_valve, 1U);
  EXPECT_EQ(shown(rows_of(filtered->dom)), expected.matching_valve);
}

TEST_F(ReportInBrowser, RunsNothingFromTheDrawListAndMakesNoRequest) {
  const ReportInput input = browser_input();
  const fs::path page = write_page("report.html", html_report(input));
  const std::optional<Visit> loaded = visit(page, "");
  ASSERT_TRUE(loaded);

  const std::regex probe(
      R"re(<pre id="probe">\{"violations":(\d+),"resources":(\d+),"alerts":(\d+),)re");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(loaded->dom, found, probe)) << "the probe did not report";
  EXPECT_EQ(found[1], "0") << "policy violations: the page tried to fetch something";
  EXPECT_EQ(found[2], "0") << "resources loaded";
  EXPECT_EQ(found[3], "0") << "alert was called: text from the draw list ran";
  EXPECT_TRUE(loaded->page_requests.empty()) << loaded->page_requests.front();
  EXPECT_EQ(loaded->dom.find("<img"), std::string::npos);
  EXPECT_EQ(loaded->dom.find("<svg onload"), std::string::npos);
  EXPECT_NE(loaded->dom.find("&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;"),
            std::string::npos);
  EXPECT_NE(loaded->dom.find("x]]&gt;&lt;svg onload=alert(2)&gt;"), std::string::npos);

  // The same checks see a page that does fetch and run things, so their silence above means
  // something.
  const fs::path fetching = dir_.path() / "fetching.html";
  std::ofstream(fetching)
      << "<!DOCTYPE html><html><head>" << PROBE
      << "</head><body><img src=\"http://127.0.0.1:9/x.png\">"
         "<script>alert(1)</script><table><tbody id=\"rows-body\"><tr><td>"
         "<svg class=\"picture\"></svg></td></tr></tbody></table></body></html>";
  const std::optional<Visit> control = visit(fetching, "");
  ASSERT_TRUE(control);
  ASSERT_TRUE(std::regex_search(control->dom, found, probe));
  EXPECT_EQ(found[3], "1");
  EXPECT_EQ(control->page_requests, std::vector<std::string>{"http://127.0.0.1:9/x.png"});
}

TEST_F(ReportInBrowser, FirstRowsPictureIsDrawn) {
  const fs::path page = write_page("report.html", html_report(browser_input()));
  const std::optional<Visit> loaded = visit(page, "");
  ASSERT_TRUE(loaded);
  const std::regex picture(R"re("picture":\[([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+)\])re");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(loaded->dom, found, picture));
  const int left = static_cast<int>(std::stod(found[1]));
  const int top = static_cast<int>(std::stod(found[2]));
  const int width = static_cast<int>(std::stod(found[3]));
  const int height = static_cast<int>(std::stod(found[4]));
  ASSERT_GT(width, 50);
  ASSERT_GT(height, 30);
  ASSERT_LE(left + width, WINDOW_WIDTH);
  ASSERT_LE(top + height, WINDOW_HEIGHT) << "the picture is below the screenshot";

  const fs::path shot = dir_.path() / "shot.png";
  std::vector<std::string> args = arguments("shot");
  args.push_back("--screenshot=" + shot.string());
  args.push_back("file://" + page.string());
  ASSERT_EQ(run_browser(args, dir_.path() / "shot.out"), 0);
  const std::optional<Rgba> image = read_png(shot);
  ASSERT_TRUE(image) << "cannot read " << shot;
  ASSERT_EQ(image->width, WINDOW_WIDTH);

  std::size_t dark = 0;
  std::size_t coloured = 0;
  std::size_t total = 0;
  for (int y = top; y < top + height && y < image->height; ++y) {
    for (int x = left; x < left + width; ++x) {
      const std::uint8_t* p = &image->pixels[(static_cast<std::size_t>(y) * image->width + x) * 4];
      const int r = p[0], g = p[1], b = p[2];
      dark += (r + g + b) < 3 * 96 ? 1 : 0;
      coloured += std::max({r, g, b}) - std::min({r, g, b}) > 80 ? 1 : 0;
      ++total;
    }
  }
  // Glyphs and ticks in black, reader ticks and the worst-character mark in colour, on white.
  EXPECT_GT(dark, total / 100) << "dark " << dark << " of " << total;
  EXPECT_LT(dark, total / 2) << "dark " << dark << " of " << total;
  EXPECT_GT(coloured, 20U);
}

}  // namespace
}  // namespace text_export_report
