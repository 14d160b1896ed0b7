// The four outputs of one run tell the same truth: the same worst rows with their export form
// and reader, the same maxima per export form and reader, the same counts per status, the same
// rows worse than a baseline with before and after, the same verdict, and the exit status that
// goes with it. Each output is read back as a user's script
// would read it, apart from the others.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <text_export_spike/chromium_reader.hpp>
#include <text_export_spike/firefox_reader.hpp>
#include <text_export_spike/output_text.hpp>

#include "audit_program.hpp"
#include "browsers_required.hpp"

namespace {

using namespace audit_program;

// What one output says about a run.
struct Facts {
  /// "ORIGIN row R FORM / READER DEVIATION", worst first.
  std::vector<std::string> worst;
  /// "FORM / READER" to its largest deviation and the row where it is ("MAX in ORIGIN row R"),
  /// or "nothing" when it compared nothing.
  std::map<std::string, std::string> maxima;
  std::map<std::string, std::size_t> statuses;
  /// Against a baseline: "ORIGIN row R FORM / READER: BEFORE in the baseline, NOW now", worst
  /// first.
  std::vector<std::string> regressions;
  /// "passed", "exceeded", "regressed" or "nothing compared".
  std::string verdict;
  /// For every "FORM / READER" measured by ink: "baseline MAX, other font N, disagreeing D"
  /// (D "-" without the DOM measured beside).
  std::map<std::string, std::string> ink;
  /// Each reader's name to how it was measured ("its DOM").
  std::map<std::string, std::string> measuring;
  /// With more than one export form, the recommendation line; JUnit tells none.
  std::string recommendation;
};

std::string ink_fact(const std::string& baseline, const std::string& other_font,
                     const std::string& disagreeing) {
  return "baseline " + baseline + ", other font " + other_font + ", disagreeing " + disagreeing;
}

// Every match of `pattern` in `text`, each as its groups (an empty string for a group that did
// not take part), copied out so that they outlive `text`.
std::vector<std::vector<std::string>> matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::vector<std::string>> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    std::vector<std::string> groups;
    for (const auto& group : *it) {
      groups.push_back(group.matched ? group.str() : std::string());
    }
    found.push_back(std::move(groups));
  }
  return found;
}

// "builtin: its own layout; webkit: its ink, its DOM beside; pixels at 8 px/pt": each reader's
// way by its name, the pictures' scale left aside.
std::map<std::string, std::string> measuring_of(const std::string& line) {
  std::map<std::string, std::string> measuring;
  static const std::regex entry("(?:^|; )([A-Za-z0-9_-]+): ([^;]+)");
  for (const auto& m : matches(line, entry)) {
    measuring[m[1]] = m[2];
  }
  return measuring;
}

// One finding of the ink about `cell`, as the summary and the page word it alike.
void ink_from_finding(Facts& facts, const std::string& cell, const std::string& finding) {
  static const std::regex baseline(
      "baseline by ink: (?:max ([^,]+),[^;]*|(nothing) measured); (\\d+) drawn in another font");
  static const std::regex dom(
      "DOM against ink: [^;]*; (?:they (agree) within|its DOM reports "
      "(\\d+) cluster)");
  std::smatch m;
  if (std::regex_search(finding, m, baseline)) {
    facts.ink[cell] = ink_fact(m[1].matched ? m[1].str() : m[2].str(), m[3], "-");
  } else if (std::regex_search(finding, m, dom) && facts.ink.count(cell) > 0) {
    std::string& fact = facts.ink[cell];
    fact.replace(fact.size() - 1, 1, m[1].matched ? "0" : m[2].str());
  }
}

std::map<std::string, std::size_t> statuses_of(const std::string& list) {
  std::map<std::string, std::size_t> statuses;
  static const std::regex entry("([a-z ]+?) (\\d+)(, |$)");
  for (const auto& m : matches(list, entry)) {
    statuses[m[1]] = std::stoul(m[2]);
  }
  return statuses;
}

