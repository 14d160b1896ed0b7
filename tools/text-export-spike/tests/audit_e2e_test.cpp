// Runs the built text-export-audit, as a user would, on draw lists of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <korvane_paint/record.hpp>

#include <text_export_spike/chromium_reader.hpp>
#include <text_export_spike/firefox_reader.hpp>

#include "audit_process.hpp"
#include "audit_program.hpp"
#include "browsers_required.hpp"

namespace {

namespace fs = std::filesystem;
using namespace audit_program;

TEST_F(Audit, HelpAndVersion) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* option : {"--samples",
                             "--filter",
                             "--scale",
                             "--pixels-per-point",
                             "--hinting",
                             "--export",
                             "--compare-exports",
                             "--reader",
                             "--reader-program",
                             "--reader-command",
                             "--top",
                             "--json",
                             "--junit",
                             "--threshold",
                             "--jobs",
                             "--max-input-size",
                             "--quiet",
                             "--version",
                             "Exit status",
                             "--filter-case",
                             "comma separated: builtin, chromium, firefox, webkit",
                             "text-length,spacing-and-glyphs,x-list,none"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  for (const char* flag : {"--version", "-V"}) {
    const Outcome version = run({flag});
    EXPECT_EQ(version.status, 0) << flag;
    EXPECT_EQ(version.out, "text-export-audit " TEXT_EXPORT_AUDIT_VERSION "\n") << flag;
  }
}

// The options a text's lines name: every word that starts with a dash and a letter.
std::set<std::string> options_named(const std::string& text) {
  static const std::regex option(R"((^|[\s,\[])(--?[a-z][a-z-]*))");
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    found.insert((*it)[2].str());
  }
  return found;
}

// The manual beside the program lists exactly the options the program's help lists.
TEST_F(Audit, TheManualListsEveryOptionTheProgramKnows) {
  const Outcome help = run({"--help"});
  ASSERT_EQ(help.status, 0);
  const std::string listed = help.out.substr(help.out.find("Options:"));
  std::string manual = slurp(TEXT_EXPORT_AUDIT_MANUAL);
  const auto start = manual.find(".SH OPTIONS");
  ASSERT_NE(start, std::string::npos);
  manual = manual.substr(start, manual.find(".SH", start + 1) - start);
  // The manual's dashes are written as roff asks, "\-".
  std::string plain;
  for (std::size_t i = 0; i < manual.size(); ++i) {
    if (manual.compare(i, 2, "\\-") == 0) {
      continue;
    }
    plain += manual[i];
  }
  const std::string options_of_the_manual =
      std::regex_replace(plain, std::regex(R"(\\f[BIR])"), "");
  EXPECT_EQ(options_named(options_of_the_manual), options_named(listed));
}

TEST_F(Audit, BadUsageIsStatusTwoWithAMessage) {
  const std::string file = draw_list("a.json", "[]");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"--no-such-option", file}, "--no-such-option"},
      {{"--export", "outline", file}, "outline"},
      {{"--hinting", "maybe", file}, "maybe"},
      {{"--reader", "builtin,elsewhere", file},
       "unknown reader \"elsewhere\"; known readers: builtin"},
      {{"--reader", "builtin,builtin", file}, "named twice"},
      // Spaces around a name are no part of it.
      {{"--reader", "builtin, elsewhere", file},
       "unknown reader \"elsewhere\"; known readers: builtin"},
      {{"--reader", " builtin ,\tbuiltin", file}, "\"builtin\" is named twice"},
      {{"--reader-program", "elsewhere=/bin/true", file},
       "--reader-program: unknown reader \"elsewhere\"; known readers: builtin, chromium, "
       "firefox"},
      {{"--reader-program", "builtin=/bin/true", file}, "the builtin reader runs no program"},
      {{"--reader-program", "chromium", file}, "\"chromium\" is not NAME=PATH"},
      {{"--reader-program", "chromium=", file}, "\"chromium=\" is not NAME=PATH"},
      {{"--reader-program", "chromium=/a", "--chromium-executable", "/b", file},
       "the program of chromium is given twice"},
      {{"--reader-program", "firefox=/a", "--reader-program", " firefox =/b", file},
       "the program of firefox is given twice"},
      {{"--reader-command", "mine", file}, "\"mine\" is not NAME=COMMAND"},
      {{"--reader-command", "chromium=r {in} {out}", file},
       "\"chromium\" is the name of a known reader"},
      {{"--reader-command", "my/own=r {in} {out}", file}, "\"my/own\" is not a reader name"},
      {{"--reader-command", "mine=r {in}", file}, "mine: the command names no {out}"},
      {{"--reader-command", "mine=r '{in} {out}", file},
       "mine: the command has an unclosed single quote"},
      {{"--reader-command", "mine=r {in} {out}", "--reader-command", "mine=s {in} {out}", file},
       "\"mine\" is named twice"},
      {{"--reader-command", "mine=r {in} {out}", "--reader", "builtin,mine,mine", file},
       "\"mine\" is named twice"},
      {{"--jobs", "0", file}, "--jobs"},
      {{"--scale", "-1", file}, "--scale"},
      {{"--scale", "inf", file}, "--scale"},
      {{"--pixels-per-point", "5000", file}, "--pixels-per-point"},
      {{"--threshold", "-0.5", file}, "--threshold"},
      {{"--threshold", "nan", file}, "--threshold"},
      {{"--threshold", "firefox=1", file}, "\"firefox\" is not a reader of this run"},
      {{"--threshold", "1", "--threshold", "2", file}, "given twice"},
      {{"--top", "many", file}, "--top"},
      {{"--max-input-size", "0", file}, "--max-input-size"},
      {{"--json", "-", "--junit", "-", file}, "standard output"},
  };
  for (const Case& c : cases) {
    const Outcome got = run(c.arguments);
    EXPECT_EQ(got.status, 2) << c.arguments.front();
    EXPECT_EQ(got.out, "") << c.arguments.front();
    EXPECT_NE(got.err.find(c.message), std::string::npos) << c.arguments.front() << ": " << got.err;
  }
}

TEST_F(Audit, UnreadableInputsAreStatusThreeNamingTheFile) {
  const std::string missing = (dir_ / "missing.json").string();
  // Well-formed JSON whose "Text" holds an array where an object is expected, so it is refused as
  // a draw list and not as JSON.
  const std::string refused_text = R"([{"Text": []}])";
  const std::string refused = draw_list("refused.json", refused_text);
  const std::string big = draw_list("big.json", mixed_draw_list());
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The expected text for the refused list is taken from `read_draw_list` itself, so the program
  // must pass the library's message on unchanged. `std::get` throws if the library ever accepts
  // this list. The first operation of the mixed list alone is longer than 100 bytes, so the limit
  // is exceeded for certain.
  const std::vector<Case> cases{
      {{missing}, missing + ": No such file or directory (os error 2)"},
      {{refused},
       refused + ": " +
           std::get<korvane_paint::DrawListError>(korvane_paint::read_draw_list(refused_text))
               .message},
      {{"--max-input-size", "100", big}, big + ": larger than the limit of 100 bytes"},
  };
  const std::string report = (dir_ / "kept.json").string();
  std::ofstream(report) << "earlier report";
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // The report is requested in every case, so the check below shows that a bad input is noticed
    // before the existing file is touched.
    arguments.insert(arguments.begin(), {"--json", report});
    const Outcome got = run(arguments);
    EXPECT_EQ(got.status, 3) << c.message;
    EXPECT_EQ(got.out, "") << c.message;
    // Equality, not a search: one line with the program's name, the file and the reason, and
    // nothing else.
    EXPECT_EQ(got.err, "text-export-audit: " + c.message + "\n");
    // A failed run leaves an earlier report as it was.
    EXPECT_EQ(slurp(report), "earlier report");
  }
  // The malformed draw list's message carries its line and column.
  EXPECT_NE(run({refused}).err.find(" at line 1 column "), std::string::npos);
}

