// Repeated measures through the program: the example of the user guide
// (examples/respiratory.*) gives the GEE tables of the reference fixture
// gee_binomial_exchangeable_respiratory (tools/reference/gee_reference.R);
// the same data in shuffled order give the same fit; bad repeated-measures
// data end the fit with the message and no estimates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_util.h"
#include "korvel_test_paths.h"

namespace {

using namespace clitest;


// The example's command with tight convergence, so that the estimates stand
// for the solution of the estimating equations like the fixture's.
constexpr const char* kCommand =
    "KORVEL outcome (REFERENCE=FIRST) BY treat sex WITH age baseline "
    "/MODEL treat sex age baseline DISTRIBUTION=BINOMIAL LINK=LOGIT "
    "/CRITERIA ANALYSISTYPE=ALL "
    "/REPEATED SUBJECT=center id WITHINSUBJECT=visit CORRTYPE=EXCHANGEABLE PCONVERGE=1E-12 "
    "/PRINT MODELINFO CPS FIT SUMMARY SOLUTION WORKINGCORR.";

// The tolerance is 1e-6 relative to |expected|, floored at 1e-2. So an expected 0.5 allows 5e-7,
// and any expected value under 0.01 in size, zero included, allows an absolute 1e-8.
void ExpectClose(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-6 * std::max(1e-2, std::fabs(expected))) << what;
}

// Runs the program on the given data with the example's dictionary and reads back the JSON
// document. The dictionary is always respiratory.json, so any data file passed here must keep the
// example's columns. The exit check is non-fatal, so a failed run is reported and the output file
// is still read.
json RunExample(const ScratchDir& dir, const std::string& data, const std::string& command) {
  const std::string out = dir.File("out.json");
  const RunResult r = RunKorvel({"--data", data, "--dictionary", Example("respiratory.json"), "--format", "json",
                                 "--output", out, "--no-progress", "--command", command},
                                dir);
  EXPECT_EQ(r.fExit, 0) << r.fErr;
  return ParseDocument(ReadFile(out));
}