std::string section(const std::string& text, const std::string& heading) {
  const std::size_t start = text.find(heading);
  if (start == std::string::npos) {
    return "";
  }
  std::size_t end = start + heading.size();
  while (end < text.size()) {
    const std::size_t next = text.find('\n', end);
    if (next == std::string::npos || next + 2 >= text.size() ||
        text.compare(next + 1, 2, "  ") != 0) {
      return text.substr(start, (next == std::string::npos ? text.size() : next) - start);
    }
    end = next + 1;
  }
  return text.substr(start);
}

// The JSON keeps every figure exact; the other outputs show it to fixed decimals.
std::string shown(const nlohmann::json& figure) {
  return text_export_spike::figure_text(figure.get<float>());
}

Facts from_json(const nlohmann::json& doc, std::size_t top) {
  Facts facts;
  const auto& summary = doc.at("summary");
  for (const auto& worst : summary.at("worst")) {
    const auto& origin =
        doc.at("labels").at(worst.at("label").get<std::size_t>()).at("origins").at(0);
    facts.worst.push_back(origin.at("file").get<std::string>() + " operation " +
                          std::to_string(origin.at("operation").get<std::size_t>()) + " row " +
                          std::to_string(worst.at("row").get<std::size_t>()) + " " +
                          worst.at("export").get<std::string>() + " / " +
                          worst.at("reader").get<std::string>() + " " +
                          shown(worst.at("deviation")));
  }
  EXPECT_LE(facts.worst.size(), top);
  for (const auto& cell : summary.at("cells")) {
    std::string max = "nothing";
    if (!cell.at("deviation").is_null()) {
      const auto& worst = cell.at("worst");
      const auto& origin =
          doc.at("labels").at(worst.at("label").get<std::size_t>()).at("origins").at(0);
      max = shown(cell.at("deviation").at("max")) + " in " + origin.at("file").get<std::string>() +
            " operation " + std::to_string(origin.at("operation").get<std::size_t>()) + " row " +
            std::to_string(worst.at("row").get<std::size_t>());
    }
    facts.maxima[cell.at("export").get<std::string>() + " / " +
                 cell.at("reader").get<std::string>()] = max;
  }
  for (const auto& [status, count] : summary.at("statuses").items()) {
    facts.statuses[status] = count.get<std::size_t>();
  }
  if (doc.contains("baseline") && !doc.at("baseline").is_null()) {
    const auto standing = [](const nlohmann::json& s) {
      return s.at("deviation").is_null() ? s.at("status").get<std::string>()
                                         : shown(s.at("deviation")) + " pt";
    };
    for (const auto& change : doc.at("baseline").at("regressions")) {
      const auto& origin =
          doc.at("labels").at(change.at("label").get<std::size_t>()).at("origins").at(0);
      facts.regressions.push_back(origin.at("file").get<std::string>() + " operation " +
                                  std::to_string(origin.at("operation").get<std::size_t>()) +
                                  " row " + std::to_string(change.at("row").get<std::size_t>()) +
                                  " " + change.at("export").get<std::string>() + " / " +
                                  change.at("reader").get<std::string>() + ": " +
                                  standing(change.at("before")) + " in the baseline, " +
                                  standing(change.at("now")) + " now");
    }
  }
  facts.verdict = summary.at("outcome").get<std::string>();
  for (const auto& reader : doc.at("readers")) {
    facts.measuring[reader.at("name").get<std::string>()] =
        reader.at("measured_by").get<std::string>();
  }
  if (!summary.at("export_comparison").is_null()) {
    facts.recommendation = summary.at("export_comparison").at("recommendation");
  }
  for (const auto& cell : summary.at("cells")) {
    const auto& ink = cell.at("ink");
    if (ink.is_null()) {
      continue;
    }
    facts.ink[cell.at("export").get<std::string>() + " / " + cell.at("reader").get<std::string>()] =
        ink_fact(ink.at("baseline").is_null() ? "nothing" : shown(ink.at("baseline").at("max")),
                 ink.at("other_font").dump(),
                 ink.at("dom_vs_ink").is_null() ? "-" : ink.at("disagreeing").dump());
  }
  return facts;
}