TEST_F(Audit, SummarySkipsUndrawableSizesAndListsMissingCharacters) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const Outcome got = run({file});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.err, "");  // standard error is not a terminal: no progress bar
  const auto has = [&got](const std::string& text) {
    return got.out.find(text) != std::string::npos;
  };
  EXPECT_TRUE(has("audited: 7 labels from 7 text operations (0 repeats merged), 5 rows\n"))
      << got.out;
  EXPECT_TRUE(
      has("rows by status, over every export form and reader: measured 3, nothing to "
          "compare 2, not matched 0, reader failed 0, skipped 0\nnot measured: 4\n"))
      << got.out;
  EXPECT_TRUE(has(file + " operation 2 \"Huge title\": skipped: font size 3000 pt is above the "
                         "text engine's largest size (8192 px at 8 px/pt)"))
      << got.out;
  EXPECT_TRUE(has(file + " operation 3 \"Lost\": skipped: font size 1e39 is beyond the range of "
                         "a 32-bit float, which reads it as inf"))
      << got.out;
  // With textLength every position of the row moves with the missing character's advance.
  EXPECT_TRUE(has(file + " operation 4 row 0 \"\u2300 12 bore\", text-length / builtin: nothing "
                         "to compare: every cluster was left out: the font lacks U+2300\n"))
      << got.out;
  EXPECT_TRUE(has("U+2300 \"\u2300\" in 1 row\n")) << got.out;
  EXPECT_TRUE(has("U+26A0 \"\u26A0\" in 1 row\n")) << got.out;
  EXPECT_TRUE(has("deviation (pt, over every export form and reader): median ")) << got.out;
  EXPECT_TRUE(has("histogram")) << got.out;
  EXPECT_TRUE(has("worst rows, over every export form and reader:\n  1. ")) << got.out;
  EXPECT_TRUE(
      has("no threshold; the smallest threshold that passes every export form and reader "
          "is "))
      << got.out;
}

TEST_F(Audit, FilterSamplesAndTop) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  // In any case unless the case is asked for, as the report's filter matches.
  for (const std::vector<std::string>& filter : {std::vector<std::string>{"--filter", "acceler"},
                                                 {"--filter", "ACCELER"},
                                                 {"--filter", "acceler", "--filter-case"}}) {
    std::vector<std::string> arguments = filter;
    arguments.push_back(file);
    const Outcome filtered = run(arguments);
    EXPECT_EQ(filtered.status, 0) << filtered.err;
    EXPECT_NE(filtered.out.find("audited: 2 labels from 2 text operations (0 repeats merged), 2 "
                                "rows\n"),
              std::string::npos)
        << filter[1] << ": " << filtered.out;
  }
  const Outcome exact = run({"--filter", "ACCELER", "--filter-case", file});
  EXPECT_EQ(exact.status, 4) << exact.out;

  const Outcome samples = run({"--samples", "--top", "3", file});
  EXPECT_EQ(samples.status, 0) << samples.err;
  EXPECT_NE(samples.out.find("audited: 242 labels from 7 text operations and 237 sample labels "
                             "(2 repeats merged), "),
            std::string::npos)
      << samples.out;
  EXPECT_NE(samples.out.find("  3. "), std::string::npos) << samples.out;
  EXPECT_EQ(samples.out.find("  4. "), std::string::npos) << samples.out;
  EXPECT_NE(samples.out.find("sample row "), std::string::npos) << samples.out;
}

TEST_F(Audit, ThresholdGatesTheExitStatus) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const Outcome strict = run({"--threshold", "0", file});
  EXPECT_EQ(strict.status, 1) << strict.err;
  EXPECT_NE(strict.out.find("threshold 0 pt: exceeded by text-length / builtin ("),
            std::string::npos)
      << strict.out;
  const Outcome lenient = run({"--threshold", "5", file});
  EXPECT_EQ(lenient.status, 0) << lenient.err;
  EXPECT_NE(lenient.out.find("threshold 5 pt: passed"), std::string::npos) << lenient.out;
  // A reader's own bound replaces the common one.
  const Outcome own = run({"--threshold", "0", "--threshold", "builtin=5", file});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_NE(own.out.find("threshold 0 pt, builtin 5 pt: passed"), std::string::npos) << own.out;
  // A gate that audits nothing does not pass.
  const Outcome nothing = run({"--filter", "zzzz", "--threshold", "0.01", file});
  EXPECT_EQ(nothing.status, 4) << nothing.err;
  EXPECT_NE(nothing.out.find("\nnothing was compared: "), std::string::npos) << nothing.out;
  EXPECT_EQ(nothing.err, "text-export-audit: nothing was compared\n");
}

TEST_F(Audit, TheSameBytesForOneAndTwoJobs) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const std::string json1 = (dir_ / "one.json").string();
  const std::string json2 = (dir_ / "two.json").string();
  const Outcome one = run({"--samples", "--jobs", "1", "--json", json1, file});
  const Outcome two = run({"--samples", "--jobs", "2", "--json", json2, file});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, two.out);
  // The same but for the run's own facts: its command line and date.
  nlohmann::json doc1 = nlohmann::json::parse(slurp(json1));
  nlohmann::json doc2 = nlohmann::json::parse(slurp(json2));
  EXPECT_NE(doc1.at("run").at("command_line"), doc2.at("run").at("command_line"));
  doc1.erase("run");
  doc2.erase("run");
  EXPECT_EQ(doc1, doc2);
  EXPECT_FALSE(doc1.at("labels").empty());
}

TEST_F(Audit, JsonFollowsItsSchema) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const Outcome got = run({"--json", "-", "--threshold", "0.5", file});
  EXPECT_EQ(got.status, 0) << got.err;
  const nlohmann::json doc = nlohmann::json::parse(got.out);
  EXPECT_EQ(doc.at("schema_version"), 2);
  EXPECT_EQ(doc.at("tool").at("name"), "text-export-audit");
  EXPECT_EQ(doc.at("settings").at("exports"), nlohmann::json::array({"text-length"}));
  EXPECT_EQ(doc.at("readers").at(0).at("name"), "builtin");
  const auto& labels = doc.at("labels");
  ASSERT_EQ(labels.size(), 7u);
  ASSERT_EQ(labels.at(0).at("origins").size(), 1u);
  EXPECT_EQ(labels.at(0).at("origins").at(0).at("kind"), "draw_list");
  EXPECT_EQ(labels.at(0).at("origins").at(0).at("file"), file);
  EXPECT_EQ(labels.at(0).at("origins").at(0).at("operation"), 0);
  EXPECT_EQ(labels.at(0).at("text"), "Connector J2 (4-pin)");
  EXPECT_EQ(labels.at(0).at("size"), 10);
  EXPECT_TRUE(labels.at(0).at("skipped").is_null());
  EXPECT_TRUE(labels.at(3).at("size").is_null());  // 1e39 reads as infinity
  EXPECT_EQ(labels.at(3).at("skipped"),
            "font size 1e39 is beyond the range of a 32-bit float, which reads it as inf");
  EXPECT_TRUE(labels.at(3).at("rows").empty());
  const auto& row = labels.at(0).at("rows").at(0);
  EXPECT_EQ(row.at("row"), 0);
  EXPECT_EQ(row.at("export"), "text-length");
  EXPECT_EQ(row.at("reader"), "builtin");
  EXPECT_EQ(row.at("status"), "measured");
  EXPECT_TRUE(row.at("reason").is_null());
  EXPECT_EQ(row.at("text"), "Connector J2 (4-pin)");
  EXPECT_EQ(row.at("element").get<std::string>().substr(0, 9), "<text x=\"");
  const auto& clusters = row.at("clusters");
  ASSERT_EQ(clusters.size(), 20u);
  float largest = 0.0F;
  for (const auto& cluster : clusters) {
    for (const char* key : {"index", "text", "screen_x", "reader_x", "deviation"}) {
      EXPECT_TRUE(cluster.contains(key)) << key;
    }
    EXPECT_FALSE(cluster.at("missing_glyph").get<bool>());
    largest = std::max(largest, cluster.at("deviation").get<float>());
  }
  EXPECT_EQ(row.at("deviation").get<float>(), largest);
  const auto& bore = labels.at(4).at("rows").at(0);
  EXPECT_EQ(bore.at("missing_characters"), nlohmann::json::array({"U+2300"}));
  EXPECT_TRUE(bore.at("clusters").at(0).at("missing_glyph").get<bool>());
  // Nothing measured has no deviation, never one of 0.
  EXPECT_EQ(bore.at("status"), "nothing to compare");
  EXPECT_TRUE(bore.at("deviation").is_null());
  EXPECT_TRUE(labels.at(4).at("deviation").is_null());

  const auto& summary = doc.at("summary");
  EXPECT_EQ(summary.at("labels"), 7);
  EXPECT_EQ(summary.at("rows"), 5);
  EXPECT_EQ(summary.at("skipped_labels"), 2);
  EXPECT_EQ(summary.at("statuses").at("measured"), 3);
  EXPECT_EQ(summary.at("statuses").at("nothing to compare"), 2);
  for (const char* key : {"count", "median", "p95", "p99", "max"}) {
    EXPECT_TRUE(summary.at("deviation").contains(key)) << key;
  }
  EXPECT_EQ(summary.at("histogram").size(), 8u);
  EXPECT_EQ(summary.at("missing_characters").at(0).at("code_point"), "U+2300");
  EXPECT_EQ(doc.at("threshold").at("all"), 0.5);
  EXPECT_EQ(summary.at("cells").size(), 1u);
  EXPECT_EQ(summary.at("cells").at(0).at("bound"), 0.5);
  EXPECT_TRUE(summary.at("cells").at(0).at("passed").get<bool>());
  EXPECT_EQ(summary.at("outcome"), "passed");
  EXPECT_TRUE(summary.at("passed").get<bool>());
  EXPECT_EQ(summary.at("smallest_passing_threshold"), summary.at("deviation").at("max"));
  const auto& worst = summary.at("worst").at(0);
  EXPECT_EQ(worst.at("export"), "text-length");
  EXPECT_EQ(worst.at("reader"), "builtin");
  EXPECT_EQ(worst.at("deviation"), summary.at("deviation").at("max"));
  const auto& worst_rows = labels.at(worst.at("label").get<std::size_t>()).at("rows");
  const bool found = std::any_of(worst_rows.begin(), worst_rows.end(), [&worst](const auto& r) {
    return r.at("row") == worst.at("row") && r.at("deviation") == worst.at("deviation");
  });
  EXPECT_TRUE(found);
}