void ExpectFixtureFit(const json& document) {
  const json fixture = json::parse(ReadFile(TestData("reference/gee_binomial_exchangeable_respiratory.json")));

  const std::vector<json> estimates = Tables(document, "ParameterEstimates");
  // Exactly one estimates table is expected; `.at(0)` below makes a table that is not there end
  // the test with an exception instead of an out-of-range read.
  ASSERT_EQ(estimates.size(), 1u);
  const json& pe = estimates[0];
  const int b = Column(pe, "B");
  const int se = Column(pe, "Std. Error");
  const json& params = fixture["parameters"];
  // Rows are matched to fixture parameters by position, so the table must list parameters in the
  // fixture's order.
  ASSERT_EQ(pe["rows"].size(), params.size());
  for (size_t j = 0; j < params.size(); ++j) {
    const json& row = pe["rows"][j];
    ExpectClose(Cell(row, b), params[j]["estimate"].get<double>(), "B " + std::to_string(j));
    // Redundant parameters are skipped, and so is the fixture's last parameter; for these rows
    // only the estimate B is compared.
    if (params[j]["redundant"].get<bool>() || j + 1 == params.size()) continue;
    ExpectClose(Cell(row, se), params[j]["robust_std_error"].get<double>(), "SE " + std::to_string(j));
  }

  // QIC and QICC rows are found by their full label text, so any change to those labels breaks the
  // lookup.
  const json fit = Tables(document, "GoodnessOfFit").at(0);
  const int value = Column(fit, "Value");
  ExpectClose(Cell(Row(fit, "Quasi Likelihood under Independence Model Criterion (QIC)"), value),
              fixture["qic"].get<double>(), "QIC");
  ExpectClose(Cell(Row(fit, "Corrected Quasi Likelihood under Independence Model Criterion (QICC)"), value),
              fixture["qicc"].get<double>(), "QICC");

  const json tests = Tables(document, "TestsOfModelEffects").at(0);
  // Both analysis types carry a "Wald Chi-Square" column, so Column gets the analysis name as a
  // third argument to pick the group. The fixture keeps the two types under the keys type1 and
  // type3.
  for (const char* analysis : {"Type I", "Type III"}) {
    const json& expected = fixture[std::string(analysis) == "Type I" ? "type1" : "type3"];
    const int chi = Column(tests, "Wald Chi-Square", analysis);
    // A negative column index means the column was not found under that analysis heading.
    ASSERT_GE(chi, 0) << analysis;
    // Only the effects listed in the fixture are compared; the Type III intercept row is checked
    // separately below.
    for (const json& e : expected) {
      const std::string name = e["effect"];
      ExpectClose(Cell(Row(tests, name), chi), e["chisq"].get<double>(), std::string(analysis) + " " + name);
    }
  }

  // The constant term's Type III hypothesis: the linear predictor averaged
  // over the levels of treat and sex with the covariates at 0, l = (1, ½, ½,
  // 0, 0) over (intercept, [treat=A], [sex=F], age, baseline); its Wald
  // statistic (l′b)² / l′Vl under the robust covariance.
  {
    const std::vector<double> l{1.0, 0.5, 0.5, 0.0, 0.0};
    // Keeps only non-redundant, non-scale estimates in fixture order, so that b lines up with the
    // rows and columns of covariance_robust.
    std::vector<double> b;
    for (const json& p : params) {
      if (!p["redundant"].get<bool>() && p["name"] != "(Scale)") b.push_back(p["estimate"].get<double>());
    }
    // Guards the alignment: the fixture must have exactly the five parameters that l weights.
    ASSERT_EQ(b.size(), l.size());
    const json& v = fixture["covariance_robust"];
    double lb = 0.0;
    double lvl = 0.0;
    // One pass builds both l′b and the quadratic form l′Vl, which is the double sum of
    // l[i]·V[i][j]·l[j].
    for (size_t i = 0; i < l.size(); ++i) {
      lb += l[i] * b[i];
      for (size_t j = 0; j < l.size(); ++j) lvl += l[i] * v[i][j].get<double>() * l[j];
    }
    // The expected value is computed here from the fixture's numbers, not read from the fixture,
    // and compared with the program's Type III intercept cell.
    ExpectClose(Cell(Row(tests, "(Intercept)"), Column(tests, "Wald Chi-Square", "Type III")), lb * lb / lvl,
                "Type III (Intercept)");
  }

  const json corr = Tables(document, "WorkingCorrelationMatrix").at(0);
  const json& r = fixture["working_correlation"];
  ASSERT_EQ(corr["rows"].size(), r.size());
  // The first row's last label names the within-subject level. This ties row 0 to visit 1.
  EXPECT_EQ(corr["rows"][0]["labels"].back(), "[ visit = 1 ]");
  for (size_t j = 0; j < r.size(); ++j) {
    for (size_t k = 0; k < r.size(); ++k) {
      // Data columns are indexed from 0, so cell k of row j is compared with R[j][k].
      ExpectClose(Cell(corr["rows"][j], static_cast<int>(k)), r[j][k].get<double>(), "R");
    }
  }

  // There are 111 subjects, each with exactly 4 measurements (the minimum equals the maximum), so
  // the correlation matrix is 4×4 and there are 111·4 = 444 cases. The same count is asserted in
  // the marginal means test.
  const json summary = Tables(document, "CorrelatedDataSummary").at(0);
  const int n = Column(summary, "N");
  EXPECT_EQ(Cell(Row(summary, "Number of Subjects"), n), 111.0);
  EXPECT_EQ(Cell(Row(summary, "Minimum"), n), 4.0);
  EXPECT_EQ(Cell(Row(summary, "Maximum"), n), 4.0);
  EXPECT_EQ(Cell(Row(summary, "Correlation Matrix Dimension"), n), 4.0);
  EXPECT_EQ(Cell(Row(summary, "id"), n), 56.0);
  EXPECT_EQ(Cell(Row(summary, "visit"), n), 4.0);
}

