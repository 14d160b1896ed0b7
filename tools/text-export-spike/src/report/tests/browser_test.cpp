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

// execv does not search PATH, so this has to be an absolute path. SetUp tests the same path before
// any browser is started.
constexpr const char* CHROMIUM = "/usr/bin/chromium";
// Would end a script element early and then add an image whose failed load calls alert.
// browser_input uses it both as a row's text and as a reader's name.
constexpr const char* SCRIPT_LABEL = "</script><img src=x onerror=alert(1)>";
// Would close a CDATA section and then open an element whose load handler calls alert.
constexpr const char* CDATA_LABEL = "x]]><svg onload=alert(2)>";
// With the device scale factor fixed at 1, one CSS pixel is one screenshot pixel, so the rectangle
// the probe reports can index the image directly.
constexpr int WINDOW_WIDTH = 1280;
constexpr int WINDOW_HEIGHT = 2400;

// Records, once the page has loaded and its own script has run, what a page cannot hide from
// itself: policy violations (blocked fetches), resources it loaded, calls of alert, where the
// first row's picture and exported element are, and how wide the page is against its window.
// Goes first in <head> so that it sees everything.
constexpr const char* PROBE = R"(<script>
(function () {
  var violations = [];
  var alerts = 0;
  document.addEventListener('securitypolicyviolation', function (e) { violations.push(e.blockedURI); });
  window.alert = function () { alerts += 1; };
  window.addEventListener('load', function () {
    var box = function (selector) {
      var found = document.querySelector(selector);
      var r = found ? found.getBoundingClientRect() : { left: -1, top: -1, width: -1, height: -1 };
      return [r.left, r.top, r.width, r.height];
    };
    var out = document.createElement('pre');
    out.id = 'probe';
    out.textContent = JSON.stringify({
      violations: violations.length,
      resources: performance.getEntriesByType('resource').length,
      alerts: alerts,
      picture: box('#rows-body tr svg.picture'),
      element: box('#rows-body tr pre.element'),
      page: [document.documentElement.scrollWidth, window.innerWidth]
    });
    document.body.appendChild(out);
  });
})();
</script>
)";

// Does what a reader of the report would, once the page has loaded: sorts by font size, then
// again for the ascending order, ticks "failing only", types a filter, and goes back to the
// first view; it records the address's fragment after each step.
constexpr const char* ACTIONS = R"(<script>
window.addEventListener('load', function () {
  var seen = [];
  var size = document.querySelector('button.sort[data-key="size"]');
  size.click();
  size.click();
  seen.push(location.hash);
  var failing = document.getElementById('failing-only');
  failing.checked = true;
  failing.dispatchEvent(new Event('change'));
  seen.push(location.hash);
  var filter = document.getElementById('filter');
  filter.value = 'Valve &';
  filter.dispatchEvent(new Event('input'));
  seen.push(location.hash);
  document.querySelector('button.sort[data-key="deviation"]').click();
  failing.click();
  filter.value = '';
  filter.dispatchEvent(new Event('input'));
  seen.push(location.hash === '' ? '(none)' : location.hash);
  var out = document.createElement('pre');
  out.id = 'fragment';
  out.textContent = seen.join(' ');
  document.body.appendChild(out);
});
</script>
)";

// Scrolls to the last row once the page has loaded, as a reader would, and marks the page once
// two frames have been drawn since: by then the browser has told the page which rows came into
// view. A browser short of time may draw no frame within its budget; the mark says so.
constexpr const char* SCROLL_TO_END = R"(<script>
window.addEventListener('load', function () {
  var rows = document.querySelectorAll('#rows-body > tr');
  rows[rows.length - 1].scrollIntoView();
  requestAnimationFrame(function () {
    requestAnimationFrame(function () {
      setTimeout(function () {
        var out = document.createElement('pre');
        out.id = 'framed';
        document.body.appendChild(out);
      }, 0);
    });
  });
});
</script>
)";

// Whether each row's picture has been drawn (true) or still waits in its template (false), in
// the rows' order.
std::vector<bool> pictures_drawn(const std::string& dom) {
  std::vector<bool> drawn;
  const std::regex slot("<div class=\"slot\" style=\"[^\"]*\"><(template|svg)");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), slot); it != std::sregex_iterator();
       ++it) {
    drawn.push_back((*it)[1] == "svg");
  }
  return drawn;
}

