// Estimated marginal means through the program: the EMMEANS tables of the
// JSON output (headings, identifiers, labels, footnotes, captions) and their
// numbers against R's emmeans (tests/data/reference/emmeans_*.json, made by
// tools/reference/emmeans_glm.R), under split files, in an incomplete design,
// and with a compared factor of a single level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cli_test_util.h"

namespace {

using namespace clitest;

// Reads a fixture from the reference directory of the test data and parses it as one JSON value.
// If the text does not parse, json::parse throws, and the test that called it fails.
json Fixture(const char* name) { return json::parse(ReadFile(TestData(std::string("reference/") + name))); }

// The tolerance is one part in a million of the larger of |expected| and scale, so scale acts as
// an absolute floor near zero. For example, expected 0.002 with scale 0.05 is allowed 5e-8 rather
// than 2e-9. A scale of 0 makes the check purely relative. The ASSERT keeps get<double> from
// running on a null or string field, but an ASSERT in a void helper returns only from the helper,
// not from the test.
void ExpectClose(double actual, const json& expected, double scale, const std::string& what) {
  ASSERT_TRUE(expected.is_number()) << what;
  const double e = expected.get<double>();
  EXPECT_NEAR(actual, e, 1e-6 * std::max(std::fabs(e), scale)) << what;
}

// The row whose labels are exactly `labels`; null json when none.
json RowWith(const json& table, const std::vector<std::string>& labels) {
  // A linear scan returns the first row whose label list equals `labels` in both order and length.
  // If two rows had the same labels, the later one could never be found.
  for (const json& row : table["rows"]) {
    if (row["labels"].get<std::vector<std::string>>() == labels) return row;
  }
  // A default-constructed json is null, and every caller checks for that with is_null() before
  // using the row.
  return json();
}

// A row's notes hold indexes into this list, and the pairwise test looks those indexes up here.
std::vector<std::string> Footnotes(const json& table) { return table["footnotes"].get<std::vector<std::string>>(); }

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A Poisson log model with a District by Age interaction and three EMMEANS requests. The bare last
// /EMMEANS gives the grand mean, which is why three Estimates tables are expected and why index 2
// is the grand mean.
constexpr const char* kInsurance =
    "KORVEL Claims BY District Age /MODEL District Age District*Age DISTRIBUTION=POISSON LINK=LOG "
    "/PRINT SOLUTION "
    "/EMMEANS TABLES=District*Age COMPARE=Age PADJUST=BONFERRONI "
    "/EMMEANS TABLES=District COMPARE=District CONTRAST=HELMERT PADJUST=SEQSIDAK "
    "/EMMEANS.";

// Every InsuranceRun test shares a single run of the program. gtest calls SetUpTestSuite once
// before the suite's first test, and the static members keep the result for all of its tests.
class InsuranceRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The scratch directory exists only inside setup. Nothing that the later tests read lives in
    // it.
    ScratchDir dir;
    gRun = RunKorvel({"--data", TestData("reference/insurance.csv"), "--format", "json", "--no-progress",
                      "--command", kInsurance},
                     dir);
    // On a non-zero exit, gDocument stays null instead of parsing whatever stdout held. Each test
    // then stops at its first ASSERT on fExit and shows stderr.
    if (gRun.fExit == 0) gDocument = ParseDocument(gRun.fOut);
    gFixture = Fixture("emmeans_poisson_insurance.json");
  }
  static RunResult gRun;
  static json gDocument;
  static json gFixture;
};
// Static data members declared inside the class need these definitions outside it.
RunResult InsuranceRun::gRun;
json InsuranceRun::gDocument;
json InsuranceRun::gFixture;