// The plain example run: besides the fixture fit, it checks that the model information names the
// exchangeable structure.
TEST(GEEProgram, TheExampleGivesTheReferenceFit) {
  ScratchDir dir;
  const json document = RunExample(dir, Example("respiratory.csv"), kCommand);
  ExpectFixtureFit(document);
  const json info = Tables(document, "ModelInformation").at(0);
  EXPECT_EQ(Row(info, "Working Correlation Matrix Structure")["cells"][0], "Exchangeable");
  // The row label "2" holds the second subject variable; id follows center in SUBJECT=center id.
  EXPECT_EQ(Row(info, "2")["cells"][0], "id");  // the second subject variable
}

TEST(GEEProgram, ShuffledCasesGiveTheSameFit) {
  // SORT=YES: the host sorts the cases by subject and visit.
  ScratchDir dir;
  // The header is kept aside so it stays first. Blank lines are dropped so that shuffling cannot
  // move an empty line into the middle of the data.
  std::stringstream in(ReadFile(Example("respiratory.csv")));
  std::string header;
  std::getline(in, header);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  // A fixed seed makes the permutation the same on every run, so a failure can be reproduced.
  std::mt19937 generator(20240611);
  std::shuffle(lines.begin(), lines.end(), generator);
  std::string text = header + "\n";
  for (const std::string& line : lines) text += line + "\n";
  // Only the row order changes, so the example dictionary still fits the shuffled file.
  const json document = RunExample(dir, dir.Write("shuffled.csv", text), kCommand);
  ExpectFixtureFit(document);
}

TEST(GEEProgram, LikelihoodRatioTypeGivesGeneralizedScoreTests) {
  // ANALYSISTYPE=ALL(LR) with REPEATED: the score statistics of the
  // fixture under "Generalized Score Chi-Square", compared with the null model.
  ScratchDir dir;
  std::string command = kCommand;
  // 16 is the length of "ANALYSISTYPE=ALL", which appears once in kCommand. The result is
  // "ANALYSISTYPE=ALL(LR)", with the rest of the command unchanged.
  command.replace(command.find("ANALYSISTYPE=ALL"), 16, "ANALYSISTYPE=ALL(LR)");
  const json document = RunExample(dir, Example("respiratory.csv"), command);
  const json fixture = json::parse(ReadFile(TestData("reference/gee_binomial_exchangeable_respiratory.json")));
  const json tests = Tables(document, "TestsOfModelEffects").at(0);
  // With the LR type the Wald column must be absent. The test relies on Column returning -1 for a
  // heading that is not there.
  EXPECT_EQ(Column(tests, "Wald Chi-Square", "Type III"), -1);
  for (const char* analysis : {"Type I", "Type III"}) {
    const json& expected = fixture[std::string(analysis) == "Type I" ? "type1_score" : "type3_score"];
    const int chi = Column(tests, "Generalized Score Chi-Square", analysis);
    // The significance column is looked up per analysis, because both types have a "Sig." column.
    const int sig = Column(tests, "Sig.", analysis);
    ASSERT_GE(chi, 0) << analysis;
    for (const json& e : expected) {
      const std::string name = e["effect"];
      ExpectClose(Cell(Row(tests, name), chi), e["chisq"].get<double>(), std::string(analysis) + " " + name);
      ExpectClose(Cell(Row(tests, name), sig), e["p"].get<double>(), std::string(analysis) + " p " + name);
    }
  }
  // The null-model note is searched anywhere in the serialized table, wherever the program places
  // it.
  EXPECT_NE(tests.dump().find("Compared against the null model."), std::string::npos);
}