Facts from_text(const std::string& text) {
  Facts facts;
  static const std::regex worst(
      "\n  \\d+\\. (\\S+) pt  (\\S+ / \\S+)  (\\S+ operation \\d+)(?: and \\d+ more)? row (\\d+) ");
  for (const auto& m : matches(section(text, "worst rows, over every"), worst)) {
    facts.worst.push_back(m[3] + " row " + m[4] + " " + m[2] + " " + m[1]);
  }
  static const std::regex cell(
      "\n  (\\S+ / \\S+) +(?:max (\\S+),[^\n]*?; largest in (\\S+ operation \\d+)(?: and \\d+ "
      "more)? "
      "row (\\d+) |(nothing) compared)");
  for (const auto& m : matches(section(text, "by export form and reader (pt):"), cell)) {
    facts.maxima[m[1]] = !m[2].empty() ? m[2] + " in " + m[3] + " row " + m[4] : m[5];
  }
  // A cell's findings by ink follow its line, indented further.
  static const std::regex cell_line("^  (\\S+ / \\S+) ");
  std::string cell_name;
  std::istringstream cells(section(text, "by export form and reader (pt):"));
  for (std::string line; std::getline(cells, line);) {
    std::smatch named;
    if (std::regex_search(line, named, cell_line)) {
      cell_name = named[1];
    } else if (!cell_name.empty()) {
      ink_from_finding(facts, cell_name, line);
    }
  }
  static const std::regex statuses("rows by status, over every export form and reader: ([^\n]*)");
  std::smatch m;
  if (std::regex_search(text, m, statuses)) {
    facts.statuses = statuses_of(m[1]);
  }
  if (std::regex_search(text, m, std::regex("\nmeasured by: ([^\n]*)"))) {
    facts.measuring = measuring_of(m[1]);
  }
  if (std::regex_search(text, m, std::regex("\n(recommendation: [^\n]*)"))) {
    facts.recommendation = m[1];
  }
  static const std::regex regression(
      "\n  \\d+\\. (\\S+ / \\S+)  (\\S+ operation \\d+)(?: and \\d+ more)? row (\\d+) \"[^\n]*\": "
      "([^\n]+ in the baseline, [^\n]+? now)(?: \\(the row was [^\n]*\\))?(?=\n|$)");
  for (const auto& r : matches(section(text, "regressions, worst first:"), regression)) {
    facts.regressions.push_back(r[2] + " row " + r[3] + " " + r[1] + ": " + r[4]);
  }
  if (text.find("\nnothing was compared: ") != std::string::npos) {
    facts.verdict = "nothing compared";
  } else if (text.find(": exceeded by ") != std::string::npos) {
    facts.verdict = "exceeded";
  } else if (text.find(" pt: REGRESSED\n") != std::string::npos) {
    facts.verdict = "regressed";
  } else if (text.find(" pt: passed; ") != std::string::npos ||
             text.find("\nno threshold; ") != std::string::npos) {
    facts.verdict = "passed";
  }
  return facts;
}

// A page's or a JUnit file's text as shown: its character references replaced.
std::string unescaped(std::string text) {
  for (const auto& [reference, character] :
       std::vector<std::pair<std::string, std::string>>{{"&#39;", "'"},
                                                        {"&apos;", "'"},
                                                        {"&quot;", "\""},
                                                        {"&lt;", "<"},
                                                        {"&gt;", ">"},
                                                        {"&amp;", "&"}}) {
    for (std::size_t at = text.find(reference); at != std::string::npos;
         at = text.find(reference, at + character.size())) {
      text.replace(at, reference.size(), character);
    }
  }
  return text;
}