TEST_F(InsuranceRun, HeadingsTablesAndNoWarning) {
  ASSERT_EQ(gRun.fExit, 0) << gRun.fErr;
  EXPECT_TRUE(gRun.WarningLines().empty()) << gRun.fErr;
  const std::vector<json> estimates = Tables(gDocument, "Estimates");
  // There is one table per EMMEANS request: District*Age, District, and the grand mean from the
  // bare request.
  ASSERT_EQ(estimates.size(), 3u);
  EXPECT_EQ(estimates[0]["heading"], json::parse(R"(["Estimated Marginal Means 1: District*Age"])"));
  EXPECT_EQ(estimates[1]["heading"], json::parse(R"(["Estimated Marginal Means 2: District"])"));
  EXPECT_EQ(estimates[2]["heading"], json::parse(R"(["Estimated Marginal Means 3: Grand Mean"])"));
  EXPECT_EQ(estimates[0]["title"], "Estimates");
  // Only District*Age uses pairwise COMPARE. The District request uses a contrast, so it yields
  // individual tests. Both requests that compare give an overall test, hence two.
  EXPECT_EQ(Tables(gDocument, "PairwiseComparisons").size(), 1u);
  EXPECT_EQ(Tables(gDocument, "OverallTestResults").size(), 2u);
  EXPECT_EQ(Tables(gDocument, "IndividualTestResults").size(), 1u);
  // Without PRINT LMATRIX no coefficient tables.
  EXPECT_TRUE(Tables(gDocument, "EstimationCoefficients").empty());
  EXPECT_TRUE(Tables(gDocument, "ContrastCoefficients").empty());
}

TEST_F(InsuranceRun, EstimatesAgreeWithEmmeans) {
  ASSERT_EQ(gRun.fExit, 0) << gRun.fErr;
  // Index 0 is the District*Age request, whose rows are labelled by the two category codes.
  const json table = Tables(gDocument, "Estimates")[0];
  const int mean = Column(table, "Mean");
  const int se = Column(table, "Std. Error");
  const int lower = Column(table, "Lower", "95% Wald Confidence Interval");
  const int upper = Column(table, "Upper", "95% Wald Confidence Interval");
  // These asserts stop the test before a bad column index is passed to Cell.
  ASSERT_GE(mean, 0);
  ASSERT_GE(lower, 0);
  // Fixture request 0 matches the first EMMEANS request. Its cells give integer category codes for
  // District and Age, and the table labels them as decimal strings.
  const json& cells = gFixture["requests"][0]["cells"];
  // The row count must equal the cell count, and every cell must be found. Together, and given
  // distinct labels, this means the table has exactly the fixture's cells.
  ASSERT_EQ(table["rows"].size(), cells.size());
  for (const json& cell : cells) {
    const std::vector<int> c = cell["categories"].get<std::vector<int>>();
    const json row = RowWith(table, {std::to_string(c[0]), std::to_string(c[1])});
    ASSERT_FALSE(row.is_null()) << cell["categories"].dump();
    // The cell's standard error is the absolute floor for the mean and for both bounds. For
    // example, a mean of 0.1 with SE 0.05 is allowed 5e-8.
    const double s = cell["std_error"].get<double>();
    ExpectClose(Cell(row, mean), cell["mean"], s, "mean");
    // With a scale of 0, the standard error itself is checked purely relative to its expected
    // value.
    ExpectClose(Cell(row, se), cell["std_error"], 0.0, "standard error");
    ExpectClose(Cell(row, lower), cell["lower"], s, "lower");
    ExpectClose(Cell(row, upper), cell["upper"], s, "upper");
  }
  // The grand mean: one row.
  const json grand = Tables(gDocument, "Estimates")[2];
  ASSERT_EQ(grand["rows"].size(), 1u);
  EXPECT_EQ(grand["rows"][0]["labels"], json::parse(R"(["Grand Mean"])"));
  // The Mean column index from the first table is reused here, so the grand mean table must put
  // Mean at the same position. Fixture request 9 holds the grand mean, and a scale of 1 gives an
  // absolute floor of 1e-6.
  ExpectClose(Cell(grand["rows"][0], mean), gFixture["requests"][9]["cells"][0]["mean"], 1.0, "grand mean");
}