TEST(GEEProgram, MarginalMeansUseTheRobustCovariance) {
  // The means of the treatments on the probability scale, sex averaged with
  // equal weights and the covariates at their means, and their difference,
  // computed here from the fixture's estimates and robust covariance.
  ScratchDir dir;
  std::string command = kCommand;
  // Inserts before the final character, the terminating period. So "...WORKINGCORR." becomes
  // "...WORKINGCORR /EMMEANS TABLES=treat COMPARE=treat.".
  command.insert(command.size() - 1, " /EMMEANS TABLES=treat COMPARE=treat");
  const json document = RunExample(dir, Example("respiratory.csv"), command);
  const json fixture = json::parse(ReadFile(TestData("reference/gee_binomial_exchangeable_respiratory.json")));

  // Covariate means over the 444 cases (none is left out).
  std::stringstream in(ReadFile(Example("respiratory.csv")));
  std::string line;
  std::getline(in, line);
  double sumAge = 0.0;
  double sumBaseline = 0.0;
  int n = 0;
  // n counts the data lines. Every field is parsed as a number, so the file must hold only numeric
  // codes. Fields 4 and 5 are age and baseline.
  for (; std::getline(in, line); ++n) {
    std::vector<double> v;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) v.push_back(std::stod(field));
    sumAge += v[4];
    sumBaseline += v[5];
  }
  ASSERT_EQ(n, 444);
  // Rows of L over the non-redundant parameters: intercept, [treat=A],
  // [sex=F], age, baseline.
  const std::vector<std::vector<double>> l{{1, 1, 0.5, sumAge / n, sumBaseline / n},
                                           {1, 0, 0.5, sumAge / n, sumBaseline / n}};
  // Uses the same filter as the Type III check, so beta lines up with covariance_robust.
  std::vector<double> beta;
  for (const json& p : fixture["parameters"]) {
    if (!p["redundant"].get<bool>() && p["name"] != "(Scale)") beta.push_back(p["estimate"].get<double>());
  }
  const json& v = fixture["covariance_robust"];
  // Computes a′Va under the fixture's robust covariance. It is used for each mean and for the
  // gradient of their difference.
  const auto quadratic = [&v](const std::vector<double>& a) {
    double q = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
      for (size_t j = 0; j < a.size(); ++j) q += a[i] * v[i][j].get<double>() * a[j];
    }
    return q;
  };
  std::vector<double> mu;
  std::vector<double> seMu;
  std::vector<double> gradient(beta.size(), 0.0);
  // For each row, the linear predictor goes through the inverse logit to give μ. By the delta
  // method, with dμ/dη = μ(1−μ) under the logit link, SE(μ) = μ(1−μ)·√(l′Vl).
  for (size_t c = 0; c < l.size(); ++c) {
    double eta = 0.0;
    for (size_t j = 0; j < beta.size(); ++j) eta += l[c][j] * beta[j];
    const double m = 1.0 / (1.0 + std::exp(-eta));
    mu.push_back(m);
    seMu.push_back(m * (1.0 - m) * std::sqrt(quadratic(l[c])));
    // Builds the gradient of μ_Active − μ_Placebo as μ₁(1−μ₁)·l₁ − μ₂(1−μ₂)·l₂. The sign is +1 for
    // row 0 (Active) and −1 for row 1 (Placebo).
    for (size_t j = 0; j < beta.size(); ++j) gradient[j] += (c == 0 ? 1.0 : -1.0) * m * (1.0 - m) * l[c][j];
  }

  const json estimates = Tables(document, "Estimates").at(0);
  const int mean = Column(estimates, "Mean");
  const int se = Column(estimates, "Std. Error");
  // Labels follow the order of the rows of l: Active first, Placebo second.
  const char* labels[] = {"Active", "Placebo"};
  for (size_t c = 0; c < 2; ++c) {
    ExpectClose(Cell(Row(estimates, labels[c]), mean), mu[c], std::string("mean ") + labels[c]);
    ExpectClose(Cell(Row(estimates, labels[c]), se), seMu[c], std::string("SE ") + labels[c]);
  }
  const json pairwise = Tables(document, "PairwiseComparisons").at(0);
  const int difference = Column(pairwise, "Mean Difference (I-J)");
  const int seDifference = Column(pairwise, "Std. Error");
  bool found = false;
  for (const json& row : pairwise["rows"]) {
    const std::vector<std::string> rowLabels = row["labels"].get<std::vector<std::string>>();
    if (rowLabels.size() < 3 || rowLabels[rowLabels.size() - 3] != "Active") continue;
    found = true;
    ExpectClose(Cell(row, difference), mu[0] - mu[1], "difference");
    ExpectClose(Cell(row, seDifference), std::sqrt(quadratic(gradient)), "SE of the difference");
  }
  EXPECT_TRUE(found) << pairwise.dump();
}

