// Runs against a baseline, as a CI job would: a first run writes the baseline, later runs on
// changed draw lists or edited baselines are gated on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <text_export_spike/output_text.hpp>

#include "audit_program.hpp"

namespace {

namespace fs = std::filesystem;
using namespace audit_program;

// Labels whose drift through the built-in reader is known to grow, or not, with an edit.
std::string labels(const std::vector<std::string>& texts) {
  // Builds a draw list by hand: text operations of size 10 joined inside one JSON array. An empty
  // `texts` gives "[]", which is still valid JSON.
  std::string list = "[";
  for (const std::string& text : texts) {
    // The opening bracket alone has size 1, so the first text gets no separator and later ones get
    // ",\n" before them. Two texts A and B become "[A,\nB]".
    list += (list.size() > 1 ? ",\n" : "") + text_op(text, "10");
  }
  return list + "]";
}

// The order matters: the tests that lengthen "Potting compound" keep it first, and the expected
// summary line names it as operation 0 row 0.
const std::vector<std::string> ACCEPTED{"Potting compound", "Gain stage", "Connector J2 (4-pin)"};

// Fixture whose baseline comes from the program itself, so the tests compare against what it
// really writes and not a stored sample that could fall behind the format.
class AuditBaseline : public Audit {
 protected:
  // The base set-up runs first because the rest works in `dir_`. A failed ASSERT here also keeps
  // the test body from running, so no test judges against a baseline that was not accepted.
  void SetUp() override {
    Audit::SetUp();
    drawing_ = draw_list("drawing.json", labels(ACCEPTED));
    baseline_ = (dir_ / "baseline.json").string();
    const Outcome accepted = run({"--write-baseline", baseline_, drawing_});
    ASSERT_EQ(accepted.status, 0) << accepted.err;
    ASSERT_EQ(schema_problems(baseline_), "");
  }

  // The baseline as a JSON value, changed by `edit`, written to a file of its own.
  std::string edited_baseline(const std::function<void(nlohmann::json&)>& edit) const {
    // The edit is made on a parsed copy, so `baseline_` keeps the accepted state. The output name
    // is fixed: a test needing two edited baselines at once must write one under another name.
    nlohmann::json document = nlohmann::json::parse(slurp(baseline_));
    edit(document);
    return draw_list("edited.json", document.dump());
  }