// JUnit names every row of a label with its status or deviation; the worst rows and maxima
// follow from them.
Facts from_junit(const std::string& xml, std::size_t top) {
  Facts facts;
  static const std::regex label_case(
      "<testcase classname=\"text-export-audit\" name=\"(\\S+ operation \\d+)(?: and \\d+ more)?: "
      "[^\"]*\">((?:.|\n)*?)</testcase>");
  static const std::regex row(
      "(?:^|\n)row (\\d+) (\\S+ / \\S+): (?:deviation (\\S+) pt|([a-z ]+): )");
  static const std::regex row_ink(
      "(?:^|\n)row \\d+ (\\S+ / \\S+): [^\n]*?(?:; baseline (\\S+) pt off)?(?:; (\\d+) clusters "
      "drawn in another font, \\d+ not drawn)?(?:; DOM and ink \\S+ pt apart at most(?:, (\\d+) "
      "clusters beyond)?)?(?=\n)");
  // Per cell: the largest baseline, clusters in another font, clusters where DOM and ink
  // disagree, and whether a DOM was measured beside.
  struct Ink {
    std::optional<float> baseline;
    std::string baseline_text = "nothing";
    std::size_t other_font = 0;
    std::size_t disagreeing = 0;
    bool dom = false;
  };
  std::map<std::string, Ink> inks;
  std::vector<std::pair<float, std::string>> measured;
  for (const auto& c : matches(xml, label_case)) {
    const std::string body = c[2];
    for (const auto& r : matches(body, row_ink)) {
      // A row of a reader not measured by ink tells none of these.
      if (r[2].empty() && r[3].empty() && r[0].find("; DOM and ink ") == std::string::npos &&
          r[0].find("; ink not measured") == std::string::npos) {
        continue;
      }
      Ink& ink = inks[r[1]];
      if (!r[2].empty() && (!ink.baseline || std::stof(r[2]) > *ink.baseline)) {
        ink.baseline = std::stof(r[2]);
        ink.baseline_text = r[2];
      }
      ink.other_font += r[3].empty() ? 0 : std::stoul(r[3]);
      ink.disagreeing += r[4].empty() ? 0 : std::stoul(r[4]);
      ink.dom = ink.dom || r[0].find("; DOM and ink ") != std::string::npos;
    }
    for (const auto& r : matches(body, row)) {
      const std::string cell = r[2];
      facts.maxima.try_emplace(cell, "nothing");
      if (!!r[3].empty()) {
        ++facts.statuses[r[4]];
        continue;
      }
      ++facts.statuses["measured"];
      const float deviation = std::stof(r[3]);
      // The first row of the largest deviation, as the verdict names it.
      std::string& max = facts.maxima[cell];
      if (max == "nothing" || deviation > std::stof(max)) {
        max = r[3] + " in " + c[1] + " row " + r[1];
      }
      measured.emplace_back(deviation, c[1] + " row " + r[1] + " " + cell + " " + r[3]);
    }
  }
  std::stable_sort(measured.begin(), measured.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < measured.size() && i < top; ++i) {
    facts.worst.push_back(measured[i].second);
  }
  // One failure per label, at its worst regression: as the other outputs list them, those of
  // different labels, in any order.
  static const std::regex regression(
      "name=\"(\\S+ operation \\d+)(?: and \\d+ more)?: [^\"]*\">\n      <failure "
      "message=\"worse than the baseline by more than \\S+ pt \\((\\S+ / \\S+), row (\\d+)\\): "
      "(.+? in the baseline, .+? now)(?: \\(the row was [^\"]*\\))?\"");
  for (const auto& r : matches(xml, regression)) {
    facts.regressions.push_back(r[1] + " row " + r[3] + " " + r[2] + ": " + r[4]);
  }
  static const std::regex property("<property name=\"measured by ([^\"]+)\" value=\"([^\"]*)\"/>");
  for (const auto& p : matches(xml, property)) {
    facts.measuring[p[1]] = unescaped(p[2]);
  }
  for (const auto& [cell, ink] : inks) {
    facts.ink[cell] = ink_fact(ink.baseline_text, std::to_string(ink.other_font),
                               ink.dom ? std::to_string(ink.disagreeing) : "-");
  }
  if (xml.find("<error message=\"nothing was compared") != std::string::npos) {
    facts.verdict = "nothing compared";
  } else if (xml.find("<failure message=\"deviation ") != std::string::npos ||
             xml.find("<failure message=\"baseline deviation ") != std::string::npos) {
    facts.verdict = "exceeded";
  } else {
    facts.verdict = facts.regressions.empty() ? "passed" : "regressed";
  }
  return facts;
}