TEST(GEEProgram, OrdinalMultinomialWithBlockWorkingCorrelation) {
  // The cumulative logit GEE of the reference fixture
  // gee_ordinal_exchangeable_koch: thresholds and effects, robust standard
  // errors and the (J − 1)·t working correlation; FIT is not taken for this
  // model (no QIC).
  ScratchDir dir;
  const std::string out = dir.File("out.json");
  // No dictionary is passed here; the program works from the CSV alone.
  const RunResult r = RunKorvel(
      {"--data", TestData("reference/gee_ordinal_exchangeable_koch.csv"), "--format", "json", "--output", out,
       "--no-progress", "--command",
       "KORVEL y BY trt WITH day /MODEL trt day DISTRIBUTION=MULTINOMIAL LINK=CUMLOGIT "
       "/REPEATED SUBJECT=id WITHINSUBJECT=wave CORRTYPE=EXCHANGEABLE PCONVERGE=1E-12 "
       "/PRINT CPS FIT SOLUTION WORKINGCORR."},
      dir);
  // ASSERT, not EXPECT, because the rest of the test needs the output document.
  ASSERT_EQ(r.fExit, 0) << r.fErr;
  const json document = ParseDocument(ReadFile(out));
  const json fixture = json::parse(ReadFile(TestData("reference/gee_ordinal_exchangeable_koch.json")));
  const json pe = Tables(document, "ParameterEstimates").at(0);
  const int b = Column(pe, "B");
  const int se = Column(pe, "Std. Error");
  const json& params = fixture["parameters"];
  // Here only redundant parameters skip the standard error comparison; every other row is compared
  // on both B and Std. Error.
  for (size_t j = 0; j < params.size(); ++j) {
    const json& row = pe["rows"][j];
    ExpectClose(Cell(row, b), params[j]["estimate"].get<double>(), "B " + std::to_string(j));
    if (params[j]["redundant"].get<bool>()) continue;
    ExpectClose(Cell(row, se), params[j]["robust_std_error"].get<double>(), "SE " + std::to_string(j));
  }
  const json corr = Tables(document, "WorkingCorrelationMatrix").at(0);
  const json& expected = fixture["working_correlation"];
  ASSERT_EQ(corr["rows"].size(), expected.size());
  for (size_t j = 0; j < expected.size(); ++j) {
    for (size_t k = 0; k < expected.size(); ++k)
      ExpectClose(Cell(corr["rows"][j], static_cast<int>(k)), expected[j][k].get<double>(), "R");
  }
  const json summary = Tables(document, "CorrelatedDataSummary").at(0);
  // The fixture's working correlation is 8×8, and the summary must report that dimension.
  EXPECT_EQ(Cell(Row(summary, "Correlation Matrix Dimension"), Column(summary, "N")), 8.0);
  // FIT was requested, but no goodness-of-fit table may appear for this model.
  EXPECT_TRUE(Tables(document, "GoodnessOfFit").empty());
}