TEST_F(Audit, JunitHasOneCasePerLabel) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const std::string junit = (dir_ / "junit.xml").string();
  const Outcome got = run({"--junit", junit, "--threshold", "0", file});
  EXPECT_EQ(got.status, 1) << got.err;
  const std::string xml = slurp(junit);
  EXPECT_EQ(xml.substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  std::size_t cases = 0;
  for (std::size_t at = xml.find("<testcase "); at != std::string::npos;
       at = xml.find("<testcase ", at + 1)) {
    ++cases;
  }
  EXPECT_EQ(cases, 7u);
  // "\u2300 12 bore" and "High acceleration \u26A0\uFE0F" are skipped: with textLength every
  // position of a row depends on the advance of the character the font lacks, so nothing of
  // theirs is measured.
  EXPECT_NE(xml.find("tests=\"7\" failures=\"3\" errors=\"0\" skipped=\"4\""), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<skipped message=\"no row was measured\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("name=\"" + file + " operation 0: Connector J2 (4-pin)\""), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<skipped message=\"font size 1e39 is beyond the range of a 32-bit float, "
                     "which reads it as inf\"/>"),
            std::string::npos);
}

TEST_F(Audit, CompareExportsGivesEveryForm) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const Outcome got = run({"--compare-exports", "--export", "x-list", file});
  EXPECT_EQ(got.status, 0) << got.err;
  for (const char* form :
       {"  x-list / builtin", "  text-length / builtin", "  spacing-and-glyphs / builtin",
        "  none / builtin", "  words / builtin", "  clusters / builtin", "  outlines / builtin"}) {
    EXPECT_NE(got.out.find(form), std::string::npos) << form << "\n" << got.out;
  }
  EXPECT_NE(got.out.find(": export x-list, text-length, spacing-and-glyphs, none, words, "
                         "clusters, outlines; reader builtin"),
            std::string::npos)
      << got.out;
}

// The matrix and the recommendation: the built-in reader honours every x, so that the x list
// and a tspan per cluster place every character exactly; x-list comes first in the run, so it
// leads among equals. The outlines are never ranked, nor shown as 0: nothing asked a reader
// about characters they do not have.
TEST_F(Audit, CompareExportsRecommendsTheFormThatHoldsInTextAndJson) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const std::string json = (dir_ / "report.json").string();
  const std::string page = (dir_ / "report.html").string();
  const Outcome got =
      run({"--compare-exports", "--threshold", "0.05", "--json", json, "--report", page, file});
  EXPECT_EQ(got.status, 1) << got.err;
  const std::string recommendation =
      "recommendation: x-list (worst 0.0000 pt over builtin); runner-up clusters (worst 0.0000 "
      "pt); it holds every reader within the threshold";
  EXPECT_NE(got.out.find("export forms compared"), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("\n" + recommendation + "\n"), std::string::npos) << got.out;
  const std::size_t outlines = got.out.find("\n  outlines ", got.out.find("export forms compared"));
  ASSERT_NE(outlines, std::string::npos) << got.out;
  const std::string outlines_line =
      got.out.substr(outlines + 1, got.out.find('\n', outlines + 1) - outlines - 1);
  EXPECT_NE(outlines_line.find("no pixels"), std::string::npos) << outlines_line;
  EXPECT_NE(outlines_line.find("no (outlines)"), std::string::npos) << outlines_line;
  // Among the rows not measured the outlines are told once, not once a row.
  EXPECT_NE(got.out.find("\n  outlines / builtin: 5 rows skipped: the form draws the row as "
                         "outlines, with no characters for a reader to place, and this reader "
                         "draws no pixels to measure its ink in\n"),
            std::string::npos)
      << got.out;
  EXPECT_EQ(got.out.find(", outlines / builtin: skipped"), std::string::npos) << got.out;

  const nlohmann::json comparison =
      nlohmann::json::parse(slurp(json)).at("summary").at("export_comparison");
  EXPECT_EQ(comparison.at("recommendation"), recommendation);
  EXPECT_EQ(comparison.at("ranking"), nlohmann::json({"x-list", "clusters", "none", "words",
                                                      "spacing-and-glyphs", "text-length"}));
  ASSERT_EQ(comparison.at("forms").size(), 7U);
  const nlohmann::json& outlines_form = comparison.at("forms").at(6);
  EXPECT_EQ(outlines_form.at("export"), "outlines");
  EXPECT_EQ(outlines_form.at("keeps_text"), false);
  EXPECT_TRUE(outlines_form.at("worst").is_null());
  EXPECT_EQ(outlines_form.at("readers").at(0).at("unmeasured"), "no pixels");
  EXPECT_TRUE(outlines_form.at("readers").at(0).at("max").is_null());
  EXPECT_EQ(comparison.at("forms").at(1).at("breaking"), nlohmann::json({"builtin"}));

  const std::string html = slurp(page);
  EXPECT_NE(html.find("<p id=\"recommendation\">" + recommendation + "</p>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>outlines</td><td class=\"num\">no pixels</td>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>outlines / builtin</td><td class=\"text\">5 rows</td>"),
            std::string::npos);
}

TEST_F(Audit, OutputsAreWrittenWholeOrNotAtAll) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  // The parent directory doesn't exist, so opening the output fails; the program must report that
  // and must not create the directory.
  const std::string nowhere = (dir_ / "no-such-dir" / "report.json").string();
  const Outcome got = run({"--json", nowhere, file});
  EXPECT_EQ(got.status, 3);
  EXPECT_EQ(got.err,
            "text-export-audit: cannot write " + nowhere + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir_ / "no-such-dir"));

  const std::string report = (dir_ / "report.json").string();
  EXPECT_EQ(run({"--json", report, file}).status, 0);
  // The draw list, the report and the captured streams: no temporary file is left.
  EXPECT_EQ(entries_in(dir_), 5u);
  EXPECT_TRUE(nlohmann::json::parse(slurp(report)).is_object());
}