  std::string drawing_;
  std::string baseline_;
};

TEST_F(AuditBaseline, EveryRunIsJudgedAgainstTheAcceptedState) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    // Either empty or "--tolerance" and its value: the expected summary takes options[1] as the
    // tolerance, and 0.01 when there are no options. A case with other options would need that
    // check changed.
    std::vector<std::string> options;
    int status;
    // Matched as literal text, so singular and plural forms count: "1 regression" but "0
    // regressions".
    std::string counts;
    /// The regression the summary lists first, if any.
    std::string worst;
  };
  // The last case shows that rows are not paired by position alone. "Connector J2 (4-pin)" moves
  // from operation 2 to 1 and still counts as unchanged, while "Gain stage" is gone and "Cable
  // gland PG7" is new. Pairing by position would give no new and no gone rows.
  const std::vector<Case> cases{
      {"unchanged",
       ACCEPTED,
       {},
       0,
       "0 regressions, 0 improvements, 0 new rows, 0 gone rows, 3 unchanged",
       ""},
      {"worse beyond the tolerance",
       {"Potting compound, Shore A", "Gain stage", "Connector J2 (4-pin)"},
       {},
       1,
       "1 regression, 0 improvements, 0 new rows, 0 gone rows, 2 unchanged",
       "  1. text-length / builtin  DRAWING operation 0 row 0 \"Potting compound, Shore A\": "},
      {"worse within the tolerance",
       {"Potting compound, Shore A", "Gain stage", "Connector J2 (4-pin)"},
       {"--tolerance", "0.1"},
       0,
       "0 regressions, 0 improvements, 0 new rows, 0 gone rows, 3 unchanged",
       ""},
      {"a row added and one removed",
       {"Potting compound", "Connector J2 (4-pin)", "Cable gland PG7"},
       {},
       0,
       "0 regressions, 0 improvements, 1 new row, 1 gone row, 2 unchanged",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewrites drawing.json with this case's texts, while the baseline stays the one accepted in
    // SetUp.
    const std::string drawing = draw_list("drawing.json", labels(c.texts));
    const fs::path json = dir_ / "now.json";
    const fs::path junit = dir_ / "now.xml";
    const fs::path page = dir_ / "now.html";
    std::vector<std::string> arguments{"--baseline",  baseline_,     "--json",
                                       json.string(), "--junit",     junit.string(),
                                       "--report",    page.string(), drawing};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Outcome got = run(arguments);
    EXPECT_EQ(got.status, c.status) << got.err;
    // The report is read whatever the status, since a run that ends with 1 for a regression must
    // still write its outputs.
    const nlohmann::json report = nlohmann::json::parse(slurp(json));
    const nlohmann::json& baseline = report.at("baseline");
    EXPECT_EQ(baseline.at("file"), baseline_);
    EXPECT_EQ(report.at("summary").at("outcome"), c.status == 1 ? "regressed" : "passed");

    // The summary, the HTML report and JUnit give the same counts and the same rows.
    EXPECT_NE(
        got.out.find("against the baseline " + baseline_ + " (tolerance " +
                     (c.options.empty() ? "0.01" : c.options[1]) + " pt): " + c.counts + "\n"),
        std::string::npos)
        << got.out;
    const std::string html = slurp(page);
    const std::string junit_text = slurp(junit);
    EXPECT_NE(html.find(c.counts), std::string::npos);
    EXPECT_NE(junit_text.find(c.counts), std::string::npos);
    // The JSON count is the reference: the JSON list must have that length, JUnit that many
    // failures, and the HTML page its regressions table exactly when the count is above zero.
    const std::size_t regressions = baseline.at("counts").at("regressions").get<std::size_t>();
    EXPECT_EQ(baseline.at("regressions").size(), regressions);
    EXPECT_EQ(occurrences(junit_text, "<failure message=\"worse than the baseline"), regressions);
    EXPECT_EQ(html.find("<table id=\"regressions\">") != std::string::npos, regressions > 0);
    // With no regression expected, the heading must be absent too. The loop then moves on, because
    // at(0) below would throw on an empty list.
    if (c.worst.empty()) {
      EXPECT_EQ(got.out.find("regressions, worst first:"), std::string::npos) << got.out;
      continue;
    }
    // Named with before and after, the same figures in every output.
    const nlohmann::json& worst = baseline.at("regressions").at(0);
    // The JSON keeps the exact figure; the other outputs print it to four decimals.
    const auto printed = [](const nlohmann::json& deviation) {
      // Formatting goes through the library's own figure_text, so these checks compare the outputs
      // with each other and do not pin the number of digits.
      return text_export_spike::figure_text(deviation.get<float>()) + " pt";
    };
    const std::string before = printed(worst.at("before").at("deviation"));
    const std::string now = printed(worst.at("now").at("deviation"));
    std::string line = c.worst;
    // The path is known only at run time, so the table holds the seven-letter placeholder DRAWING.
    // A `worst` without it would make replace throw std::out_of_range.
    line.replace(line.find("DRAWING"), 7, drawing);
    // The former text is fixed here, so a new case with a regression in another row must bring its
    // own.
    line += before + " in the baseline, " + now + " now (the row was \"Potting compound\")\n";
    // Searching for the heading and the line as one string proves that this row comes directly
    // under the heading, not just somewhere in the list.
    EXPECT_NE(got.out.find("regressions, worst first:\n" + line), std::string::npos) << got.out;
    EXPECT_NE(junit_text.find(before + " in the baseline, " + now + " now"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"num\">" + before + "</td><td class=\"num\">" + now + "</td>"),
              std::string::npos);
  }
}

TEST_F(AuditBaseline, AReaderVersionChangeIsSaidOnceAtTheTop) {
  // The accepted run had the built-in reader alone, so it is entry 0. Only its version differs
  // from the present run; the rows do not, which is why status 0 is expected.
  const std::string edited = edited_baseline(
      [](nlohmann::json& document) { document["readers"][0]["version"] = "0.0.1-old"; });
  const Outcome got = run({"--baseline", edited, drawing_});
  EXPECT_EQ(got.status, 0) << got.err;
  const std::string notice =
      "against the baseline: reader builtin changed version: 0.0.1-old in "
      "the baseline, " TEXT_EXPORT_AUDIT_VERSION " now";
  EXPECT_EQ(occurrences(got.out, notice), 1u) << got.out;
  // At the top: before the rows are counted.
  EXPECT_LT(got.out.find(notice), got.out.find("audited: "));
}