TEST_F(InsuranceRun, PairwiseComparisonsAgreeWithEmmeans) {
  ASSERT_EQ(gRun.fExit, 0) << gRun.fErr;
  const json table = Tables(gDocument, "PairwiseComparisons")[0];
  const int difference = Column(table, "Mean Difference (I-J)");
  const int sig = Column(table, "Bonferroni Sig.");
  const int lower = Column(table, "Lower", "95% Wald Confidence Interval for Difference");
  const int upper = Column(table, "Upper", "95% Wald Confidence Interval for Difference");
  ASSERT_GE(difference, 0);
  ASSERT_GE(sig, 0);
  ASSERT_GE(lower, 0);
  const std::vector<std::string> notes = Footnotes(table);
  EXPECT_TRUE(Contains(notes, "Pairwise comparisons of estimated marginal means based on the original scale of "
                              "dependent variable Claims"));
  const std::string significant = "The mean difference is significant at the 0.05 level.";
  EXPECT_TRUE(Contains(notes, significant));
  int nSignificant = 0;
  // Each fixture block holds the Age comparisons within one District value, which is named under
  // block["other"].
  for (const json& block : gFixture["requests"][0]["blocks"]) {
    const std::string district = std::to_string(block["other"]["District"].get<int>());
    for (const json& contrast : block["contrasts"]) {
      const std::string i = std::to_string(contrast["pair"][0].get<int>());
      const std::string j = std::to_string(contrast["pair"][1].get<int>());
      // A row's labels are the district, then the (I) Age level, then the (J) Age level. The table
      // must list both orders of each pair, and the mirrored row's difference is the negative of
      // the same estimate.
      const json row = RowWith(table, {district, "(I) Age", i, "(J) Age", j});
      const json mirror = RowWith(table, {district, "(I) Age", j, "(J) Age", i});
      ASSERT_FALSE(row.is_null()) << district << " " << i << " " << j;
      ASSERT_FALSE(mirror.is_null());
      const double s = contrast["std_error"].get<double>();
      const json& bonferroni = contrast["adjusted"]["bonferroni"];
      ExpectClose(Cell(row, difference), contrast["estimate"], s, "difference");
      ExpectClose(-Cell(mirror, difference), contrast["estimate"], s, "mirrored difference");
      // The p-value is checked relative to its expected value. The 1e-300 floor only matters when
      // the expected p is zero or smaller than the floor.
      ExpectClose(Cell(row, sig), bonferroni["p"], 1e-300, "Bonferroni p");
      ExpectClose(Cell(row, lower), bonferroni["lower"], s, "lower");
      ExpectClose(Cell(row, upper), bonferroni["upper"], s, "upper");
      // The significance footnote on the difference exactly when p <= 0.05.
      const bool marked = row.contains("notes") && !row["notes"]["cells"][difference].empty();
      // This is an exact match in both directions. A mark with p = 0.0501 fails, and so does a
      // missing mark with p = 0.05.
      EXPECT_EQ(marked, bonferroni["p"].get<double>() <= 0.05) << district << " " << i << " " << j;
      if (marked) {
        ++nSignificant;
        // The first note index on the difference cell points into the table's footnotes, and that
        // footnote must be the significance text.
        const int note = row["notes"]["cells"][difference][0].get<int>();
        EXPECT_EQ(notes[static_cast<size_t>(note)], significant);
      }
    }
  }
  // At least one pair must be significant, so the branch that checks the mark actually runs.
  EXPECT_GT(nSignificant, 0);

  // The first overall table belongs to District*Age, with one row for each District value.
  const json overall = Tables(gDocument, "OverallTestResults")[0];
  const int chi = Column(overall, "Wald Chi-Square");
  const int df = Column(overall, "df");
  EXPECT_TRUE(Contains(Footnotes(overall),
                       "Each Wald chi-square tests the simple effects of Age within each level combination of the "
                       "other effects shown. These tests are based on the linearly independent pairwise comparisons "
                       "among the estimated marginal means."));
  for (const json& block : gFixture["requests"][0]["blocks"]) {
    const json row = RowWith(overall, {std::to_string(block["other"]["District"].get<int>())});
    ASSERT_FALSE(row.is_null());
    ExpectClose(Cell(row, chi), block["overall"]["chisq"], 1.0, "overall chi-square");
    // Degrees of freedom are whole numbers stored as doubles, so they are compared exactly.
    EXPECT_EQ(Cell(row, df), block["overall"]["df"].get<double>());
  }
}