// A path that names a device is written to the device, never replaced by a file; a device that
// takes nothing is a write error.
TEST_F(Audit, ADeviceOutputIsWrittenAsADevice) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  // As root a node of the test's own, so that a failure cannot replace the system's; another
  // user cannot replace the system's node at all.
  const auto device = [&](const std::string& system) {
    struct stat found {};
    const fs::path own = dir_ / fs::path(system).filename();
    if (::stat(system.c_str(), &found) == 0 &&
        ::mknod(own.c_str(), S_IFCHR | 0666, found.st_rdev) == 0) {
      return own.string();
    }
    return system;
  };
  const std::string null = device("/dev/null");
  const std::string full = device("/dev/full");
  const Outcome into_null = run({"--json", null, "--junit", null, "--report", null, file});
  EXPECT_EQ(into_null.status, 0) << into_null.err;
  const Outcome into_full = run({"--json", full, file});
  EXPECT_EQ(into_full.status, 3);
  EXPECT_EQ(into_full.err,
            "text-export-audit: cannot write " + full + ": No space left on device\n");
  for (const std::string& node : {null, full}) {
    struct stat after {};
    ASSERT_EQ(::stat(node.c_str(), &after), 0) << node;
    EXPECT_TRUE(S_ISCHR(after.st_mode)) << node << " was replaced by a file";
  }
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

// A wrong output path fails before anything is measured, and no output before it is written.
TEST_F(Audit, AnOutputInAMissingFolderFailsBeforeTheRun) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const std::string json = (dir_ / "written-first.json").string();
  struct Case {
    std::string option;
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"--report", (dir_ / "no-such-dir" / "r.html").string(), "No such file or directory"},
      {"--junit", (dir_ / "mixed.json" / "r.xml").string(), "Not a directory"},
      {"--report", dir_.string(), "Is a directory"},
  };
  for (const Case& c : cases) {
    const Outcome got = run({"--json", json, c.option, c.path, file});
    EXPECT_EQ(got.status, 3) << c.path;
    EXPECT_EQ(got.err, "text-export-audit: cannot write " + c.path + ": " + c.reason + "\n");
    EXPECT_EQ(got.out, "");
    EXPECT_FALSE(fs::exists(json)) << "an output was written before the failing one";
  }
}

// The program reads a FIFO that never delivers, so that the signal comes in the middle of the
// run; it says why it stopped, exits 128 + the signal, and its temporary directory goes.
TEST_F(Audit, ASignalEndsTheRunWithAMessageAndLeavesNoTemporaryFile) {
  const fs::path fifo = dir_ / "never.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing (and reading, so that opening it does not wait), never written.
  const int writer = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  const fs::path tmp = dir_ / "tmp";
  struct Case {
    int signal;
    int status;
    std::string name;
  };
  const std::vector<Case> cases{
      {SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}, {SIGHUP, 129, "SIGHUP"}};
  for (const Case& c : cases) {
    fs::create_directories(tmp);
    audit_process::AuditProcess audit(
        TEXT_EXPORT_AUDIT, {"-q", "--json", (dir_ / "r.json").string(), fifo.string()}, "/dev/null",
        dir_ / "stdout", dir_ / "stderr", {"TMPDIR=" + tmp.string()});
    // The run's own temporary directory shows that the program is past its start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (audit_process::empty_directory(tmp) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(audit_process::empty_directory(tmp)) << "the program made no temporary directory";
    audit.signal(c.signal);
    const auto end = audit.wait(std::chrono::seconds(30));
    ASSERT_TRUE(end.has_value()) << c.name << ": the program did not end";
    EXPECT_EQ(end->signal, std::nullopt) << c.name << ": killed by the signal";
    EXPECT_EQ(end->status, c.status) << c.name;
    EXPECT_EQ(slurp(dir_ / "stderr"), "text-export-audit: interrupted by " + c.name + "\n");
    EXPECT_EQ(slurp(dir_ / "stdout"), "");
    EXPECT_TRUE(audit_process::empty_directory(tmp)) << audit_process::listing(tmp);
    EXPECT_FALSE(fs::exists(dir_ / "r.json"));
  }
  ::close(writer);

  // A run that ends by itself removes its temporary directory too.
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  audit_process::AuditProcess audit(TEXT_EXPORT_AUDIT, {"-q", file}, "/dev/null", dir_ / "stdout",
                                    dir_ / "stderr", {"TMPDIR=" + tmp.string()});
  const auto end = audit.wait(std::chrono::seconds(60));
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0) << slurp(dir_ / "stderr");
  EXPECT_TRUE(audit_process::empty_directory(tmp)) << audit_process::listing(tmp);
}

// A wrapped label's JSON and JUnit are many times its input (every row and cluster): written as
// they are made, they cost the run no more memory than the run without them, however large.
TEST_F(Audit, ReportsOfALongLabelTakeNoMemoryOfTheirSize) {
  std::string text;
  while (text.size() < 100'000) {
    text += "Inspect every insert for pull-out strength after potting; record the lot number. ";
  }
  const std::string file =
      draw_list("long.json",
                "[{\"TextWrapped\":{\"rect\":{\"min\":{\"x\":10.0,\"y\":10.0},"
                "\"max\":{\"x\":130.0,\"y\":60.0}},\"anchor\":[\"Min\",\"Min\"],"
                "\"text\":\"" +
                    text +
                    "\",\"font\":{\"size\":8.0,\"family\":\"Proportional\"},"
                    "\"color\":[0,0,0,255],\"max_width\":120.0}}]");
  // Under AddressSanitizer freed memory is held back for a while; the bound is about what the
  // program keeps, so nothing is held back (the other options stay as they were given).
  const char* const sanitizer_options = std::getenv("ASAN_OPTIONS");
  const std::string no_quarantine = "ASAN_OPTIONS=" +
                                    (sanitizer_options != nullptr && *sanitizer_options != '\0'
                                         ? std::string(sanitizer_options) + ":"
                                         : std::string()) +
                                    "quarantine_size_mb=0";
  const auto peak_of = [&](const std::vector<std::string>& outputs) {
    std::vector<std::string> arguments{"-q", "--jobs", "1"};
    arguments.insert(arguments.end(), outputs.begin(), outputs.end());
    arguments.push_back(file);
    audit_process::AuditProcess audit(TEXT_EXPORT_AUDIT, arguments, "/dev/null", dir_ / "stdout",
                                      dir_ / "stderr", {no_quarantine});
    const auto end = audit.wait(std::chrono::seconds(120));
    EXPECT_TRUE(end && end->status == 0) << slurp(dir_ / "stderr");
    return end ? end->peak_kilobytes : 0L;
  };
  const long plain = peak_of({});
  const long with_reports =
      peak_of({"--json", (dir_ / "r.json").string(), "--junit", (dir_ / "r.xml").string()});
  const long reports_kilobytes =
      static_cast<long>((fs::file_size(dir_ / "r.json") + fs::file_size(dir_ / "r.xml")) / 1024);
  ASSERT_GT(plain, 0);
  // The reports held whole would add at least their own size.
  ASSERT_GT(reports_kilobytes, 8 * 1024);
  EXPECT_LT(with_reports - plain, reports_kilobytes / 4)
      << "peak " << plain << " kB without the reports, " << with_reports << " kB with "
      << reports_kilobytes << " kB of them";
}

TEST_F(Audit, ReadsStandardInputAndPipesAndReportsAClosedOutput) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const std::string one_more =
      draw_list("one.json", "[" + text_op("Read from the input", "10") + "]");
  struct Case {
    std::vector<std::string> arguments;
    std::string prefix;
    std::string audited;
  };
  const std::vector<Case> cases{
      {{"/dev/stdin"}, "cat " + quoted(file) + " | ", "audited: 7 labels"},
      {{"-"}, "cat " + quoted(file) + " | ", "audited: 7 labels"},
      {{"-"}, "< " + quoted(file) + " ", "audited: 7 labels"},
      {{file, "-"}, "< " + quoted(one_more) + " ", "audited: 8 labels"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), {"-q", "--json", (dir_ / "run.json").string()});
    const Outcome got = run(arguments, c.prefix);
    EXPECT_EQ(got.status, 0) << c.prefix << got.err;
    EXPECT_NE(got.out.find(c.audited), std::string::npos) << c.prefix << got.out;
    // The draw lists are named as they were given.
    const nlohmann::json doc = nlohmann::json::parse(slurp(dir_ / "run.json"));
    EXPECT_EQ(doc.at("settings").at("files"), nlohmann::json(c.arguments)) << c.prefix;
  }
  // Standard input cannot be read twice.
  const Outcome twice = run({"-", "-"}, "< " + quoted(file) + " ");
  EXPECT_EQ(twice.status, 3);
  EXPECT_EQ(twice.err, "text-export-audit: -: standard input is named more than once\n");

  const Outcome closed = run({file}, "", "| true");
  EXPECT_EQ(closed.status, 3);
  EXPECT_EQ(closed.err, "text-export-audit: cannot write to standard output: Broken pipe\n");
}