TEST(GEEProgram, SavedVariablesAreTheBasicScoresOfTheFit) {
  // XBPRED, MEANPRED and PEARSONRESID from the fixture's estimates, case by
  // case; LEVERAGE is not taken with REPEATED.
  ScratchDir dir;
  std::string command = kCommand;
  // Inserted before the terminating period, as in the marginal means test.
  command.insert(command.size() - 1, " /SAVE XBPRED MEANPRED PEARSONRESID LEVERAGE");
  const std::string saved = dir.File("saved.csv");
  const RunResult r =
      RunKorvel({"--data", Example("respiratory.csv"), "--dictionary", Example("respiratory.json"), "--save-data",
                 saved, "--format", "json", "--output", dir.File("out.json"), "--no-progress", "--command", command},
                dir);
  ASSERT_EQ(r.fExit, 0) << r.fErr;
  // The run still succeeds; the only sign that LEVERAGE was not taken is a message naming it on
  // standard error.
  EXPECT_NE(r.fErr.find("LEVERAGE"), std::string::npos) << r.fErr;
  const json fixture = json::parse(ReadFile(TestData("reference/gee_binomial_exchangeable_respiratory.json")));
  std::vector<double> b;  // intercept, [treat=A], [treat=P], [sex=F], [sex=M], age, baseline
  // Every fixture estimate is taken, redundant ones included, so the indices follow the comment
  // above. The redundant slots b[2] and b[4] are never used.
  for (const json& p : fixture["parameters"]) b.push_back(p["estimate"].get<double>());

  std::stringstream in(ReadFile(saved));
  std::string line;
  std::getline(in, line);
  std::vector<std::string> header;
  {
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) header.push_back(field);
  }
  // Returns a column's position in the saved header, or header.size() when the name is absent,
  // because std::find returns end().
  const auto column = [&header](const std::string& name) {
    return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const size_t xb = column("XBPredicted");
  const size_t mean = column("MeanPredicted");
  const size_t pearson = column("PearsonResidual");
  // Checks that the PearsonResidual column exists before the loop indexes it.
  ASSERT_LT(pearson, header.size()) << line;
  // Leverage must be absent: its lookup falls through to header.size().
  EXPECT_EQ(column("Leverage"), header.size());
  int n = 0;
  for (; std::getline(in, line); ++n) {
    std::vector<double> v;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) v.push_back(std::stod(field));
    // center,id,treat,sex,age,baseline,visit,outcome: codes 0 are Active and Female.
    const double eta = b[0] + (v[2] == 0 ? b[1] : 0.0) + (v[3] == 0 ? b[3] : 0.0) + b[5] * v[4] + b[6] * v[5];
    const double mu = 1.0 / (1.0 + std::exp(-eta));
    ExpectClose(v[xb], eta, "XBPredicted, case " + std::to_string(n));
    ExpectClose(v[mean], mu, "MeanPredicted, case " + std::to_string(n));
    // Binomial Pearson residual with one trial: (y−μ)/√(μ(1−μ)). For example, y = 1 and μ = 0.8
    // give 0.2/0.4 = 0.5.
    ExpectClose(v[pearson], (v[7] - mu) / std::sqrt(mu * (1.0 - mu)), "PearsonResidual, case " + std::to_string(n));
  }
  // One saved line per case: all 444 cases, none dropped.
  EXPECT_EQ(n, 444);
}

// One failing input: fName names the generated test, fData is the CSV text, fCommand is the
// command, and fExpected is a substring that must appear in an error line.
struct BadData {
  const char* fName;
  const char* fData;
  const char* fCommand;
  const char* fExpected;  // in an error line
};

// Three subjects, each measured at t = 1 and t = 2, with a constant weight column w. It is the
// base data for several cases below.
constexpr const char* kData = "s,t,y,x,w\n1,1,2,0.5,1\n1,2,3,1.5,1\n2,1,0,2,1\n2,2,4,1,1\n3,1,1,0.2,1\n3,2,2,0.1,1\n";