// Owns one directory and removes the whole tree when it goes out of scope. Copying is deleted
// because two owners would remove the same tree. An empty path() means that the directory could
// not be made, which SetUp checks.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer, and afterwards the
    // same string holds the real name.
    std::string pattern = (fs::temp_directory_path() / "report-browser-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~TempDir() {
    if (!path_.empty()) {
      // The overload with an error code is needed here: an exception leaving a destructor would
      // end the test program.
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
  // The pointers borrow from CHROMIUM and `arguments`, which both outlive the exec. The list is
  // complete before fork, so the child allocates nothing for it.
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
    // Parent and child both set the group. Whichever runs first, the group exists by the time the
    // parent kills it.
    setpgid(0, 0);
    if (!freopen(out.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr)) {
      // _exit rather than exit: the child shares copies of the parent's stdio buffers and exit
      // handlers, which must not run a second time.
      _exit(127);
    }
    // execv returns only on failure, so reaching the next line means that the browser did not
    // start.
    execv(CHROMIUM, argv.data());
    _exit(127);
  }
  setpgid(child, child);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  pid_t done = 0;
  // With WNOHANG, waitpid gives 0 while the child still runs. `done` is therefore still 0 after
  // the loop only when the 120 seconds have passed.
  while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A negative number addresses the whole process group. After a normal end this reaches helpers
  // left behind; after a timeout it ends the browser too.
  kill(-child, SIGKILL);
  if (done == 0) {
    // The killed browser still has to be collected, or it would stay as a zombie until the test
    // program ends.
    waitpid(child, &status, 0);
    return std::nullopt;
  }
  return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Four bytes per pixel in the order red, green, blue, alpha, with no padding between lines.
struct Rgba {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
};

// Uses libpng's simplified interface in its required order: the first call reads the header and
// fills in the size, the second decodes into a buffer the caller has sized.
std::optional<Rgba> read_png(const fs::path& path) {
  png_image image{};
  // libpng refuses the structure when the version is not set before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    return std::nullopt;
  }
  // Asks libpng to convert whatever the file holds to RGBA. It must come before PNG_IMAGE_SIZE,
  // which works the byte count out from the format.
  image.format = PNG_FORMAT_RGBA;
  Rgba rgba;
  rgba.width = static_cast<int>(image.width);
  rgba.height = static_cast<int>(image.height);
  rgba.pixels.resize(PNG_IMAGE_SIZE(image));
  // A stride of 0 means tightly packed lines, which the pixel index in FirstRowsPictureIsDrawn
  // relies on.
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
  bool fails = false;
  std::string source;
};

std::vector<DomRow> rows_of(const std::string& dom) {
  std::vector<DomRow> rows;
  const std::regex tr(
      "<tr([^>]*) data-rank=\"\\d+\" data-dev=\"([^\"]*)\" data-size=\"([^\"]*)\"([^>]*)>");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), tr); it != std::sregex_iterator();
       ++it) {
    const std::string attributes = (*it)[1].str() + (*it)[4].str();
    rows.push_back({(*it)[2], (*it)[3], attributes.find("hidden") != std::string::npos,
                    attributes.find("data-fail=\"1\"") != std::string::npos, ""});
  }
  // Each row has one source cell, in the rows' order.
  const std::string cell = "<td class=\"source\">";
  std::size_t at = 0;
  for (DomRow& row : rows) {
    at = dom.find(cell, at);
    if (at == std::string::npos) {
      break;
    }
    at += cell.size();
    row.source = dom.substr(at, dom.find('<', at) - at);
  }
  return rows;
}

// The number after "op " in a source such as "drawlist.json op 12"; nothing for another source.
std::optional<int> operation_of(const std::string& source) {
  const std::string prefix = "drawlist.json op ";
  if (source.rfind(prefix, 0) != 0) {
    return std::nullopt;
  }
  return std::stoi(source.substr(prefix.size()));
}

// Where the probe found the page's width and the first row's picture and element.
struct Box {
  double left = 0.0;
  double top = 0.0;
  double width = 0.0;
  double height = 0.0;
  [[nodiscard]] double right() const { return left + width; }
  [[nodiscard]] double bottom() const { return top + height; }
};

struct Layout {
  Box picture;
  Box element;
  double page_width = 0.0;
  double window_width = 0.0;
};