TEST_F(InsuranceRun, HelmertContrastWithSequentialSidak) {
  ASSERT_EQ(gRun.fExit, 0) << gRun.fErr;
  const json table = Tables(gDocument, "IndividualTestResults")[0];
  // The heading has two lines: the request heading, then the name of the contrast.
  EXPECT_EQ(table["heading"], json::parse(R"(["Estimated Marginal Means 2: District", "District Helmert Contrast"])"));
  const int estimate = Column(table, "Contrast Estimate");
  const int sig = Column(table, "Sequential Sidak Sig.");
  const int lower = Column(table, "Lower", "95% Wald Confidence Interval");
  ASSERT_GE(estimate, 0);
  ASSERT_GE(sig, 0);
  ASSERT_GE(lower, 0);
  EXPECT_TRUE(Contains(Footnotes(table), "Confidence interval bounds are approximate for the sequential adjustment "
                                         "methods."));
  // Fixture request 4 is the District request. Its single block lists the contrasts in the same
  // order as `labels`.
  const json& contrasts = gFixture["requests"][4]["blocks"][0]["contrasts"];
  // Each level is compared with the levels after it. The final comparison has only the last level
  // left, so it reads "vs last".
  const std::vector<std::string> labels{"Level 0 vs later", "Level 1 vs later", "Level 2 vs last"};
  // The row count matches the three labels, and every label must be found, so no other rows are
  // allowed.
  ASSERT_EQ(table["rows"].size(), labels.size());
  for (size_t r = 0; r < labels.size(); ++r) {
    const json row = RowWith(table, {labels[r]});
    ASSERT_FALSE(row.is_null()) << labels[r];
    const double s = contrasts[r]["std_error"].get<double>();
    ExpectClose(Cell(row, estimate), contrasts[r]["estimate"], s, "estimate");
    ExpectClose(Cell(row, sig), contrasts[r]["adjusted"]["seqsidak"]["p"], 1e-300, "sequential Sidak p");
    ExpectClose(Cell(row, lower), contrasts[r]["adjusted"]["seqsidak"]["lower"], s, "lower");
  }
  // The District request has no other factor to condition on, so its overall test is a single row.
  const json overall = Tables(gDocument, "OverallTestResults")[1];
  ASSERT_EQ(overall["rows"].size(), 1u);
  EXPECT_TRUE(Contains(Footnotes(overall),
                       "The Wald chi-square tests the effect of District. This test is based on the linearly "
                       "independent pairwise comparisons among the estimated marginal means."));
  ExpectClose(Cell(overall["rows"][0], Column(overall, "Wald Chi-Square")),
              gFixture["requests"][4]["blocks"][0]["overall"]["chisq"], 1.0, "overall chi-square");
}