// In the first case subject 1 has t = 1 twice. In the second case t takes two values, so the 2×2
// fixed matrix has one off-diagonal entry, and two values cannot fill it.
const std::vector<BadData> kBadData{
    {"SameSubjectAndWithinSubjectValues", "s,t,y,x\n1,1,2,0.5\n1,1,3,1.5\n2,1,0,2\n2,2,4,1\n",
     "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /REPEATED SUBJECT=s WITHINSUBJECT=t.",
     "same subject and within-subject values"},
    {"FixedMatrixOfTheWrongOrder", kData,
     "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /REPEATED SUBJECT=s WITHINSUBJECT=t CORRTYPE=FIXED(0.5 0.2).",
     "fixed working correlation matrix is invalid"},
    // Caught when the command is checked, before any data are read.
    {"FixedValueOutsideTheUnitInterval", kData,
     "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /REPEATED SUBJECT=s WITHINSUBJECT=t CORRTYPE=FIXED(-0.2).",
     "CORRTYPE FIXED in subcommand REPEATED of command KORVEL is out of range"},
};

class GEEBadData : public ::testing::TestWithParam<BadData> {};

// A failed run must exit with status 1, name the reason in an error line, and leave no output
// file.
TEST_P(GEEBadData, TheMessageAndNoEstimates) {
  const BadData& c = GetParam();
  ScratchDir dir;
  const std::string data = dir.Write("data.csv", c.fData);
  const std::string out = dir.File("out.json");
  const RunResult r = RunKorvel(
      {"--data", data, "--format", "json", "--output", out, "--no-progress", "--command", c.fCommand}, dir);
  EXPECT_EQ(r.fExit, 1) << r.fErr;
  const std::vector<std::string> errors = r.ErrorLines();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                          [&c](const std::string& line) { return line.find(c.fExpected) != std::string::npos; }))
      << r.fErr;
  // A failed run writes no output document at all.
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Test names come from fName, so each name must be unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P(Cases, GEEBadData, ::testing::ValuesIn(kBadData),
                         [](const ::testing::TestParamInfo<BadData>& info) { return std::string(info.param.fName); });

TEST(GEEProgram, AFixedMatrixThatIsNotPositiveDefiniteGetsARidge) {
  // R = [1 .9 0; .9 1 .9; 0 .9 1] has the eigenvalue 1 − .9·√2 < 0: the fit
  // runs on the repaired matrix and the table says so.
  ScratchDir dir;
  // Four subjects with three times each, so the working correlation is 3×3. FIXED(0.9 0 0.9) fills
  // its upper triangle row by row: r12, r13, r23.
  std::string text = "s,t,y,x\n";
  const char* rows[] = {"1,1,2,0.5", "1,2,3,1.5", "1,3,1,0.3", "2,1,0,2",   "2,2,4,1",  "2,3,2,0.8",
                        "3,1,1,0.2", "3,2,2,0.1", "3,3,5,1.1", "4,1,3,0.9", "4,2,1,0.4", "4,3,2,1.7"};
  for (const char* row : rows) text += std::string(row) + "\n";
  const std::string out = dir.File("out.json");
  const RunResult r = RunKorvel({"--data", dir.Write("data.csv", text), "--format", "json", "--output", out,
                                 "--no-progress", "--command",
                                 "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON "
                                 "/REPEATED SUBJECT=s WITHINSUBJECT=t CORRTYPE=FIXED(0.9 0 0.9) "
                                 "/PRINT SOLUTION WORKINGCORR."},
                                dir);
  ASSERT_EQ(r.fExit, 0) << r.fErr;
  const json document = ParseDocument(ReadFile(out));
  const json corr = Tables(document, "WorkingCorrelationMatrix").at(0);
  // The repair is reported as text in the working correlation table. The run still yields one set
  // of estimates.
  EXPECT_NE(corr.dump().find("a ridge value was added"), std::string::npos) << corr.dump();
  EXPECT_EQ(Tables(document, "ParameterEstimates").size(), 1u);
}