// The page lists each row in each form once, at its worst reader's deviation, which it names;
// the worst rows of the other outputs are those rows, each at its worst.
Facts from_html(const std::string& page) {
  Facts facts;
  static const std::regex row(
      "<td class=\"num dev\">([^<]+)<div class=\"where\">([^,<]+)(?:, [^<]*)?</div></td>"
      "<td class=\"num\">[^<]*</td><td class=\"source\">(\\S+ operation \\d+)"
      "(?: and \\d+ more)? row (\\d+), (\\S+)</td>");
  for (const auto& m : matches(page, row)) {
    facts.worst.push_back(m[3] + " row " + m[4] + " " + m[5] + " / " + m[2] + " " + m[1]);
  }
  static const std::regex cell(
      "<tr><td>(\\S+ / \\S+)</td><td class=\"num\">\\d+</td>(?:(?:<td class=\"num\">[^<]*</td>){3}"
      "<td class=\"num\">([^<]*)</td><td>(\\S+ operation \\d+)(?: and \\d+ more)? row (\\d+), "
      "\\S+</td>"
      "|<td colspan=\"4\">(nothing) compared</td>)");
  for (const auto& m : matches(page, cell)) {
    facts.maxima[m[1]] = !m[2].empty() ? m[2] + " in " + m[3] + " row " + m[4] : m[5];
  }
  static const std::regex finding("<li>(\\S+ / \\S+): ([^<]*)</li>");
  std::smatch list;
  if (std::regex_search(page, list, std::regex("<ul id=\"ink-findings\">(.*?)</ul>"))) {
    for (const auto& f : matches(list[1], finding)) {
      ink_from_finding(facts, f[1], f[2]);
    }
  }
  std::smatch m;
  if (std::regex_search(page, m, std::regex("<p id=\"statuses\">Rows by status: ([^<]*)</p>"))) {
    facts.statuses = statuses_of(m[1]);
  }
  if (std::regex_search(page, m, std::regex("<div>measured by: <code>([^<]*)</code></div>"))) {
    facts.measuring = measuring_of(unescaped(m[1]));
  }
  if (std::regex_search(page, m, std::regex("<p id=\"recommendation\">([^<]*)</p>"))) {
    facts.recommendation = unescaped(m[1]);
  }
  if (std::regex_search(page, m, std::regex("<p id=\"verdict\">([A-Za-z ]+)"))) {
    const std::string verdict = m[1];
    facts.verdict = verdict.rfind("Nothing was compared", 0) == 0 ? "nothing compared"
                    : verdict.rfind("Exceeded", 0) == 0           ? "exceeded"
                    : verdict.rfind("Regressed", 0) == 0          ? "regressed"
                                                                  : "passed";
  }
  const std::size_t table = page.find("<table id=\"regressions\">");
  if (table != std::string::npos) {
    static const std::regex regression(
        "<tr><td>(\\S+ operation \\d+)(?: and \\d+ more)? row (\\d+), (\\S+ / \\S+)</td>"
        "<td class=\"text\">[^<]*</td><td class=\"num\">([^<]*)</td><td class=\"num\">([^<]*)"
        "</td></tr>");
    const std::string rows = page.substr(table, page.find("</table>", table) - table);
    for (const auto& r : matches(rows, regression)) {
      facts.regressions.push_back(r[1] + " row " + r[2] + " " + r[3] + ": " + r[4] +
                                  " in the baseline, " + r[5] + " now");
    }
  }
  return facts;
}