TEST(Emmeans, CovariateCaptionCoefficientsAndSplitGroups) {
  // The logistic model twice, as two split groups of the same data: each
  // group's tables carry its split values and agree with emmeans.
  const json fixture = Fixture("emmeans_logit_birthwt.json");
  ScratchDir dir;
  const std::string data = ReadFile(TestData("reference/birthwt.csv"));
  // `header` is the position of the first newline, so header + 1 includes that newline in the
  // copied header.
  const size_t header = data.find('\n');
  // The split file adds a leading "part" column. Every data line is then written twice, once
  // prefixed with 1 and once with 2, which gives two identical split groups.
  std::string split = "part," + data.substr(0, header + 1);
  for (const char* part : {"1", "2"}) {
    size_t start = header + 1;
    while (start < data.size()) {
      const size_t end = data.find('\n', start);
      // Each line is copied together with its newline, so the rows stay separated.
      split += std::string(part) + "," + data.substr(start, end - start + 1);
      start = end + 1;
    }
  }
  const std::string file = dir.Write("split.csv", split);
  // The model is a binary logit that treats the first category of low as reference. CONTROL fixes
  // age at 30 and lwt at 120, and SIMPLE(0) compares each race level with level 0.
  const RunResult run = RunKorvel({"--data", file, "--split", "part", "--format", "json", "--no-progress",
                                   "--command",
                                   "KORVEL low (REFERENCE=FIRST) BY race smoke WITH age lwt /MODEL race smoke "
                                   "race*smoke age lwt DISTRIBUTION=BINOMIAL LINK=LOGIT /PRINT LMATRIX "
                                   "/EMMEANS TABLES=race CONTROL=age(30) lwt(120) COMPARE=race CONTRAST=SIMPLE(0)."},
                                  dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const json document = ParseDocument(run.fOut);
  const std::vector<json> estimates = Tables(document, "Estimates");
  // There is one Estimates table per split group.
  ASSERT_EQ(estimates.size(), 2u);
  // Fixture request 1 is the race request. Both groups hold the same data, so both are checked
  // against the same cells.
  const json& cells = fixture["requests"][1]["cells"];
  for (size_t g = 0; g < 2; ++g) {
    const json& table = estimates[g];
    EXPECT_EQ(table["split"][0]["value"], g == 0 ? "1" : "2");
    // The caption names the split value first, then the fixed covariate values with four decimals.
    EXPECT_EQ(table["caption"], "Split part = " + std::string(g == 0 ? "1" : "2") +
                                    ". Covariates appearing in the model are fixed at the following values: age = "
                                    "30.0000, lwt = 120.0000");
    const int mean = Column(table, "Mean");
    for (const json& cell : cells) {
      const json row = RowWith(table, {std::to_string(cell["categories"][0].get<int>())});
      ASSERT_FALSE(row.is_null());
      // In this logit model the Mean column is a probability, checked with the cell's standard
      // error as floor.
      ExpectClose(Cell(row, mean), cell["mean"], cell["std_error"].get<double>(), "probability");
    }
  }
  // PRINT LMATRIX: the coefficients of the cells and of the contrasts.
  const std::vector<json> coefficients = Tables(document, "EstimationCoefficients");
  // LMATRIX gives one coefficients table per split group.
  ASSERT_EQ(coefficients.size(), 2u);
  const json intercept = Row(coefficients[0], "(Intercept)");
  ASSERT_FALSE(intercept.is_null());
  // Every estimated cell includes the intercept, so every cell of its row must be exactly 1.
  for (size_t c = 0; c < intercept["cells"].size(); ++c) EXPECT_EQ(Cell(intercept, static_cast<int>(c)), 1.0);
  const json age = Row(coefficients[0], "age");
  ASSERT_FALSE(age.is_null());
  // The age row carries the CONTROL value 30 in the first cell.
  EXPECT_EQ(Cell(age, 0), 30.0);
  const std::vector<json> contrastCoefficients = Tables(document, "ContrastCoefficients");
  ASSERT_EQ(contrastCoefficients.size(), 2u);
  // Two columns, one for each simple contrast of race against level 0.
  EXPECT_EQ(contrastCoefficients[0]["columns"], json::parse(R"([["Level 1 vs 0"], ["Level 2 vs 0"]])"));
  // Index 1 is the second split group's table. Fixture contrast 1 is "Level 2 vs 0".
  const json tests = Tables(document, "IndividualTestResults")[1];
  const json& contrasts = fixture["requests"][1]["blocks"][0]["contrasts"];
  const json row = RowWith(tests, {"Level 2 vs 0"});
  ASSERT_FALSE(row.is_null());
  ExpectClose(Cell(row, Column(tests, "Contrast Estimate")), contrasts[1]["estimate"],
              contrasts[1]["std_error"].get<double>(), "simple contrast");
}

TEST(Emmeans, CompareFactorWithOneLevel) {
  ScratchDir dir;
  // b is 4 on every row, so it has a single level. a cycles through 0, 1 and 2. y is 1 + (7i mod
  // 5): i = 1 gives 3, i = 2 gives 5, i = 3 gives 2.
  std::string data = "y,a,b\n";
  for (int i = 0; i < 12; ++i) {
    data += std::to_string(1 + (i * 7) % 5) + "," + std::to_string(i % 3) + ",4\n";
  }
  const std::string file = dir.Write("one.csv", data);
  const RunResult run = RunKorvel({"--data", file, "--format", "json", "--no-progress", "--command",
                                   "KORVEL y BY a b /MODEL a b DISTRIBUTION=POISSON /EMMEANS TABLES=a*b COMPARE=b."},
                                  dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const std::vector<std::string> warnings = run.WarningLines();
  // The run gives two warnings, and only the first is checked, for mentioning b.
  ASSERT_EQ(warnings.size(), 2u) << run.fErr;
  EXPECT_NE(warnings[0].find("b"), std::string::npos) << warnings[0];
  const json document = ParseDocument(run.fOut);
  ASSERT_EQ(Tables(document, "Estimates").size(), 1u);
  // Three rows: the three levels of a times the single level of b.
  EXPECT_EQ(Tables(document, "Estimates")[0]["rows"].size(), 3u);
  const std::vector<json> pairwise = Tables(document, "PairwiseComparisons");
  ASSERT_EQ(pairwise.size(), 1u);
  ASSERT_EQ(pairwise[0]["rows"].size(), 1u);
  // With no pairs to compare, the pairwise table holds one row whose only cell is the explanation.
  EXPECT_EQ(pairwise[0]["rows"][0]["cells"],
            json::parse(R"(["Pairwise comparisons are not performed because b has only one level."])"));
  // With no comparison performed, there is no overall test table at all.
  EXPECT_TRUE(Tables(document, "OverallTestResults").empty());
}

TEST(Emmeans, IncompleteDesignReportsObservedCellsOnly) {
  const json fixture = Fixture("emmeans_poisson_incomplete.json");
  ScratchDir dir;
  const RunResult run = RunKorvel({"--data", TestData("reference/warpbreaks_incomplete.csv"), "--format", "json",
                                   "--no-progress", "--command",
                                   "KORVEL breaks BY wool tension /MODEL wool tension wool*tension "
                                   "DISTRIBUTION=POISSON LINK=LOG /EMMEANS TABLES=wool*tension COMPARE=tension."},
                                  dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const std::vector<std::string> warnings = run.WarningLines();
  // The run gives exactly one warning, about tension levels that have no estimated marginal mean.
  ASSERT_EQ(warnings.size(), 1u) << run.fErr;
  EXPECT_NE(warnings[0].find("Some levels of tension have no estimated marginal mean"), std::string::npos)
      << warnings[0];
  const json document = ParseDocument(run.fOut);
  const json estimates = Tables(document, "Estimates")[0];
  const int mean = Column(estimates, "Mean");
  size_t estimable = 0;
  // Fixture request 2 flags each cell as estimable or not. A row must exist exactly when the cell
  // is estimable.
  for (const json& cell : fixture["requests"][2]["cells"]) {
    const std::vector<int> c = cell["categories"].get<std::vector<int>>();
    const json row = RowWith(estimates, {std::to_string(c[0]), std::to_string(c[1])});
    EXPECT_EQ(row.is_null(), !cell["estimable"].get<bool>()) << cell["categories"].dump();
    if (row.is_null()) continue;
    ++estimable;
    ExpectClose(Cell(row, mean), cell["mean"], cell["std_error"].get<double>(), "mean");
  }
  // The row count equals the number of estimable cells, so the table has no rows beyond those.
  EXPECT_EQ(estimates["rows"].size(), estimable);
  // Wool A compares tension L and M only.
  const json pairwise = Tables(document, "PairwiseComparisons")[0];
  // Within wool 0, tension 0 against 1 is present but 0 against 2 is absent. Within wool 1, the
  // pair 0 against 2 is present.
  EXPECT_FALSE(RowWith(pairwise, {"0", "(I) tension", "0", "(J) tension", "1"}).is_null());
  EXPECT_TRUE(RowWith(pairwise, {"0", "(I) tension", "0", "(J) tension", "2"}).is_null());
  EXPECT_FALSE(RowWith(pairwise, {"1", "(I) tension", "0", "(J) tension", "2"}).is_null());
}

} // namespace