TEST(GEEProgram, DifferentWeightsWithinASubjectEndTheFit) {
  ScratchDir dir;
  // Subject 1 has weights 1 and 2 on its two cases. Passing --weight w must end the fit with a
  // message mentioning the weight.
  const std::string data = dir.Write("data.csv", "s,t,y,x,w\n1,1,2,0.5,1\n1,2,3,1.5,2\n2,1,0,2,1\n2,2,4,1,1\n");
  const RunResult r = RunKorvel({"--data", data, "--weight", "w", "--no-progress", "--command",
                                 "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /REPEATED SUBJECT=s WITHINSUBJECT=t."},
                                dir);
  EXPECT_EQ(r.fExit, 1) << r.fErr;
  EXPECT_NE(r.fErr.find("weight"), std::string::npos) << r.fErr;
}

TEST(GEEProgram, AMissingSubjectValueLeavesTheCaseOut) {
  ScratchDir dir;
  // The appended case has an empty subject field, so it is excluded. Subjects 1–3 remain, and
  // Excluded counts 1.
  const std::string data = dir.Write("data.csv", std::string(kData) + ",1,3,0.7,1\n");
  const std::string out = dir.File("out.json");
  const RunResult r = RunKorvel({"--data", data, "--format", "json", "--output", out, "--no-progress", "--command",
                                 "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON "
                                 "/REPEATED SUBJECT=s WITHINSUBJECT=t CORRTYPE=EXCHANGEABLE /PRINT CPS SOLUTION."},
                                dir);
  EXPECT_EQ(r.fExit, 0) << r.fErr;
  const json document = ParseDocument(ReadFile(out));
  const json cps = Tables(document, "CaseProcessingSummary").at(0);
  EXPECT_EQ(Cell(Row(cps, "Excluded"), Column(cps, "N")), 1.0);
  const json summary = Tables(document, "CorrelatedDataSummary").at(0);
  EXPECT_EQ(Cell(Row(summary, "Number of Subjects"), Column(summary, "N")), 3.0);
  EXPECT_EQ(Tables(document, "ParameterEstimates").size(), 1u);
}

TEST(GEEProgram, AnIterationLimitWarnsAndStillShowsTheEstimates) {
  ScratchDir dir;
  const std::string out = dir.File("out.json");
  // A single iteration cannot reach PCONVERGE=1E-14. The run still exits 0, warns, and shows
  // estimates.
  const RunResult r = RunKorvel(
      {"--data", Example("respiratory.csv"), "--format", "json", "--output", out, "--no-progress", "--command",
       "KORVEL outcome (REFERENCE=FIRST) BY treat WITH age /MODEL treat age DISTRIBUTION=BINOMIAL "
       "/REPEATED SUBJECT=center id WITHINSUBJECT=visit CORRTYPE=AR(1) MAXITERATIONS=1 PCONVERGE=1E-14 "
       "/PRINT SOLUTION HISTORY."},
      dir);
  EXPECT_EQ(r.fExit, 0) << r.fErr;
  const std::vector<std::string> warnings = r.WarningLines();
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& line) {
    return line.find("maximum number of iterations") != std::string::npos;
  })) << r.fErr;
  const json document = ParseDocument(ReadFile(out));
  EXPECT_EQ(Tables(document, "ParameterEstimates").size(), 1u);
  const json history = Tables(document, "IterationHistory").at(0);
  // Two history rows: the starting values and the one iteration allowed.
  EXPECT_EQ(history["rows"].size(), 2u);  // the start and the one iteration
  // A negative index means the GEE iteration history has no "Log Likelihood" column.
  EXPECT_LT(Column(history, "Log Likelihood"), 0);
}

} // namespace
