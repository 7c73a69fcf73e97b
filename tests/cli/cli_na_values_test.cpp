// Data files as R and pandas write them, fitted without any preparation:
// R's write.csv (a row-name column with an empty name, NA cells) and pandas'
// to_csv (an index column with an empty name, empty cells). The Case
// Processing Summary counts the cases with a missing value as excluded, and
// the estimates are those of R's and statsmodels' fits of the complete cases
// (fixtures made by tools/reference/na_cells_r.R and na_cells_pandas.py).
// Then the --na-values option and --version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cli_test_util.h"
#include "korvel_test_paths.h"

namespace {

using namespace clitest;

void ExpectCaseCounts(const json& document, double included, double excluded) {
  const std::vector<json> cps = Tables(document, "CaseProcessingSummary");
  ASSERT_EQ(cps.size(), 1u);
  const int n = Column(cps[0], "N");
  EXPECT_EQ(Cell(Row(cps[0], "Included"), n), included);
  EXPECT_EQ(Cell(Row(cps[0], "Excluded"), n), excluded);
  EXPECT_EQ(Cell(Row(cps[0], "Total"), n), included + excluded);
}

class WrittenByOtherPackages : public ::testing::TestWithParam<const char*> {};

TEST_P(WrittenByOtherPackages, FitTheCompleteCasesAsThePackageDoes) {
  const json fixture = json::parse(ReadFile(TestData(std::string("reference/") + GetParam())));
  ScratchDir dir;
  const RunResult run =
      RunKorvel({"--data", TestData("reference/" + fixture["data"].get<std::string>()), "--format", "json",
                 "--no-progress", "--command", fixture["command"].get<std::string>() + " /PRINT CPS SOLUTION."},
                dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  EXPECT_TRUE(run.ErrorLines().empty()) << run.fErr;
  const json document = ParseDocument(run.fOut);
  ExpectCaseCounts(document, fixture["cases"]["included"].get<double>(), fixture["cases"]["excluded"].get<double>());

  const std::vector<json> estimates = Tables(document, "ParameterEstimates");
  ASSERT_EQ(estimates.size(), 1u);
  const int b = Column(estimates[0], "B");
  const int se = Column(estimates[0], "Std. Error");
  for (const json& p : fixture["parameters"]) {
    const std::string name = p["name"].get<std::string>();
    const json row = Row(estimates[0], name);
    ASSERT_FALSE(row.is_null()) << name;
    const double expected = p["estimate"].get<double>();
    EXPECT_NEAR(Cell(row, b), expected, 1e-6 * std::max(1.0, std::fabs(expected))) << name;
    if (!p["std_error"].is_null()) {
      const double expectedSE = p["std_error"].get<double>();
      EXPECT_NEAR(Cell(row, se), expectedSE, 1e-5 * expectedSE) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WrittenByOtherPackages,
                         ::testing::Values("na_cells_r.json", "na_cells_pandas.json"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

// Each row has one missing-looking cell; which of them are missing depends
// on the list. A word that the list does not hold makes the column text.
TEST(MissingValueWords, TheOptionReplacesTheDefaultList) {
  ScratchDir dir;
  const std::string data = dir.Write(
      "d.csv", "y,x\n1,0.5\n2,1.5\n0,2\n2,1\n3,0.2\n0,0.1\n4,3\n2,NA\n1,NaN\n3,-99\n\"NA\",0.7\n2, NULL \n");
  const std::string command = "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /PRINT CPS.";
  struct Case {
    std::vector<std::string> fOption;
    double fIncluded; // -1: x is a string column, the command is refused
  };
  const std::vector<Case> cases{
      {{}, -1},                                  // NULL is text by default
      {{"--na-values", "NA,NaN,NULL"}, 8},         // NA, NaN, "NA" and NULL missing
      {{"--na-values", " NULL , -99,NA,NaN,"}, 7}, // and -99; blanks and empty words ignored
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--data", data, "--format", "json", "--no-progress", "--command", command};
    args.insert(args.end(), c.fOption.begin(), c.fOption.end());
    const RunResult run = RunKorvel(args, dir);
    if (c.fIncluded < 0) {
      EXPECT_EQ(run.fExit, 1) << run.fErr;
      continue;
    }
    ASSERT_EQ(run.fExit, 0) << run.fErr;
    ExpectCaseCounts(ParseDocument(run.fOut), c.fIncluded, 12 - c.fIncluded);
  }

  // An empty list: only empty fields are missing, so NA is text here.
  const std::string numbers = dir.Write("n.csv", "y,x\n1,0.5\n2,\n0,2\nNA,1\n3,0.2\n");
  const RunResult none = RunKorvel({"--data", numbers, "--na-values", "", "--format", "json", "--no-progress",
                                    "--command", "KORVEL x WITH y /MODEL y."},
                                   dir);
  EXPECT_EQ(none.fExit, 1) << none.fErr; // y is a string variable now, not a covariate
  const RunResult defaults = RunKorvel(
      {"--data", numbers, "--format", "json", "--no-progress", "--command", "KORVEL x WITH y /MODEL y /PRINT CPS."},
      dir);
  ASSERT_EQ(defaults.fExit, 0) << defaults.fErr;
  ExpectCaseCounts(ParseDocument(defaults.fOut), 3, 2);
}

TEST(ProgramVersion, PrintedByVersionAndListedByHelp) {
  ScratchDir dir;
  const RunResult version = RunKorvel({"--version"}, dir);
  EXPECT_EQ(version.fExit, 0);
  // The release, then the revision `git describe` gave at configure time
  // (a commit, a tag with the commits since, "-dirty" for local changes), or
  // "unknown" outside a repository.
  EXPECT_THAT(version.fOut, ::testing::MatchesRegex(std::string("korvel ") + KORVEL_VERSION +
                                                    " \\(revision ([0-9A-Za-z._-]+|unknown)\\)\n"));
  const RunResult help = RunKorvel({"--help"}, dir);
  EXPECT_EQ(help.fExit, 0);
  for (const char* option : {"--version", "--na-values", "NA,NaN"}) {
    EXPECT_NE(help.fOut.find(option), std::string::npos) << option;
  }
}

} // namespace