TEST_F(AuditBaseline, ABaselineThatCannotBeUsedIsStatusThreeNamingTheFile) {
  struct Case {
    const char* name;
    std::string baseline;
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  // The text ends inside the "labels" list, so parsing fails before any field can be judged.
  const std::string malformed =
      draw_list("malformed.json", "{\"schema_version\": 2, \"labels\": [");
  const std::string missing = (dir_ / "missing.json").string();
  const std::string older =
      edited_baseline([](nlohmann::json& document) { document["schema_version"] = 1; });
  // Written under a name of its own and not through edited_baseline, which would overwrite
  // edited.json while `older` still points to it.
  const std::string other_font = draw_list("other-font.json", [&] {
    nlohmann::json document = nlohmann::json::parse(slurp(baseline_));
    // Sixty-four hexadecimal digits have the form of a SHA-256, so the refusal is about a
    // different font and not a badly formed value.
    document["font"]["sha256"] = std::string(64, 'a');
    return document.dump();
  }());
  const std::vector<Case> cases{
      {"malformed",
       malformed,
       {},
       3,
       "text-export-audit: baseline " + malformed + ": EOF while parsing a list at line 1"},
      {"missing",
       missing,
       {},
       3,
       "text-export-audit: baseline " + missing + ": No such file or directory\n"},
      {"older schema",
       older,
       {},
       3,
       "text-export-audit: baseline " + older +
           ": schema_version 1 is older than this version "
           "reads (2)"},
      {"another font",
       other_font,
       {},
       3,
       "text-export-audit: baseline " + other_font + ": made with another font"},
      {"another font, allowed", other_font, {"--allow-font-change"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments{"--baseline", c.baseline, drawing_};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Outcome got = run(arguments);
    EXPECT_EQ(got.status, c.status) << got.err;
    // The allowed font change is the one case that runs: it must say so in its output, and the
    // checks for a refusal below do not apply.
    if (c.status == 0) {
      EXPECT_NE(got.out.find("against the baseline: the font changed: SHA-256 " +
                             std::string(64, 'a') + " in the baseline, "),
                std::string::npos)
          << got.out;
      continue;
    }
    // rfind from position 0 tests for a prefix, which leaves the end of a message, such as the
    // column of a parse error, free to vary.
    EXPECT_EQ(got.err.rfind(c.message, 0), 0u) << got.err;
    EXPECT_EQ(got.out, "");  // refused before anything was measured
  }
}

TEST_F(AuditBaseline, AcceptingTheNewStateIsOneCommand) {
  const std::string drawing = draw_list(
      "drawing.json", labels({"Potting compound, Shore A", "Gain stage", "Connector J2 (4-pin)"}));
  // Judged against the old state, then accepted in the same run.
  const Outcome accepting = run({"--baseline", baseline_, "--write-baseline", baseline_, drawing});
  // Status 1 is the verdict against the old baseline. It does not stop the new one from being
  // written, unlike the run that compares nothing in the next test.
  EXPECT_EQ(accepting.status, 1) << accepting.err;
  // The same drawing now matches in all three rows, which shows that the run above replaced the
  // baseline after reading it.
  const Outcome after = run({"--baseline", baseline_, drawing});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_NE(after.out.find("0 regressions, 0 improvements, 0 new rows, 0 gone rows, 3 unchanged"),
            std::string::npos)
      << after.out;
}

TEST_F(AuditBaseline, AFailedRunLeavesTheAcceptedBaselineAsItWas) {
  const std::string accepted = slurp(baseline_);
  // No label contains "zzzz", so nothing is compared and the run ends with status 4. Writing its
  // result would have replaced the accepted rows with none.
  const Outcome nothing = run({"--filter", "zzzz", "--write-baseline", baseline_, drawing_});
  EXPECT_EQ(nothing.status, 4);
  EXPECT_NE(nothing.err.find("--write-baseline: " + baseline_ +
                             " not written, since the run failed; it stays as it was"),
            std::string::npos)
      << nothing.err;
  EXPECT_EQ(slurp(baseline_), accepted);
}

// Covers two options given without --baseline, a negative tolerance given with one, and a baseline
// sent to standard output. All four are usage errors, status 2, and must print a message.
TEST_F(AuditBaseline, OptionsOfTheBaselineNeedOne) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--tolerance", "0.1", drawing_},
        std::vector<std::string>{"--allow-font-change", drawing_},
        std::vector<std::string>{"--baseline", baseline_, "--tolerance", "-1", drawing_},
        std::vector<std::string>{"--write-baseline", "-", drawing_}}) {
    const Outcome got = run(arguments);
    EXPECT_EQ(got.status, 2) << arguments.front();
    EXPECT_FALSE(got.err.empty());
  }
}

}  // namespace