// The worst row of the recorded scene deviates by 0.11533356 pt.
TEST_F(Audit, FiguresToFourDecimalsEverywhereButTheJson) {
  const std::string json = (dir_ / "run.json").string();
  const std::string junit = (dir_ / "run.xml").string();
  const std::string page = (dir_ / "run.html").string();
  const Outcome got = run({"--filter", "Connector J2", "--threshold", "0.1", "--json", json,
                           "--junit", junit, "--report", page});
  ASSERT_EQ(got.status, 1) << got.err;
  const nlohmann::json doc = nlohmann::json::parse(slurp(json));
  EXPECT_EQ(doc.at("summary").at("deviation").at("max").get<float>(), 0.11533356F);
  EXPECT_NE(slurp(json).find("0.11533356"), std::string::npos);
  struct Shown {
    const char* output;
    std::string text;
    std::vector<std::string> figures;
  };
  const std::vector<Shown> outputs{
      {"summary",
       got.out,
       {"max 0.1153, 95th percentile 0.1000 over", "1. 0.1153 pt  text-length / builtin",
        "on screen at 82.0000, reader at 82.1153", "exceeded by text-length / builtin (0.1153 pt)",
        "threshold 0.1 pt: "}},
      {"JUnit", slurp(junit), {"deviation 0.1153 pt (text-length / builtin, row 0)"}},
      {"HTML report",
       slurp(page),
       {"<td class=\"num dev\">0.1153<div class=\"where\">", "82.0000 pt"}},
  };
  for (const Shown& shown : outputs) {
    for (const std::string& figure : shown.figures) {
      EXPECT_NE(shown.text.find(figure), std::string::npos) << shown.output << ": " << figure;
    }
  }
  // The page keeps the exact figure only as its rows' sort key.
  for (const std::string& text : {got.out, slurp(junit)}) {
    EXPECT_EQ(text.find("0.11533356"), std::string::npos) << text;
  }
  EXPECT_EQ(occurrences(slurp(page), "0.11533356"),
            occurrences(slurp(page), "data-dev=\"0.11533356\""));

  // The smallest passing threshold is rounded up: given back, it passes; the figure rounded to
  // the nearest would not.
  const std::regex smallest(
      "the smallest threshold that passes every export form and reader "
      "is (\\S+) pt");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(got.out, found, smallest)) << got.out;
  EXPECT_EQ(found[1], "0.1154");
  EXPECT_EQ(run({"-q", "--filter", "Connector J2", "--threshold", found[1]}).status, 0);
  EXPECT_EQ(run({"-q", "--filter", "Connector J2", "--threshold", "0.1153"}).status, 1);
}

TEST_F(Audit, TheRecordedSceneByDefault) {
  // Over every label of the recorded scene, the worst row is not one of debug_row's "acceler"
  // labels; with the filter, the worst is debug_row's.
  const Outcome all = run({"--json", "-"});
  EXPECT_EQ(all.status, 0) << all.err;
  const nlohmann::json doc = nlohmann::json::parse(all.out);
  const auto& worst = doc.at("summary").at("worst").at(0);
  EXPECT_EQ(doc.at("labels").at(worst.at("label").get<std::size_t>()).at("text"),
            "Connector J2 (4-pin)");
  EXPECT_EQ(doc.at("summary").at("deviation").at("max").get<float>(), 0.11533356F);
  // The scene's path as the program names it in every row: normalized, no ".." of its own.
  const std::string scene = doc.at("settings").at("files").at(0);
  EXPECT_TRUE(scene.ends_with("/tools/tessellation-bench/drawlist_world.json")) << scene;
  EXPECT_EQ(fs::path(scene).lexically_normal().string(), scene);

  const Outcome filtered = run({"--filter", "acceler", "--json", "-"});
  const nlohmann::json acceler = nlohmann::json::parse(filtered.out);
  EXPECT_EQ(acceler.at("summary").at("deviation").at("max").get<float>(), 0.103515625F);
}

TEST_F(Audit, HtmlReportShowsWhatTheJsonGives) {
  const std::string hostile = "</script><img src=x onerror=alert(1)>";
  const std::string file = draw_list("tiny.json", std::string("[") + text_op(hostile, "10") +
                                                      ",\n" + text_op("Gain stage", "12") + ",\n" +
                                                      text_op("Huge title", "3000") + "]");
  const std::string page_path = (dir_ / "report.html").string();
  const Outcome got = run({"--report", page_path, "--json", "-", "--threshold", "5", file});
  ASSERT_EQ(got.status, 0) << got.err;
  const nlohmann::json summary = nlohmann::json::parse(got.out).at("summary");
  const std::string page = slurp(page_path);
  ASSERT_FALSE(page.empty());

  // The label's text shows as text wherever it appears; nothing of it becomes markup.
  EXPECT_EQ(occurrences(page, hostile), 0u);
  EXPECT_EQ(occurrences(page, "<img"), 0u);
  EXPECT_GT(occurrences(page, "&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;"), 0u);
  EXPECT_EQ(occurrences(page, "</script>"), occurrences(page, "<script"));

  // The summary's counts, one table row per measured row, and the worst first.
  const std::size_t rows = summary.at("rows").get<std::size_t>();
  EXPECT_EQ(rows, 2u);
  EXPECT_NE(page.find("3 labels from 3 text operations (0 repeats merged), " +
                      std::to_string(rows) + " rows, "),
            std::string::npos);
  EXPECT_EQ(occurrences(page, " data-rank=\""), rows);
  const std::string first = " data-rank=\"1\" data-dev=\"";
  const std::size_t at = page.find(first);
  ASSERT_NE(at, std::string::npos);
  const std::string worst =
      page.substr(at + first.size(), page.find('"', at + first.size()) - (at + first.size()));
  EXPECT_FLOAT_EQ(std::stof(worst), summary.at("deviation").at("max").get<float>());

  // The header names what was audited and the run that made it.
  EXPECT_NE(page.find(file), std::string::npos);
  EXPECT_NE(page.find("--report " + page_path), std::string::npos);
  EXPECT_NE(page.find("Huge title"), std::string::npos);  // among the skipped rows
}

TEST_F(Audit, AReportThatCannotBeWrittenIsStatusThreeAndLeavesNothing) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const std::string nowhere = (dir_ / "no-such-dir" / "report.html").string();
  const Outcome got = run({"--report", nowhere, file});
  EXPECT_EQ(got.status, 3);
  EXPECT_EQ(got.err,
            "text-export-audit: cannot write " + nowhere + ": No such file or directory\n");
  // The summary is held back as well, so a failed run doesn't look like a finished one.
  EXPECT_TRUE(got.out.empty());
  EXPECT_FALSE(fs::exists(dir_ / "no-such-dir"));

  // A report over an existing file replaces it whole and leaves no temporary file beside it.
  const std::string page_path = (dir_ / "report.html").string();
  std::ofstream(page_path) << "old";
  EXPECT_EQ(run({"--report", page_path, file}).status, 0);
  // `rfind` with position 0 can match only at the start, so this asks whether the page begins with
  // the doctype; the old content is gone.
  EXPECT_EQ(slurp(page_path).rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(entries_in(dir_), 5u);  // the draw list, the report and the captured streams

  // Two outputs can't share standard output, which is bad usage and not a failed write.
  EXPECT_EQ(run({"--report", "-", "--json", "-", file}).status, 2);
}

