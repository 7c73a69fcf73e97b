// Likelihood-ratio tests and profile-likelihood intervals through the
// program: the Tests of Model Effects table with its F version, the
// Parameter Estimates under the profile heading, the footnote of a limit that
// does not exist, and the iteration histories of the tests and searches,
// against the R fixtures lr_*.json (tools/reference/lr_tests.R).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cli_test_util.h"

namespace {

using namespace clitest;

// The tolerance is rel times |expected|, floored at 1e-3. For example, an expected 0 with rel 1e-6
// allows 1e-9.
void ExpectClose(double actual, double expected, double rel, const std::string& what) {
  EXPECT_NEAR(actual, expected, rel * std::max(1e-3, std::fabs(expected))) << what;
}

// No --output is given, so the document is parsed from standard output. `run` is returned to the
// caller for checking warnings. The scratch directory lasts only for this call.
json RunJson(const std::string& data, const std::string& command, RunResult& run) {
  ScratchDir dir;
  run = RunKorvel({"--data", TestData("reference/" + data), "--format", "json", "--no-progress", "--command", command},
                  dir);
  EXPECT_EQ(run.fExit, 0) << run.fErr;
  return ParseDocument(run.fOut);
}

// The footnote texts of one cell of a row (empty when none).
std::string CellNotes(const json& table, const json& row, int column) {
  std::string texts;
  // Rows without a notes object yield the empty string.
  if (!row.contains("notes")) return texts;
  // Each cell's note entries are indices into the table's footnotes, and each text is followed by
  // a newline. Indices [0, 2] give footnotes[0] + "\n" + footnotes[2] + "\n".
  for (const json& index : row["notes"]["cells"][static_cast<size_t>(column)])
    texts += table["footnotes"][index.get<size_t>()].get<std::string>() + "\n";
  return texts;
}

// Collects the first label of each row, collapsing only consecutive repeats. Rows labelled A, A,
// B, A give A, B, A.
std::vector<std::string> GroupLabels(const json& table) {
  std::vector<std::string> groups;
  for (const json& row : table["rows"]) {
    const std::string group = row["labels"][0].get<std::string>();
    if (groups.empty() || groups.back() != group) groups.push_back(group);
  }
  return groups;
}

TEST(LikelihoodRatio, GammaDevianceScaleTablesAndHistories) {
  const json fixture = json::parse(ReadFile(TestData("reference/lr_gamma_cats.json")));
  RunResult run;
  const json document = RunJson("cats.csv",
                                "KORVEL Hwt BY Sex WITH Bwt /MODEL Sex Bwt DISTRIBUTION=GAMMA LINK=LOG "
                                "/CRITERIA ANALYSISTYPE=ALL(LR) SCALE=DEVIANCE LCONVERGE=1E-10 "
                                "/PRINT SUMMARY HISTORY.",
                                run);
  // This fit must run without warnings; the check also covers the likelihood-ratio fits.
  EXPECT_TRUE(run.WarningLines().empty()) << run.fErr;
  const std::vector<json> tables = Tables(document, "TestsOfModelEffects");
  ASSERT_EQ(tables.size(), 1u);
  const json& table = tables[0];
  for (const char* type : {"Type I", "Type III"}) {
    SCOPED_TRACE(type);
    // Every column is looked up within its analysis group, because both types repeat the same
    // headings.
    const int chi = Column(table, "Likelihood Ratio Chi-Square", type);
    const int df = Column(table, "df", type);
    const int f = Column(table, "F", type);
    const int df1 = Column(table, "df1", type);
    const int df2 = Column(table, "df2", type);
    ASSERT_GE(chi, 0);
    ASSERT_GE(f, 0);
    ASSERT_GE(df2, 0);
    // The F significance is taken as the column right after df2. The next check confirms that its
    // header ends in "Sig.".
    const int sigF = df2 + 1;  // the F significance follows df2
    ASSERT_EQ(table["columns"][static_cast<size_t>(sigF)].back().get<std::string>(), "Sig.");
    for (const json& test : fixture[std::string(type) == "Type I" ? "type1" : "type3"]) {
      const std::string effect = test["effect"].get<std::string>();
      const json row = Row(table, effect);
      ASSERT_FALSE(row.is_null()) << effect;
      ExpectClose(Cell(row, chi), test["chisq"].get<double>(), 1e-6, effect + " chi-square");
      // Degrees of freedom are compared exactly; the statistics are compared to 1e-6 relative.
      EXPECT_EQ(Cell(row, df), test["df"].get<double>());
      ExpectClose(Cell(row, f), test["F"].get<double>(), 1e-6, effect + " F");
      EXPECT_EQ(Cell(row, df1), test["df"].get<double>());
      EXPECT_EQ(Cell(row, df2), test["df2"].get<double>());
      // The p-value of F is compared more loosely, to 1e-4 relative.
      ExpectClose(Cell(row, sigF), test["pF"].get<double>(), 1e-4, effect + " Sig. of F");
    }
  }
  const std::vector<json> typeI = Tables(document, "IterationHistoryTypeI");
  const std::vector<json> typeIII = Tables(document, "IterationHistoryTypeIII");
  ASSERT_EQ(typeI.size(), 1u);
  ASSERT_EQ(typeIII.size(), 1u);
  EXPECT_EQ(GroupLabels(typeI[0]), (std::vector<std::string>{"(Intercept)", "Sex", "(Full Model)"}));
  EXPECT_EQ(GroupLabels(typeIII[0]), (std::vector<std::string>{"Sex", "Bwt"}));
  // The Type III history must have a Log Likelihood column.
  EXPECT_GE(Column(typeIII[0], "Log Likelihood"), 0);
}

// A covariate aliased with the factors adds no parameter: both tests have 0
// df, no statistic and the zero-df footnote, and the other effects are
// tested as without it (the same column space).
TEST(LikelihoodRatio, AliasedEffectHasZeroDegreesOfFreedom) {
  const json fixture = json::parse(ReadFile(TestData("reference/lr_poisson_warpbreaks.json")));
  RunResult run;
  const json document = RunJson("warpbreaks_aliased.csv",
                                "KORVEL breaks BY wool tension WITH x /MODEL wool tension wool*tension x "
                                "DISTRIBUTION=POISSON LINK=LOG /CRITERIA ANALYSISTYPE=ALL(LR) LCONVERGE=1E-10 "
                                "/PRINT SUMMARY.",
                                run);
  const std::vector<json> tables = Tables(document, "TestsOfModelEffects");
  ASSERT_EQ(tables.size(), 1u);
  const json& table = tables[0];
  for (const char* type : {"Type I", "Type III"}) {
    SCOPED_TRACE(type);
    const int chi = Column(table, "Likelihood Ratio Chi-Square", type);
    const int df = Column(table, "df", type);
    ASSERT_GE(chi, 0);
    const json x = Row(table, "x");
    ASSERT_FALSE(x.is_null());
    // An aliased x gets 0 df and a NaN statistic, with the zero-df note in the chi-square cell.
    EXPECT_EQ(Cell(x, df), 0.0);
    EXPECT_TRUE(std::isnan(Cell(x, chi)));
    EXPECT_NE(CellNotes(table, x, chi).find("zero degrees of freedom"), std::string::npos) << CellNotes(table, x, chi);
    // The other effects must match the fixture's tests exactly as listed there.
    for (const json& test : fixture[std::string(type) == "Type I" ? "type1" : "type3"]) {
      const std::string effect = test["effect"].get<std::string>();
      ExpectClose(Cell(Row(table, effect), chi), test["chisq"].get<double>(), 1e-6, effect);
    }
  }
}

// Restricted fits stopped by the iteration limit: every statistic says that
// its validity is uncertain.
TEST(LikelihoodRatio, UnconvergedRestrictedFitsAreFootnoted) {
  RunResult run;
  // MAXITERATIONS=1 stops each restricted fit after one step.
  const json document = RunJson("cats.csv",
                                "KORVEL Hwt BY Sex WITH Bwt /MODEL Sex Bwt DISTRIBUTION=GAMMA LINK=LOG "
                                "/CRITERIA ANALYSISTYPE=ALL(LR) MAXITERATIONS=1 /PRINT SUMMARY.",
                                run);
  const std::vector<json> tables = Tables(document, "TestsOfModelEffects");
  ASSERT_EQ(tables.size(), 1u);
  for (const char* type : {"Type I", "Type III"}) {
    const int chi = Column(tables[0], "Likelihood Ratio Chi-Square", type);
    // Both effects are checked under both types; each cell must carry the uncertain-validity note.
    for (const char* effect : {"Sex", "Bwt"}) {
      const std::string notes = CellNotes(tables[0], Row(tables[0], effect), chi);
      EXPECT_NE(notes.find("validity of the chi-square statistic is uncertain"), std::string::npos)
          << type << " " << effect << ": " << notes;
    }
  }
}

TEST(ProfileLikelihood, LogisticLimitsUnderTheProfileHeading) {
  const json fixture = json::parse(ReadFile(TestData("reference/lr_binomial_birthwt.json")));
  RunResult run;
  const json document = RunJson("birthwt.csv",
                                "KORVEL low (REFERENCE=FIRST) BY race smoke ht WITH age lwt "
                                "/MODEL race smoke ht age lwt DISTRIBUTION=BINOMIAL LINK=LOGIT "
                                "/CRITERIA CITYPE=PROFILE(1E-9) /PRINT SOLUTION HISTORY.",
                                run);
  // The profile searches must finish without warnings.
  EXPECT_TRUE(run.WarningLines().empty()) << run.fErr;
  const std::vector<json> tables = Tables(document, "ParameterEstimates");
  ASSERT_EQ(tables.size(), 1u);
  // Both bounds live under the profile heading; finding them there shows that CITYPE=PROFILE was
  // applied.
  const int lower = Column(tables[0], "Lower", "95% Profile Likelihood Confidence Interval");
  const int upper = Column(tables[0], "Upper", "95% Profile Likelihood Confidence Interval");
  ASSERT_GE(lower, 0);
  ASSERT_GE(upper, 0);
  // position walks the table's rows alongside the fixture's parameters, so both must list
  // parameters in the same order.
  size_t position = 0;
  for (const json& p : fixture["profile"]["parameters"]) {
    const json& row = tables[0]["rows"][position++];
    const std::string name = p["name"].get<std::string>();
    // A redundant parameter gets no interval, and its lower cell is NaN.
    if (p["redundant"].get<bool>()) {
      EXPECT_TRUE(std::isnan(Cell(row, lower))) << name;
      continue;
    }
    ExpectClose(Cell(row, lower), p["lower"].get<double>(), 1e-5, name + " lower");
    ExpectClose(Cell(row, upper), p["upper"].get<double>(), 1e-5, name + " upper");
  }
  const std::vector<json> history = Tables(document, "IterationHistoryForProfileLikelihoodConfidenceIntervals");
  ASSERT_EQ(history.size(), 1u);
  // The history's first row is the search for a lower bound.
  EXPECT_EQ(history[0]["rows"][0]["labels"][1].get<std::string>(), "Lower");
}

// A parameter driven to minus infinity by quasi-complete separation has no
// lower limit: the cell says why instead of showing a number as a limit.
TEST(ProfileLikelihood, MissingLimitIsFootnoted) {
  const json fixture = json::parse(ReadFile(TestData("reference/lr_binomial_separation.json")));
  RunResult run;
  const json document = RunJson("separation.csv",
                                "KORVEL y (REFERENCE=FIRST) BY g WITH x /MODEL g x DISTRIBUTION=BINOMIAL "
                                "LINK=LOGIT /CRITERIA CITYPE=PROFILE(1E-9) /PRINT SOLUTION.",
                                run);
  const std::vector<json> tables = Tables(document, "ParameterEstimates");
  ASSERT_EQ(tables.size(), 1u);
  const int lower = Column(tables[0], "Lower", "95% Profile Likelihood Confidence Interval");
  const int upper = Column(tables[0], "Upper", "95% Profile Likelihood Confidence Interval");
  const json separated = tables[0]["rows"][1];  // [g=0], the group without events
  const std::string notes = CellNotes(tables[0], separated, lower);
  // Either footnote text is accepted for the bound that cannot be found.
  EXPECT_TRUE(notes.find("Unable to compute the profile likelihood confidence bound") != std::string::npos ||
              notes.find("maximum number of iterations") != std::string::npos)
      << notes;
  const json& expected = fixture["profile"]["parameters"][1];
  // The fixture itself records no lower limit for this parameter.
  ASSERT_TRUE(expected["lower"].is_null());
  ExpectClose(Cell(separated, upper), expected["upper"].get<double>(), 1e-5, "upper limit of the separated group");
  // The upper bound exists, matches the fixture, and carries no footnote.
  EXPECT_EQ(CellNotes(tables[0], separated, upper), "");
}

} // namespace