// The JSON's worst rows, each (row, form) once at its worst reader, as the page lists them.
std::vector<std::string> worst_per_row_and_form(const std::vector<std::string>& worst) {
  std::vector<std::string> rows;
  std::vector<std::string> seen;
  for (const std::string& row : worst) {
    // "ORIGIN row R FORM / READER DEVIATION": the key is all up to the reader.
    const std::size_t slash = row.find(" / ");
    const std::string key = row.substr(0, slash);
    if (std::find(seen.begin(), seen.end(), key) == seen.end()) {
      seen.push_back(key);
      rows.push_back(row);
    }
  }
  return rows;
}

struct RunCase {
  const char* what;
  std::vector<std::string> arguments;
  bool needs_browsers;
  int status;
  std::string verdict;
};

TEST_F(Audit, EveryOutputOfARunTellsTheSameTruth) {
  const std::string mixed = draw_list("mixed.json", mixed_draw_list());
  const std::string repeats =
      draw_list("repeats.json",
                "[" + text_op("21 \u00B0C", "10") + ",\n" + text_op("Gain stage", "12") + ",\n" +
                    text_op("21 \u00B0C", "10") + ",\n" + text_op("21 \u00B0C", "10") + "]");
  const std::string unmatched = draw_list(
      "unmatched.json", "[" + text_op("Soft\u00ADhyphen and \u202Emirror", "10") + ",\n" +
                            text_op("Acceleration limits per test report TR-118", "10") + "]");
  // A baseline accepted for two labels, then one of them edited so that it drifts further.
  const std::string gated = draw_list("gated.json", "[" + text_op("Potting compound", "10") +
                                                        ",\n" + text_op("Gain stage", "12") + "]");
  const std::string baseline = (dir_ / "baseline.json").string();
  ASSERT_EQ(run({"--write-baseline", baseline, gated}).status, 0);
  ASSERT_EQ(draw_list("gated.json", "[" + text_op("Potting compound, Shore A", "10") + ",\n" +
                                        text_op("Gain stage", "12") + "]"),
            gated);
  const std::vector<RunCase> runs{
      {"three readers, every export form",
       {"--reader", "builtin,chromium,firefox", "--compare-exports", "--threshold", "0.12", mixed},
       true,
       1,
       "exceeded"},
      {"rows whose clusters are all left out", {"--threshold", "0.5", mixed}, false, 0, "passed"},
      {"a failed reader",
       {"--reader", "builtin,chromium", "--chromium-executable", "/bin/false", mixed},
       false,
       3,
       "passed"},
      {"every reader failed",
       {"--reader", "chromium", "--chromium-executable", "/bin/false", mixed},
       false,
       4,
       "nothing compared"},
      // Firefox addresses neither the soft hyphen nor the override, whose reversed run is a
      // finding of its own, not a figure that nothing was compared for.
      {"a reader that addresses fewer characters and reorders a row",
       {"--reader", "builtin,firefox", "--threshold", "5", unmatched},
       true,
       1,
       "exceeded"},
      {"repeated labels", {"--threshold", "0", repeats}, false, 1, "exceeded"},
      {"a row worse than the baseline", {"--baseline", baseline, gated}, false, 1, "regressed"},
      {"a row worse than the baseline, and a threshold exceeded",
       {"--baseline", baseline, "--threshold", "0.01", gated},
       false,
       1,
       "exceeded"},
      // Only the baselines, which the browsers draw a few thousandths of a point off, exceed.
      {"browsers measured by their DOM and their ink",
       {"--reader", "builtin,chromium,firefox", "--measure", "both", "--threshold", "1",
        "--threshold-y", "0", mixed},
       true,
       1,
       "exceeded"},
      {"a filter that keeps nothing",
       {"--filter", "zzzz", "--threshold", "0.01", mixed},
       false,
       4,
       "nothing compared"},
  };
  constexpr std::size_t TOP = 6;
  for (const RunCase& run_case : runs) {
    SCOPED_TRACE(run_case.what);
    if (run_case.needs_browsers && browsers_required::browsers_missing()) {
      if (browsers_required::under_ci()) {
        ADD_FAILURE() << "the browsers are required under CI";
      }
      continue;
    }
    const std::string json = (dir_ / "run.json").string();
    const std::string junit = (dir_ / "run.xml").string();
    const std::string page = (dir_ / "run.html").string();
    std::vector<std::string> arguments = run_case.arguments;
    arguments.insert(arguments.begin(), {"-q", "--top", std::to_string(TOP), "--json", json,
                                         "--junit", junit, "--report", page});
    const Outcome got = run(arguments);
    EXPECT_EQ(got.status, run_case.status) << got.err;
    const nlohmann::json doc = nlohmann::json::parse(slurp(json));

    const Facts json_facts = from_json(doc, TOP);
    EXPECT_EQ(json_facts.verdict, run_case.verdict);
    // Each run measures something unless it says it compared nothing.
    EXPECT_EQ(json_facts.worst.empty(), run_case.verdict == "nothing compared");
    EXPECT_FALSE(json_facts.maxima.empty());
    const Facts text_facts = from_text(got.out);
    const Facts junit_facts = from_junit(slurp(junit), TOP);
    const Facts html_facts = from_html(slurp(page));

    EXPECT_EQ(text_facts.worst, json_facts.worst) << got.out;
    EXPECT_EQ(junit_facts.worst, json_facts.worst);
    const std::vector<std::string> per_row = worst_per_row_and_form(json_facts.worst);
    ASSERT_GE(html_facts.worst.size(), per_row.size());
    EXPECT_EQ(std::vector<std::string>(
                  html_facts.worst.begin(),
                  html_facts.worst.begin() + static_cast<std::ptrdiff_t>(per_row.size())),
              per_row);

    EXPECT_EQ(text_facts.maxima, json_facts.maxima) << got.out;
    EXPECT_EQ(html_facts.maxima, json_facts.maxima);
    // JUnit names only the labels' rows: a cell of a run with no label has no line there.
    if (!doc.at("labels").empty()) {
      EXPECT_EQ(junit_facts.maxima, json_facts.maxima);
    }

    EXPECT_EQ(text_facts.statuses, json_facts.statuses) << got.out;
    EXPECT_EQ(html_facts.statuses, json_facts.statuses);
    std::map<std::string, std::size_t> json_nonzero;
    for (const auto& [status, count] : json_facts.statuses) {
      if (count > 0) {
        json_nonzero[status] = count;
      }
    }
    EXPECT_EQ(junit_facts.statuses, json_nonzero);

    // Each run against the baseline has its edited row worse.
    const bool against_baseline = std::find(run_case.arguments.begin(), run_case.arguments.end(),
                                            "--baseline") != run_case.arguments.end();
    EXPECT_EQ(json_facts.regressions.empty(), !against_baseline);
    EXPECT_EQ(text_facts.regressions, json_facts.regressions) << got.out;
    EXPECT_EQ(html_facts.regressions, json_facts.regressions);
    std::vector<std::string> junit_regressions = junit_facts.regressions;
    std::vector<std::string> json_regressions = json_facts.regressions;
    std::sort(junit_regressions.begin(), junit_regressions.end());
    std::sort(json_regressions.begin(), json_regressions.end());
    if (run_case.verdict != "exceeded") {  // a label above the threshold fails for that instead
      EXPECT_EQ(junit_regressions, json_regressions);
    }
    EXPECT_EQ(text_facts.ink, json_facts.ink) << got.out;
    EXPECT_EQ(html_facts.ink, json_facts.ink);
    EXPECT_EQ(junit_facts.ink, json_facts.ink);
    // The ink is measured when asked, and for the outlines of every export form in a browser.
    const auto given = [&arguments](const char* option) {
      return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
    };
    EXPECT_EQ(json_facts.ink.empty(),
              !given("--measure") && !(given("--compare-exports") && run_case.needs_browsers));

    EXPECT_EQ(json_facts.measuring.size(), doc.at("readers").size());
    EXPECT_EQ(text_facts.measuring, json_facts.measuring) << got.out;
    EXPECT_EQ(html_facts.measuring, json_facts.measuring);
    EXPECT_EQ(junit_facts.measuring, json_facts.measuring);
    EXPECT_EQ(json_facts.recommendation.empty(), !given("--compare-exports"));
    EXPECT_EQ(text_facts.recommendation, json_facts.recommendation) << got.out;
    EXPECT_EQ(html_facts.recommendation, json_facts.recommendation);

    EXPECT_EQ(text_facts.verdict, json_facts.verdict) << got.out;
    EXPECT_EQ(junit_facts.verdict, json_facts.verdict);
    EXPECT_EQ(html_facts.verdict, json_facts.verdict);
  }
}