// A browser that cannot be found ends its own reader only: the program names the Debian package
// to install and exits with status 3, and every output still holds the built-in reader's results
// and names the program that was given, by either option.
TEST_F(Audit, AMissingBrowserIsStatusThreeAndTheBuiltInResultsAreStillWritten) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const std::string nowhere = (dir_ / "no-such-browser").string();
  struct Case {
    std::string reader;
    std::vector<std::string> option;
    std::string package;
  };
  const std::vector<Case> cases{
      {"chromium", {"--chromium-executable", nowhere}, "install the Debian package \"chromium\""},
      {"firefox", {"--firefox-executable", nowhere}, "install the Debian package \"firefox-esr\""},
      {"chromium",
       {"--reader-program", "chromium=" + nowhere},
       "install the Debian package \"chromium\""},
      {"firefox",
       {"--reader-program=firefox=" + nowhere},
       "install the Debian package \"firefox-esr\""},
  };
  for (const Case& c : cases) {
    const std::string json = (dir_ / (c.reader + ".json")).string();
    const std::string junit = (dir_ / (c.reader + ".xml")).string();
    const std::string page = (dir_ / (c.reader + ".html")).string();
    std::vector<std::string> arguments{"--reader", "builtin," + c.reader};
    arguments.insert(arguments.end(), c.option.begin(), c.option.end());
    arguments.insert(arguments.end(), {"--json", json, "--junit", junit, "--report", page, file});
    const Outcome got = run(arguments);
    EXPECT_EQ(got.status, 3) << c.reader;
    EXPECT_NE(got.err.find(c.package), std::string::npos) << got.err;
    EXPECT_NE(got.err.find(nowhere), std::string::npos) << got.err;
    EXPECT_NE(got.out.find("readers builtin " TEXT_EXPORT_AUDIT_VERSION ", " + c.reader + " (" +
                           nowhere + ")\n"),
              std::string::npos)
        << got.out;
    EXPECT_NE(got.out.find("audited: 7 labels from "), std::string::npos) << got.out;
    EXPECT_NE(got.out.find("reader failure: "), std::string::npos) << got.out;

    const nlohmann::json doc = nlohmann::json::parse(slurp(json));
    ASSERT_EQ(doc.at("readers").size(), 2u);
    EXPECT_EQ(doc.at("readers").at(1).at("name"), c.reader);
    EXPECT_EQ(doc.at("readers").at(1).at("program"), nowhere);
    EXPECT_FALSE(doc.at("readers").at(0).contains("program"));
    ASSERT_EQ(doc.at("reader_failures").size(), 1u);
    const auto& rows = doc.at("labels").at(0).at("rows");
    ASSERT_EQ(rows.size(), 2u);  // "Connector J2 (4-pin)": one row, two readers
    EXPECT_EQ(rows.at(0).at("reader"), "builtin");
    EXPECT_EQ(rows.at(0).at("status"), "measured");
    EXPECT_FALSE(rows.at(0).at("clusters").empty());
    EXPECT_EQ(rows.at(1).at("reader"), c.reader);
    EXPECT_EQ(rows.at(1).at("status"), "reader failed");
    EXPECT_TRUE(rows.at(1).at("deviation").is_null());
    EXPECT_NE(rows.at(1).at("reason").get<std::string>().find(c.package), std::string::npos);
    EXPECT_GT(doc.at("summary").at("rows").get<std::size_t>(), 0u);

    const std::string xml = slurp(junit);
    // Seven labels and the run, in error for its failed reader.
    EXPECT_NE(xml.find("tests=\"8\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("row 0 text-length / " + c.reader + ": reader failed: "), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("name=\"the run\">\n      <error message=\"reader failure: "),
              std::string::npos)
        << xml;
    EXPECT_NE(slurp(page).find("Connector J2 (4-pin)"), std::string::npos);
  }
}

// A renderer of the user's own, by command: every output carries it beside the built-in reader,
// measured by the ink of its pictures or the glyph origins of its PDF, in the place --reader
// gives it or after the others; a renderer that draws every glyph 0.3 pt to the right is found
// 0.3 pt off.
TEST_F(Audit, AUsersRendererByCommandIsMeasuredByInk) {
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const std::string json = (dir_ / "command.json").string();
  const std::string junit = (dir_ / "command.xml").string();
  const std::string renderer = TEST_RENDERER;
  const Outcome got = run({"--reader-command", "mine=" + renderer + " {in} {out}",
                           "--reader-command", " shifted = '" + renderer + "' {in} {out} 0.3",
                           "--reader-command", "pdf=" + renderer + " --pdf {in} {out}", "--reader",
                           "shifted, builtin", "--json", json, "--junit", junit, file});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_NE(got.out.find("readers shifted (" + renderer +
                         "), builtin " TEXT_EXPORT_AUDIT_VERSION ", mine (" + renderer +
                         "), pdf (" + renderer + ")\n"),
            std::string::npos)
      << got.out;
  const nlohmann::json doc = nlohmann::json::parse(slurp(json));
  ASSERT_EQ(doc.at("readers").size(), 4u);
  EXPECT_EQ(doc.at("readers").at(2).at("program"), renderer);
  EXPECT_TRUE(doc.at("reader_failures").empty());
  // Each reader's largest deviation, and how far apart it is from the built-in reader.
  std::map<std::string, double> largest;
  for (const auto& cell : doc.at("summary").at("cells")) {
    largest[cell.at("reader").get<std::string>()] = cell.at("deviation").at("max").get<double>();
  }
  ASSERT_EQ(largest.size(), 4u) << doc.at("summary").at("cells").dump();
  EXPECT_NEAR(largest.at("mine"), largest.at("builtin"), 0.01);
  // Less the PDF writer's rounding (cairo's advances in thousandths of an em, whose error grows
  // along a word).
  EXPECT_NEAR(largest.at("pdf"), largest.at("builtin"), 0.1);
  EXPECT_GT(largest.at("shifted"), 0.25);
  std::size_t measured = 0;
  for (const auto& label : doc.at("labels")) {
    for (const auto& row : label.at("rows")) {
      if (row.at("reader") != "builtin" && row.at("status") == "measured") {
        ++measured;
        for (const auto& cluster : row.at("clusters")) {
          const double off =
              cluster.at("reader_x").get<double>() - cluster.at("screen_x").get<double>();
          EXPECT_NEAR(off, row.at("reader") == "shifted" ? 0.3 : 0.0, 0.12) << row.dump();
        }
      }
    }
  }
  EXPECT_GT(measured, 0u);
  EXPECT_NE(slurp(junit).find("/ mine"), std::string::npos);

  // A renderer that fails is a reader failure, named, with status 3.
  const Outcome failed =
      run({"--reader-command", "broken=/bin/sh -c 'echo no luck >&2; exit 1' {in} {out}", file});
  EXPECT_EQ(failed.status, 3);
  EXPECT_NE(failed.err.find("broken failed on the document of "), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find(": the command exited with status 1 (it said: no luck)"),
            std::string::npos)
      << failed.err;
}

// Which clusters a reader compares depends on the document alone: each browser alone gives the
// figures it gives beside the other readers. Firefox alone once measured the second character
// of every "fi" ligature, which it places at the ligature's start, 4.45 pt from the screen.
TEST_F(Audit, EachBrowserAloneGivesTheFiguresItGivesInCompany) {
  REQUIRE_BROWSERS();
  // The figures of each reader's breakdown, by reader.
  const auto figures = [this](const std::string& readers) {
    const std::string json = (dir_ / "figures.json").string();
    const Outcome got =
        run({"--samples", "--filter", "acceler", "--reader", readers, "--json", json, "-q"});
    EXPECT_EQ(got.status, 0) << got.err;
    const nlohmann::json doc = nlohmann::json::parse(slurp(json));
    EXPECT_TRUE(doc.at("reader_failures").empty()) << doc.at("reader_failures");
    // Every reader has a cell of its own in the one export form.
    std::map<std::string, std::pair<float, std::size_t>> by_reader;
    for (const auto& cell : doc.at("summary").at("cells")) {
      by_reader[cell.at("reader").get<std::string>()] = {
          cell.at("deviation").at("max").get<float>(), cell.at("compared").get<std::size_t>()};
    }
    return by_reader;
  };
  const auto together = figures("builtin,chromium,firefox");
  ASSERT_EQ(together.size(), 3u);
  for (const std::string browser : {"chromium", "firefox"}) {
    const auto alone = figures(browser);
    ASSERT_EQ(alone.size(), 1u) << browser;
    EXPECT_EQ(alone.at(browser).first, together.at(browser).first) << browser;
    EXPECT_EQ(alone.at(browser).second, together.at(browser).second) << browser;
    EXPECT_GT(alone.at(browser).second, 10000u) << browser;
    // A ligature's later characters are no clusters of their own, so no browser drifts by the
    // advance of the characters before them.
    EXPECT_LT(alone.at(browser).first, 0.5F) << browser;
  }
}

