// CRITERIA COVB=ROBUST on an ordinary model through the program: the
// Parameter Estimates, the Covariances of Parameter Estimates, the estimated
// marginal means, the matrix file and the PMML covariance all carry the
// robust (sandwich) covariance of R's fixture
// (tests/data/reference/robust_poisson_log_insurance.json, made by
// tools/reference/robust_covariance.R).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_util.h"

namespace {

using namespace clitest;

constexpr const char* kCommand =
    "KORVEL Claims BY District WITH logHolders /MODEL District logHolders DISTRIBUTION=POISSON LINK=LOG "
    "/CRITERIA COVB=ROBUST /PRINT SOLUTION COVB /EMMEANS TABLES=District SCALE=TRANSFORMED "
    "/OUTFILE MODEL='@model' COVB='@matrix'.";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// The mean of a column of a numeric CSV with a header line.
double ColumnMean(const std::string& csv, const std::string& name) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  std::istringstream header(line);
  int column = -1;
  int i = 0;
  for (std::string cell; std::getline(header, cell, ','); ++i)
    if (cell == name) column = i;
  double sum = 0.0;
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string cell;
    for (int k = 0; k <= column; ++k) std::getline(row, cell, ',');
    sum += std::stod(cell);
    ++n;
  }
  return sum / n;
}

TEST(CliRobust, EveryCovarianceReaderUsesTheSandwich) {
  const json fixture = json::parse(ReadFile(TestData("reference/robust_poisson_log_insurance.json")));
  ScratchDir dir;
  const std::string model = dir.File("model.xml");
  const std::string matrix = dir.File("covb.csv");
  const std::string command = Replace(Replace(kCommand, "@model", model), "@matrix", matrix);
  const RunResult run = RunOnReference("insurance.csv", command, "", dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  EXPECT_TRUE(run.ErrorLines().empty()) << run.fErr;
  EXPECT_TRUE(run.WarningLines().empty()) << run.fErr;
  const json document = ParseDocument(run.fOut);

  // The fixture's non-redundant parameters, their estimates and covariance.
  std::vector<std::string> names;
  std::vector<double> beta;
  for (const json& par : fixture["parameters"]) {
    if (par["redundant"].get<bool>()) continue;
    names.push_back(par["name"]);
    beta.push_back(par["estimate"]);
  }
  const json& sigma = fixture["robust_covariance"]["matrix"];
  ASSERT_EQ(sigma.size(), names.size());
  const auto tol = [](double x) { return 1e-6 * std::max(std::fabs(x), 1e-4); };

  // Parameter Estimates: robust standard errors.
  const std::vector<json> estimates = Tables(document, "ParameterEstimates");
  ASSERT_EQ(estimates.size(), 1u);
  const int se = Column(estimates[0], "Std. Error");
  ASSERT_GE(se, 0);
  for (const json& par : fixture["parameters"]) {
    const json row = Row(estimates[0], par["name"].get<std::string>());
    ASSERT_FALSE(row.is_null()) << par["name"];
    if (par["redundant"].get<bool>()) continue;
    const double expected = par["robust_std_error"];
    EXPECT_NEAR(Cell(row, se), expected, tol(expected)) << par["name"];
  }

  // Covariances of Parameter Estimates: the robust matrix.
  const std::vector<json> covariances = Tables(document, "CovariancesOfParameterEstimates");
  ASSERT_EQ(covariances.size(), 1u);
  for (size_t a = 0; a < names.size(); ++a) {
    const json row = Row(covariances[0], names[a]);
    ASSERT_FALSE(row.is_null()) << names[a];
    for (size_t b = 0; b < names.size(); ++b) {
      const double expected = sigma[a][b];
      EXPECT_NEAR(Cell(row, Column(covariances[0], names[b])), expected, tol(expected)) << names[a] << names[b];
    }
  }

  // Marginal means of District on the linear predictor scale, logHolders at
  // its mean: L = (1, e_District, mean), SE = √(L Σ L′).
  const double mean = ColumnMean(ReadFile(TestData("reference/insurance.csv")), "logHolders");
  const std::vector<json> means = Tables(document, "Estimates");
  ASSERT_EQ(means.size(), 1u);
  const int meanColumn = Column(means[0], "Mean");
  const int meanSE = Column(means[0], "Std. Error");
  for (int district = 0; district < 4; ++district) {
    std::vector<double> l(names.size(), 0.0);
    l[0] = 1.0;
    if (district < 3) l[static_cast<size_t>(district) + 1] = 1.0;
    l.back() = mean;
    double estimate = 0.0;
    double variance = 0.0;
    for (size_t a = 0; a < l.size(); ++a) {
      estimate += l[a] * beta[a];
      for (size_t b = 0; b < l.size(); ++b) variance += l[a] * sigma[a][b].get<double>() * l[b];
    }
    const json row = Row(means[0], std::to_string(district));
    ASSERT_FALSE(row.is_null()) << district;
    EXPECT_NEAR(Cell(row, meanColumn), estimate, 1e-6) << district;
    EXPECT_NEAR(Cell(row, meanSE), std::sqrt(variance), tol(std::sqrt(variance))) << district;
  }

  // The matrix file: a COV row per non-redundant parameter Pk (k counting
  // every parameter from 1), its diagonal element in column 1 + k.
  std::vector<int> positions;  // 1-based positions of the fixture's names
  for (size_t j = 0, k = 1; j < fixture["parameters"].size(); ++j, ++k)
    if (!fixture["parameters"][j]["redundant"].get<bool>()) positions.push_back(static_cast<int>(k));
  std::istringstream lines(ReadFile(matrix));
  size_t covRows = 0;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    if (cells.size() < 2 || cells[0] != "COV") continue;
    const int k = std::stoi(cells[1].substr(1));
    const size_t a = static_cast<size_t>(std::find(positions.begin(), positions.end(), k) - positions.begin());
    ASSERT_LT(a, positions.size()) << line;
    const double expected = sigma[a][a];
    EXPECT_NEAR(std::stod(cells.at(static_cast<size_t>(1 + k))), expected, tol(expected)) << line;
    ++covRows;
  }
  EXPECT_EQ(covRows, positions.size());
  EXPECT_NE(ReadFile(model).find("<PCovMatrix type=\"robust\">"), std::string::npos);
}

} // namespace