std::optional<Layout> layout_of(const std::string& dom) {
  const std::string number = "([-\\d.e]+)";
  const std::string box = "\\[" + number + "," + number + "," + number + "," + number + "\\]";
  const std::regex probe("\"picture\":" + box + ",\"element\":" + box + ",\"page\":\\[" + number +
                         "," + number + "\\]");
  std::smatch found;
  if (!std::regex_search(dom, found, probe)) {
    return std::nullopt;
  }
  const auto at = [&](int i) { return std::stod(found[i]); };
  return Layout{{at(1), at(2), at(3), at(4)}, {at(5), at(6), at(7), at(8)}, at(9), at(10)};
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

// Takes the largest deviation per row first, then derives all three figures from it and the row's
// text. The input must have a threshold, since it is read without a check.
Expected expected_of(const ReportInput& input) {
  Expected expected;
  for (const ReportRow& row : input.rows) {
    float row_worst = 0.0F;
    for (const ReportCharacter& character : row.characters) {
      for (const auto& placement : character.readers) {
        // Readers without a placement and characters missing from the font do not count. Without
        // the second condition, tiny_input's 2.5 on a missing character would become the worst
        // figure.
        if (placement && !character.missing_from_font) {
          row_worst = std::max(row_worst, std::fabs(placement->deviation));
        }
      }
    }
    expected.worst = std::max(expected.worst, row_worst);
    // A row exactly at the threshold does not fail.
    expected.failing += row_worst > *input.threshold ? 1 : 0;
    // The line break keeps a match from running across the end of the source into the text. A row
    // that matches in both, such as "VALVE op 42" with "Valve 3", still counts once.
    std::string haystack = row.source + "\n" + row.text;
    // The parameter is unsigned char because tolower is undefined for negative values, and the
    // texts contain UTF-8 bytes above 127.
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
      // Only the exact value "true" turns a missing browser into a failure. Both macros return
      // from SetUp, and the test body is then not run.
      if (ci != nullptr && std::string(ci) == "true") {
        FAIL() << CHROMIUM << " is missing; CI must install Debian's chromium package";
      }
      GTEST_SKIP() << CHROMIUM << " is not installed (Debian package chromium)";
    }
    ASSERT_FALSE(dir_.path().empty()) << "cannot make a temporary directory";
  }

  // The report with the probe (and `actions`, if any), written to the temporary directory.
  fs::path write_page(const std::string& name, const std::string& page,
                      const std::string& actions = "") {
    std::string probed = page;
    const std::size_t head = probed.find("<head>");
    if (head != std::string::npos) {
      probed.insert(head + 6, PROBE + actions);
    }
    const fs::path path = dir_.path() / name;
    std::ofstream(path, std::ios::binary) << probed;
    return path;
  }

  std::vector<std::string> arguments(const std::string& profile, int width = WINDOW_WIDTH) const {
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
        "--window-size=" + std::to_string(width) + "," + std::to_string(WINDOW_HEIGHT),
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

  std::optional<Visit> visit(const fs::path& page, const std::string& fragment,
                             int width = WINDOW_WIDTH) {
    const std::string run = "run" + std::to_string(++runs_);
    const fs::path net_log = dir_.path() / (run + "-net.json");
    std::vector<std::string> args = arguments(run, width);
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

  // Numbers in sources sort as numbers: "op 9" before "op 10", "op 29" before "op 40".
  const std::optional<Visit> by_source = visit(page, "#sort=source");
  ASSERT_TRUE(by_source);
  std::vector<int> operations;
  for (const DomRow& row : rows_of(by_source->dom)) {
    if (const std::optional<int> operation = operation_of(row.source)) {
      operations.push_back(*operation);
    }
  }
  ASSERT_GT(operations.size(), 30U);
  EXPECT_TRUE(std::is_sorted(operations.begin(), operations.end()))
      << ::testing::PrintToString(operations);
  EXPECT_NE(by_source->dom.find("data-key=\"source\" aria-sort=\"ascending\""), std::string::npos);
}

TEST_F(ReportInBrowser, EveryChangeOfTheViewIsWrittenToTheFragmentThatRestoresIt) {
  const ReportInput input = browser_input();
  const fs::path page = write_page("report.html", html_report(input), ACTIONS);
  const std::optional<Visit> changed = visit(page, "");
  ASSERT_TRUE(changed);
  const std::regex fragment("<pre id=\"fragment\">([^<]*)</pre>");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(changed->dom, found, fragment)) << "the actions did not run";
  EXPECT_EQ(found[1].str(),
            "#sort=size&amp;order=asc #sort=size&amp;order=asc&amp;failing=1 "
            "#sort=size&amp;order=asc&amp;failing=1&amp;filter=Valve%20%26 (none)");

  // The same view, from the fragment alone, on a fresh load of the page without the actions.
  const fs::path plain = write_page("plain.html", html_report(input));
  const std::optional<Visit> restored =
      visit(plain, "#sort=size&order=asc&failing=1&filter=Valve%20%26");
  ASSERT_TRUE(restored);
  EXPECT_NE(restored->dom.find("data-key=\"size\" aria-sort=\"ascending\""), std::string::npos);
  const std::vector<DomRow> rows = rows_of(restored->dom);
  ASSERT_EQ(rows.size(), input.rows.size());
  // No row of the fixture has "valve &" in it: the filter is the whole text typed.
  EXPECT_EQ(shown(rows), 0U);
  const std::optional<Visit> valve = visit(plain, "#sort=size&order=asc&failing=1&filter=Valve");
  ASSERT_TRUE(valve);
  const std::vector<DomRow> valve_rows = rows_of(valve->dom);
  std::size_t failing_valves = 0;
  for (const ReportRow& row : input.rows) {
    std::string haystack = row.source + "\n" + row.text;
    std::transform(haystack.begin(), haystack.end(), haystack.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    failing_valves += row.fails && haystack.find("valve") != std::string::npos ? 1 : 0;
  }
  ASSERT_GT(failing_valves, 0U);
  EXPECT_EQ(shown(valve_rows), failing_valves);
  for (const DomRow& row : valve_rows) {
    EXPECT_TRUE(row.hidden || row.fails) << row.source;
  }
  for (std::size_t i = 1; i < valve_rows.size(); ++i) {
    EXPECT_LE(std::stof(valve_rows[i - 1].size), std::stof(valve_rows[i].size)) << "row " << i;
  }
}

// At a narrow and a wide window the page never scrolls sideways: the worst row's picture, wider
// than either window as drawn, scales to its column and the exported element goes under it.
TEST_F(ReportInBrowser, FitsTheWindowAtEveryWidth) {
  ReportInput input = browser_input();
  // The worst row, first: a label long enough that its picture is wider than any window.
  input.rows.push_back(testing::make_row(
      "drawlist.json op 43",
      "Torque all M6 fasteners to 9 Nm and secure with thread locker, medium strength grade", 12.0F,
      {{0.0F, 0.0F, 0.75F}, {0.0F, 0.25F}}));
  input.rows.back().fails = true;
  const fs::path page = write_page("report.html", html_report(input));
  for (const int width : {800, 1400}) {
    SCOPED_TRACE("window " + std::to_string(width) + " px");
    const std::optional<Visit> loaded = visit(page, "", width);
    ASSERT_TRUE(loaded);
    const std::optional<Layout> layout = layout_of(loaded->dom);
    ASSERT_TRUE(layout) << "the probe did not report";
    EXPECT_EQ(layout->window_width, width);
    EXPECT_LE(layout->page_width, layout->window_width) << "the page scrolls sideways";
    EXPECT_GT(layout->picture.width, 300.0);
    EXPECT_GE(layout->picture.left, 0.0);
    EXPECT_LE(layout->picture.right(), width);
    EXPECT_GT(layout->element.width, 100.0);
    EXPECT_LE(layout->element.right(), width);
    EXPECT_GE(layout->element.top, layout->picture.bottom())
        << "the element is not under the picture";
  }
}

// A picture is drawn when its row comes near the window, not before: at first only the rows at
// the top have one; after a scroll to the end, the last rows too, and the rows between that
// never came near still wait.
TEST_F(ReportInBrowser, DrawsPicturesAsTheirRowsComeIntoView) {
  const ReportInput input = testing::large_input(200, 14);
  const std::optional<Visit> top = visit(write_page("top.html", html_report(input)), "");
  ASSERT_TRUE(top);
  const std::vector<bool> at_top = pictures_drawn(top->dom);
  ASSERT_EQ(at_top.size(), input.rows.size());
  EXPECT_TRUE(at_top.front());
  EXPECT_FALSE(at_top[input.rows.size() / 2]);
  EXPECT_FALSE(at_top.back());

  const fs::path scrolled = write_page("end.html", html_report(input), SCROLL_TO_END);
  std::optional<Visit> end;
  for (int attempt = 0; attempt < 3; ++attempt) {
    end = visit(scrolled, "");
    ASSERT_TRUE(end);
    if (end->dom.find("<pre id=\"framed\">") != std::string::npos) {
      break;
    }
  }
  ASSERT_NE(end->dom.find("<pre id=\"framed\">"), std::string::npos)
      << "the browser drew no frame after the scroll in three loads";
  const std::vector<bool> at_end = pictures_drawn(end->dom);
  ASSERT_EQ(at_end.size(), input.rows.size());
  EXPECT_TRUE(at_end.front());
  EXPECT_FALSE(at_end[input.rows.size() / 2]);
  EXPECT_TRUE(at_end.back());
}

TEST_F(ReportInBrowser, RunsNothingFromTheDrawListAndMakesNoRequest) {
  const ReportInput input = browser_input();
  const fs::path page = write_page("report.html", html_report(input));
  const std::optional<Visit> loaded = visit(page, "");
  ASSERT_TRUE(loaded);

  // Depends on the order of the fields in the probe's JSON. Quotes stay as they are in serialised
  // text, so the JSON can be matched directly.
  const std::regex probe(
      R"re(<pre id="probe">\{"violations":(\d+),"resources":(\d+),"alerts":(\d+),)re");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(loaded->dom, found, probe)) << "the probe did not report";
  EXPECT_EQ(found[1], "0") << "policy violations: the page tried to fetch something";
  EXPECT_EQ(found[2], "0") << "resources loaded";
  EXPECT_EQ(found[3], "0") << "alert was called: text from the draw list ran";
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(loaded->page_requests.empty()) << loaded->page_requests.front();
  // Serialised text shows "<" as "&lt;", so a label that stayed text cannot match here. The two
  // checks after these make sure that the labels did reach the page.
  EXPECT_EQ(loaded->dom.find("<img"), std::string::npos);
  EXPECT_EQ(loaded->dom.find("<svg onload"), std::string::npos);
  EXPECT_NE(loaded->dom.find("&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;"),
            std::string::npos);
  EXPECT_NE(loaded->dom.find("x]]&gt;&lt;svg onload=alert(2)&gt;"), std::string::npos);

  // The same checks see a page that does fetch and run things, so their silence above means
  // something.
  const fs::path fetching = dir_.path() / "fetching.html";
  // Contains its own #rows-body and svg.picture because the probe measures that element on load
  // and would throw before writing its result if it were absent.
  std::ofstream(fetching)
      << "<!DOCTYPE html><html><head>" << PROBE
      << "</head><body><img src=\"http://127.0.0.1:9/x.png\">"
         "<script>alert(1)</script><table><tbody id=\"rows-body\"><tr><td>"
         "<svg class=\"picture\"></svg></td></tr></tbody></table></body></html>";
  const std::optional<Visit> control = visit(fetching, "");
  ASSERT_TRUE(control);
  ASSERT_TRUE(std::regex_search(control->dom, found, probe));
  EXPECT_EQ(found[3], "1");
  // The log records the request whether or not anything answers at that address.
  EXPECT_EQ(control->page_requests, std::vector<std::string>{"http://127.0.0.1:9/x.png"});
}

// Uses two runs: the first reports where the picture is, the second takes the screenshot. The same
// window size in both is what makes the rectangle valid for the image.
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
  // A collapsed picture fails here, before its few pixels could distort the proportions below.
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
  // The image's height is not asserted, unlike its width, so the loop checks it itself.
  for (int y = top; y < top + height && y < image->height; ++y) {
    for (int x = left; x < left + width; ++x) {
      // Four bytes per pixel: at a width of 1280, x = 3 and y = 2 give (2 * 1280 + 3) * 4 = 10252.
      const std::uint8_t* p = &image->pixels[(static_cast<std::size_t>(y) * image->width + x) * 4];
      const int r = p[0], g = p[1], b = p[2];
      // Dark means that the three channels average less than 96.
      dark += (r + g + b) < 3 * 96 ? 1 : 0;
      // Greys have nearly equal channels, so the softened edges of black glyphs do not count as
      // coloured.
      coloured += std::max({r, g, b}) - std::min({r, g, b}) > 80 ? 1 : 0;
      ++total;
    }
  }
  // Glyphs and ticks in black, reader ticks and the worst-character mark in colour, on white.
  EXPECT_GT(dark, total / 100) << "dark " << dark << " of " << total;
  // The lower bound catches an empty picture, this upper one a picture filled with black.
  EXPECT_LT(dark, total / 2) << "dark " << dark << " of " << total;
  EXPECT_GT(coloured, 20U);
}

}  // namespace
}  // namespace text_export_report