// The acceptance run: all three readers on every row of the recorded scene. Chromium places
// every cluster that all readers compare within 0.05 of the built-in reader; every reader
// compares the same clusters.
TEST_F(Audit, BrowsersSideBySideOnTheRecordedScene) {
  REQUIRE_BROWSERS();
  const std::string json = (dir_ / "scene.json").string();
  const Outcome got = run({"--reader", "builtin,chromium,firefox", "--json", json, "-q"});
  ASSERT_EQ(got.status, 0) << got.err;
  const nlohmann::json doc = nlohmann::json::parse(slurp(json));
  ASSERT_TRUE(doc.at("reader_failures").empty()) << doc.at("reader_failures");

  // Every reader compares the same clusters of every row.
  std::size_t rows_compared = 0;
  for (const auto& label : doc.at("labels")) {
    std::map<std::size_t, std::map<std::string, std::vector<std::size_t>>> compared;
    for (const auto& row : label.at("rows")) {
      if (row.at("status") != "measured") {
        continue;
      }
      auto& indexes =
          compared[row.at("row").get<std::size_t>()][row.at("reader").get<std::string>()];
      for (const auto& cluster : row.at("clusters")) {
        if (!cluster.at("left_out").get<bool>()) {
          indexes.push_back(cluster.at("index").get<std::size_t>());
        }
      }
    }
    for (const auto& [row, by_reader] : compared) {
      // A row of spaces only: the built-in reader finds no text node, a browser an empty one.
      if (!by_reader.contains("builtin")) {
        continue;
      }
      ASSERT_EQ(by_reader.size(), 3u) << label.at("text") << " row " << row;
      EXPECT_EQ(by_reader.at("chromium"), by_reader.at("builtin")) << label.at("text");
      EXPECT_EQ(by_reader.at("firefox"), by_reader.at("builtin")) << label.at("text");
      ++rows_compared;
    }
  }
  EXPECT_GT(rows_compared, 150u);

  std::map<std::string, float> largest;
  for (const auto& label : doc.at("labels")) {
    for (const auto& apart : label.at("between_readers")) {
      const std::string pair = apart.at("readers").at(0).get<std::string>() + "/" +
                               apart.at("readers").at(1).get<std::string>();
      if (apart.at("deviation").is_null()) {
        continue;
      }
      const float deviation = apart.at("deviation").get<float>();
      largest[pair] = std::max(largest[pair], deviation);
      if (pair == "builtin/chromium") {
        EXPECT_LE(deviation, 0.05F)
            << label.at("text") << " row " << apart.at("row") << " character " << apart.at("index");
      }
    }
  }
  ASSERT_EQ(largest.size(), 3u);
  for (const auto& [pair, deviation] : largest) {
    std::cout << pair << ": largest " << deviation << " pt apart\n";
  }
  const auto& cells = doc.at("summary").at("cells");
  ASSERT_EQ(cells.size(), 3u);
  for (const auto& cell : cells) {
    EXPECT_EQ(cell.at("deviation").at("count"), cells.at(0).at("deviation").at("count"));
    std::cout << cell.at("reader").get<std::string>() << ": max " << cell.at("deviation").at("max")
              << " over " << cell.at("deviation").at("count") << " clusters, "
              << cell.at("left_out") << " left out\n";
  }
}

// Chromium measured by its DOM and by its own pixels on a few rows: it paints glyphs where its
// layout puts them, so the ink agrees with its DOM to the DOM's rounding and every baseline sits
// where the document puts it, while a character the embedded font lacks is drawn in another
// font and counted as such. Measured by its ink alone, the same clusters give the same figures.
TEST_F(Audit, ChromiumMeasuredByItsInkAgreesWithItsDom) {
  REQUIRE_BROWSERS();
  const std::string list = draw_list("ink.json", "[" + text_op("AV Wave office fi", "10") + ",\n" +
                                                     text_op("Connector J2 (4-pin)", "9") + ",\n" +
                                                     text_op("\u2300 12 bore", "11") + "]");
  const std::string page = (dir_ / "ink.html").string();
  const auto audit = [&](const std::string& measure) {
    const std::string json = (dir_ / (measure + ".json")).string();
    const Outcome got = run({"--reader", "chromium", "--measure", measure, "--json", json, "-q",
                             "--threshold-y", "0.02", "--top", "2", "--report", page, list});
    EXPECT_EQ(got.status, 0) << got.err << got.out;
    EXPECT_EQ(schema_problems(json), "");
    return nlohmann::json::parse(slurp(json));
  };
  const nlohmann::json both = audit("both");
  EXPECT_EQ(both.at("settings").at("measure"), "both");
  std::size_t clusters = 0;
  std::size_t other_font = 0;
  // Per row: the ink x of every cluster drawn in the embedded font.
  std::map<std::string, std::map<std::size_t, float>> ink_x;
  for (const auto& label : both.at("labels")) {
    for (const auto& row : label.at("rows")) {
      ASSERT_FALSE(row.at("ink").is_null()) << row.at("text");
      EXPECT_TRUE(row.at("ink").at("reason").is_null()) << row.at("ink").at("reason");
      for (const auto& cluster : row.at("ink").at("clusters")) {
        const std::string where =
            row.at("text").get<std::string>() + " character " + cluster.at("index").dump();
        if (cluster.at("status") == "other font") {
          ++other_font;
          EXPECT_TRUE(cluster.at("x").is_null() && cluster.at("apart").is_null()) << where;
          continue;
        }
        ASSERT_EQ(cluster.at("status"), "measured") << where;
        ++clusters;
        EXPECT_LE(cluster.at("apart").get<float>(), 0.02F) << where;
        EXPECT_LE(std::fabs(cluster.at("baseline").get<float>()), 0.02F) << where;
        EXPECT_GT(cluster.at("score").get<float>(), 0.99F) << where;
        ink_x[row.at("text")][cluster.at("index")] = cluster.at("x").get<float>();
      }
    }
  }
  EXPECT_EQ(other_font, 1U);
  EXPECT_GT(clusters, 30U);
  const auto& cell = both.at("summary").at("cells").at(0).at("ink");
  EXPECT_EQ(cell.at("disagreeing"), 0);
  EXPECT_EQ(cell.at("other_font"), 1);
  EXPECT_EQ(cell.at("baseline").at("count"), clusters);
  EXPECT_EQ(cell.at("passed_y"), true);
  // The page shows what Chromium drew of the two worst rows, the font's picture first.
  const std::string html = slurp(page);
  const std::size_t strips = html.find("<section id=\"ink-strips\">");
  ASSERT_NE(strips, std::string::npos);
  const std::string section = html.substr(strips, html.find("</section>", strips) - strips);
  std::vector<std::string> captions;
  static const std::regex caption("<figcaption>(\\S+ operation \\d+) row (\\d+), ");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), caption);
       it != std::sregex_iterator(); ++it) {
    captions.push_back((*it)[1].str() + " row " + (*it)[2].str());
  }
  std::vector<std::string> worst;
  for (const auto& ref : both.at("summary").at("worst")) {
    const auto& origin =
        both.at("labels").at(ref.at("label").get<std::size_t>()).at("origins").at(0);
    worst.push_back(origin.at("file").get<std::string>() + " operation " +
                    origin.at("operation").dump() + " row " + ref.at("row").dump());
  }
  EXPECT_EQ(captions, worst);
  std::size_t images = 0;
  for (std::size_t at = section.find("src=\"data:image/png;base64,iVBORw0KGgo");
       at != std::string::npos;
       at = section.find("src=\"data:image/png;base64,iVBORw0KGgo", at + 1)) {
    ++images;
  }
  EXPECT_EQ(images, 2 * worst.size());
  EXPECT_LT(section.find("alt=\"the embedded font\""), section.find("alt=\"the reader's pixels\""));

  const nlohmann::json ink = audit("ink");
  std::size_t placed = 0;
  for (const auto& label : ink.at("labels")) {
    for (const auto& row : label.at("rows")) {
      for (const auto& cluster : row.at("clusters")) {
        if (cluster.at("left_out").get<bool>()) {
          continue;
        }
        const std::string where =
            row.at("text").get<std::string>() + " character " + cluster.at("index").dump();
        const auto& by_row = ink_x[row.at("text")];
        const auto found = by_row.find(cluster.at("index").get<std::size_t>());
        ASSERT_NE(found, by_row.end()) << where << " is placed by ink alone only";
        EXPECT_NEAR(cluster.at("reader_x").get<float>(), found->second, 1e-4F) << where;
        ++placed;
      }
    }
  }
  EXPECT_GT(placed, 25U);
  EXPECT_TRUE(ink.at("summary").at("cells").at(0).at("ink").at("dom_vs_ink").is_null());
}

}  // namespace