TEST_F(Audit, RepeatsAreVisibleInEveryOutput) {
  const std::string file = draw_list("repeats.json", "[" + text_op("21 \u00B0C", "10") + ",\n" +
                                                         text_op("Gain stage", "12") + ",\n" +
                                                         text_op("21 \u00B0C", "10") + "]");
  const std::string json = (dir_ / "run.json").string();
  const std::string junit = (dir_ / "run.xml").string();
  const std::string page = (dir_ / "run.html").string();
  const Outcome got = run({"--json", json, "--junit", junit, "--report", page, file});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_NE(got.out.find("audited: 2 labels from 3 text operations (1 repeats merged), 2 rows\n"),
            std::string::npos)
      << got.out;
  const nlohmann::json doc = nlohmann::json::parse(slurp(json));
  const auto& origins = doc.at("labels").at(0).at("origins");
  ASSERT_EQ(origins.size(), 2u);
  EXPECT_EQ(origins.at(1).at("operation"), 2);
  EXPECT_EQ(doc.at("summary").at("repeats"), 1);
  EXPECT_NE(slurp(junit).find("origins: " + file + " operation 0; " + file + " operation 2\n"),
            std::string::npos);
  const std::string html = slurp(page);
  EXPECT_NE(html.find("2 labels from 3 text operations (1 repeats merged)"), std::string::npos);
  EXPECT_NE(html.find("the same label at " + file + " operation 2"), std::string::npos);
}