namespace {

// The renderers to PDF in both their ways beside the built-in reader on a small draw list, in
// every output: with the embedded font installed each is measured; as installed each draws
// another face, which is never a deviation, and a cluster drawn in another face is marked.
TEST_F(Audit, RenderersToPdfInBothWaysInEveryOutput) {
  if (::access("/usr/bin/inkscape", X_OK) != 0) {
    if (browsers_required::under_ci()) {
      FAIL() << "inkscape is required under CI: install the Debian package \"inkscape\"";
    }
    GTEST_SKIP() << "inkscape is not installed";
  }
  const std::string file = draw_list("mixed.json", mixed_draw_list());
  const std::string json = (dir_ / "renderers.json").string();
  const std::string junit = (dir_ / "renderers.xml").string();
  const Outcome got = run({"--reader", "builtin,librsvg,librsvg-system,inkscape,inkscape-system",
                           "--json", json, "--junit", junit, "-q", file});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(schema_problems(json), "");
  const nlohmann::json doc = nlohmann::json::parse(slurp(json));
  ASSERT_TRUE(doc.at("reader_failures").empty()) << doc.at("reader_failures");
  std::vector<std::string> names;
  for (const auto& reader : doc.at("readers")) {
    names.push_back(reader.at("name").get<std::string>());
    if (names.back() != "builtin") {
      EXPECT_FALSE(reader.at("differences").empty()) << names.back();
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"builtin", "librsvg", "librsvg-system", "inkscape",
                                             "inkscape-system"}));
  std::map<std::string, std::string> connector;  // reader: status of "Connector J2 (4-pin)"
  std::set<std::string> marked;                  // readers that marked a cluster's face
  for (const auto& label : doc.at("labels")) {
    for (const auto& row : label.at("rows")) {
      const std::string reader = row.at("reader").get<std::string>();
      if (label.at("text") == "Connector J2 (4-pin)") {
        connector[reader] = row.at("status").get<std::string>();
        if (row.at("status") != "measured") {
          EXPECT_TRUE(row.at("deviation").is_null()) << reader;
          EXPECT_NE(row.at("reason").get<std::string>().find("embedded font"), std::string::npos)
              << reader << ": " << row.at("reason");
        }
      }
      for (const auto& cluster : row.at("clusters")) {
        if (cluster.at("font_not_used").get<bool>()) {
          marked.insert(reader);
          EXPECT_TRUE(cluster.at("left_out").get<bool>()) << reader;
        }
      }
    }
  }
  EXPECT_EQ(connector, (std::map<std::string, std::string>{{"builtin", "measured"},
                                                           {"librsvg", "measured"},
                                                           {"librsvg-system", "skipped"},
                                                           {"inkscape", "measured"},
                                                           {"inkscape-system", "skipped"}}));
  // "⌀ 12 bore": the embedded font lacks U+2300, which both renderers draw from another face.
  EXPECT_EQ(marked, (std::set<std::string>{"librsvg", "inkscape"}));
  const std::string xml = slurp(junit);
  for (const std::string& name : names) {
    EXPECT_NE(xml.find("text-length / " + name), std::string::npos) << name;
  }
}

// The outlines have no characters to read: librsvg and Inkscape draw them and each row is measured
// by its ink within the method's precision, as any other row lands in the verdict, while the
// built-in reader, which draws nothing, says why its rows were not measured. Each reader keeps
// its own way for the text it reads, and every output says how each was measured.
TEST_F(Audit, OutlinesAreMeasuredByInkInEveryReaderThatDraws) {
  if (::access("/usr/bin/inkscape", X_OK) != 0) {
    if (browsers_required::under_ci()) {
      FAIL() << "inkscape is required under CI: install the Debian package \"inkscape\"";
    }
    GTEST_SKIP() << "inkscape is not installed";
  }
  const std::string file =
      draw_list("outlines.json", "[" + text_op("AV Wave office", "10") + ",\n" +
                                     text_op("Connector J2 (4-pin)", "12") + "]");
  const std::string json = (dir_ / "outlines.json.out").string();
  const Outcome got = run({"--reader", "builtin,librsvg,inkscape", "--export", "outlines",
                           "--threshold-y", "0.02", "--json", json, "-q", file});
  ASSERT_EQ(got.status, 0) << got.err << got.out;
  EXPECT_EQ(schema_problems(json), "");
  EXPECT_NE(got.out.find("\nmeasured by: builtin: its own layout; librsvg: its PDF's glyph "
                         "origins; inkscape: its PDF's glyph origins; outlines by their ink at 8 "
                         "px/pt\n"),
            std::string::npos)
      << got.out;
  EXPECT_NE(got.out.find("\n  outlines / builtin: 2 rows skipped: the form draws the row as "
                         "outlines, with no characters for a reader to place, and this reader "
                         "draws no pixels to measure its ink in\n"),
            std::string::npos)
      << got.out;
  const nlohmann::json doc = nlohmann::json::parse(slurp(json));
  for (const auto& reader : doc.at("readers")) {
    EXPECT_EQ(reader.at("measure"), "dom") << reader.at("name");
  }
  std::map<std::string, std::size_t> measured;
  for (const auto& label : doc.at("labels")) {
    for (const auto& row : label.at("rows")) {
      const std::string reader = row.at("reader").get<std::string>();
      if (reader == "builtin") {
        EXPECT_EQ(row.at("status"), "skipped");
        EXPECT_TRUE(row.at("deviation").is_null());
        EXPECT_TRUE(row.at("ink").is_null());
        continue;
      }
      ASSERT_EQ(row.at("status"), "measured") << reader << ": " << row.at("reason");
      ++measured[reader];
      EXPECT_LE(row.at("deviation").get<float>(), 0.02F) << reader << " " << row.at("text");
      ASSERT_FALSE(row.at("ink").is_null()) << reader;
      for (const auto& cluster : row.at("ink").at("clusters")) {
        ASSERT_EQ(cluster.at("status"), "measured") << reader << " " << row.at("text");
        EXPECT_GT(cluster.at("score").get<float>(), 0.99F) << reader;
        EXPECT_LE(std::fabs(cluster.at("baseline").get<float>()), 0.02F) << reader;
        EXPECT_TRUE(cluster.at("dom_x").is_null()) << reader;
      }
    }
  }
  EXPECT_EQ(measured, (std::map<std::string, std::size_t>{{"librsvg", 2}, {"inkscape", 2}}));
  const auto& comparison = doc.at("summary").at("cells");
  ASSERT_EQ(comparison.size(), 3U);
  EXPECT_TRUE(comparison.at(0).at("deviation").is_null());
  EXPECT_EQ(comparison.at(1).at("ink").at("passed_y"), true);
}

}  // namespace