// The validator that holds every JSON report to the schema finds a report that breaks it.
TEST_F(Audit, TheSchemaRefusesAReportThatBreaksIt) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const std::string json = (dir_ / "run.json").string();
  ASSERT_EQ(run({"--json", json, file}).status, 0);
  nlohmann::json doc = nlohmann::json::parse(slurp(json));
  struct Case {
    const char* what;
    void (*change)(nlohmann::json&);
  };
  const std::vector<Case> cases{
      {"an unmeasured row with a deviation of 0",
       [](nlohmann::json& d) { d["labels"][4]["rows"][0]["deviation"] = 0; }},
      {"a measured row with a reason",
       [](nlohmann::json& d) { d["labels"][0]["rows"][0]["reason"] = "why"; }},
      {"an unknown status", [](nlohmann::json& d) { d["labels"][0]["rows"][0]["status"] = "ok"; }},
      {"another schema version", [](nlohmann::json& d) { d["schema_version"] = 1; }},
      {"a field of its own", [](nlohmann::json& d) { d["summary"]["extra"] = true; }},
  };
  for (const Case& c : cases) {
    nlohmann::json changed = doc;
    c.change(changed);
    const std::filesystem::path path = dir_ / "changed.json";
    std::ofstream(path) << changed.dump();
    EXPECT_NE(schema_problems(path), "") << c.what;
  }
  EXPECT_EQ(schema_problems(json), "");
}

}  // namespace
