// The contrast coefficient matrices, the odometer over category combinations
// and the step-down adjustment, each against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/math/MCDistFun.h"
#include "inference/emmeans/QVRCombinations.h"
#include "inference/emmeans/QVRContrastGenerator.h"
#include "inference/emmeans/QVRSequentialAdjust.h"

namespace {

using QVR::ContrastType;

// Reads the matrix out row by row through GetRow, so the tests can compare plain vectors; a matrix
// with no rows gives an empty result.
std::vector<std::vector<double>> Rows(const MCRectMatrix& m) {
  std::vector<std::vector<double>> rows;
  for (int r = 0; r < m.GetNRows(); ++r) {
    std::vector<double> row;
    m.GetRow(r, row);
    rows.push_back(row);
  }
  return rows;
}

// Row count and each row's length are asserted first, so a wrong shape stops the test before
// indexing past the end; the 1e-15 tolerance means expected values such as thirds must be built in
// the same double arithmetic.
void ExpectRows(const MCRectMatrix& actual, const std::vector<std::vector<double>>& expected) {
  const auto rows = Rows(actual);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), expected[r].size());
    for (size_t j = 0; j < rows[r].size(); ++j) EXPECT_NEAR(rows[r][j], expected[r][j], 1e-15) << r << "," << j;
  }
}

// fK is the number of categories; fReference matters only to the Simple cases here.
struct GeneratorCase {
  ContrastType fType;
  int32_t fReference;
  int32_t fK;
  std::vector<std::vector<double>> fRows;
};

TEST(ContrastGenerator, RowsOfEveryType) {
  const double third = 1.0 / 3.0;
  // Pairwise lists every ordered pair, so k = 3 gives 6 rows; Simple puts −1 in the reference
  // column, whether last (2 of 3) or inside (1 of 4).
  const std::vector<GeneratorCase> cases{
      {ContrastType::Pairwise, 0, 3, {{1, -1, 0}, {1, 0, -1}, {-1, 1, 0}, {0, 1, -1}, {-1, 0, 1}, {0, -1, 1}}},
      {ContrastType::Deviation, 0, 3, {{2 * third, -third, -third}, {-third, 2 * third, -third}, {-third, -third, 2 * third}}},
      {ContrastType::Difference, 0, 4, {{-1, 1, 0, 0}, {-0.5, -0.5, 1, 0}, {-third, -third, -third, 1}}},
      {ContrastType::Helmert, 0, 4, {{1, -third, -third, -third}, {0, 1, -0.5, -0.5}, {0, 0, 1, -1}}},
      {ContrastType::Repeated, 0, 3, {{1, -1, 0}, {0, 1, -1}}},
      {ContrastType::Simple, 2, 3, {{1, 0, -1}, {0, 1, -1}}},
      {ContrastType::Simple, 1, 4, {{1, -1, 0, 0}, {0, -1, 1, 0}, {0, -1, 0, 1}}},
  };
  for (const GeneratorCase& c : cases) {
    // Tags a failure with the numeric contrast type, since one loop runs every case.
    SCOPED_TRACE(static_cast<int>(c.fType));
    MCRectMatrix m;
    ASSERT_TRUE(CreateContrastGenerator(c.fType, c.fReference, {})->Build(c.fK, m));
    ExpectRows(m, c.fRows);
  }
}

TEST(ContrastGenerator, PolynomialRowsAreOrthonormalTrends) {
  // Three equally spaced levels: (−1, 0, 1)/√2 and (1, −2, 1)/√6.
  MCRectMatrix m;
  const std::vector<double> spaced{1, 2, 3};
  ASSERT_TRUE(CreateContrastGenerator(ContrastType::Polynomial, 0, spaced)->Build(3, m));
  const double s2 = std::sqrt(2.0);
  const double s6 = std::sqrt(6.0);
  ExpectRows(m, {{-1 / s2, 0, 1 / s2}, {1 / s6, -2 / s6, 1 / s6}});

  // Unequal and huge metric values: rows orthogonal to the constant, to each
  // other and of unit length; the linear row rises with the metric.
  const std::vector<double> metric{1e200, 2e200, 4e200, 8e200, 9e200};
  ASSERT_TRUE(CreateContrastGenerator(ContrastType::Polynomial, 0, metric)->Build(5, m));
  const auto rows = Rows(m);
  for (size_t a = 0; a < rows.size(); ++a) {
    double sum = 0.0;
    for (const double v : rows[a]) sum += v;
    EXPECT_NEAR(sum, 0.0, 1e-12);
    // b runs up to a, so each pair is checked once and b == a checks unit length.
    for (size_t b = 0; b <= a; ++b) {
      double dot = 0.0;
      for (size_t j = 0; j < rows[a].size(); ++j) dot += rows[a][j] * rows[b][j];
      EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-12) << a << "," << b;
    }
  }
  // Row 0 is the linear trend: it must rise strictly in metric order.
  for (size_t j = 1; j < rows[0].size(); ++j) EXPECT_GT(rows[0][j], rows[0][j - 1]);
}

TEST(ContrastGenerator, RefusesWhatCannotBeBuilt) {
  MCRectMatrix m;
  // One category has no pair to compare.
  EXPECT_FALSE(CreateContrastGenerator(ContrastType::Pairwise, 0, {})->Build(1, m));
  // Reference 3 lies outside categories 0..2.
  EXPECT_FALSE(CreateContrastGenerator(ContrastType::Simple, 3, {})->Build(3, m));
  const std::vector<double> shortMetric{1, 2};
  EXPECT_FALSE(CreateContrastGenerator(ContrastType::Polynomial, 0, shortMetric)->Build(3, m));
  // Repeated metric values cannot give distinct polynomial trends.
  const std::vector<double> repeated{1, 2, 2};
  EXPECT_FALSE(CreateContrastGenerator(ContrastType::Polynomial, 0, repeated)->Build(3, m));
  EXPECT_EQ(m.GetNRows(), 0);
}

TEST(Combinations, LastVariableVariesFastest) {
  const std::vector<std::vector<int32_t>> categories{{0, 1}, {7}, {3, 4, 5}};
  // Only positions 0 and 2 vary, giving 2 · 3 = 6 combinations; position 1 is never written and
  // keeps −9.
  QVRCombinations odometer(categories, {0, 2});
  EXPECT_EQ(odometer.Count(), 6);
  std::vector<int32_t> out(3, -9);
  std::vector<std::vector<int32_t>> seen;
  odometer.Reset();
  while (odometer.Next(out)) seen.push_back(out);
  EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{
                      {0, -9, 3}, {0, -9, 4}, {0, -9, 5}, {1, -9, 3}, {1, -9, 4}, {1, -9, 5}}));
  // Once exhausted, Next stays false until Reset.
  EXPECT_FALSE(odometer.Next(out));
  odometer.Reset();
  ASSERT_TRUE(odometer.Next(out));
  EXPECT_EQ(out, (std::vector<int32_t>{0, -9, 3}));
  std::vector<int32_t> tooShort(2);
  odometer.Reset();
  // An output shorter than the number of variables is refused.
  EXPECT_FALSE(odometer.Next(tooShort));

  // Selecting no variables still yields one (empty) combination, returned once.
  QVRCombinations none(categories, {});
  EXPECT_EQ(none.Count(), 1);
  none.Reset();
  EXPECT_TRUE(none.Next(out));
  EXPECT_FALSE(none.Next(out));
}

// Estimates 1, 2, 3 with standard error 0.5 make each interval's half-width 0.5 times a normal
// quantile, which the checks below recover by subtracting the estimate.
std::vector<QVRTestStats> Family(const std::vector<double>& p) {
  std::vector<QVRTestStats> tests(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    tests[i].fSig = p[i];
    tests[i].fContrastEstimate = 1.0 + static_cast<double>(i);
    tests[i].fStdError = 0.5;
  }
  return tests;
}

TEST(SequentialAdjust, StepDownBonferroniAndSidak) {
  const std::vector<int32_t> all{0, 1, 2};
  // Ordered 0.01, 0.03, 0.04: 3·0.01, 2·0.03, then 0.04 raised to 0.06.
  std::vector<QVRTestStats> tests = Family({0.01, 0.04, 0.03});
  SequentialAdjust(QVR::PAdjustType::SequentialBonferroni, 0.95, 3, all, tests);
  // Checked in ascending-p order: index 0 holds 0.01, index 2 holds 0.03, index 1 holds 0.04.
  EXPECT_NEAR(tests[0].fAdjustedSig, 0.03, 1e-15);
  EXPECT_NEAR(tests[2].fAdjustedSig, 0.06, 1e-15);
  EXPECT_NEAR(tests[1].fAdjustedSig, 0.06, 1e-15);
  // Unraised steps use the Bonferroni quantile of m_s; the raised one
  // u = 1 − α p/(2 q_prev).
  EXPECT_NEAR(tests[0].fUpperCI - 1.0, 0.5 * MCDistFun::IdfStdNorm(1 - 0.05 / 6), 1e-12);
  EXPECT_NEAR(tests[2].fUpperCI - 3.0, 0.5 * MCDistFun::IdfStdNorm(1 - 0.05 / 4), 1e-12);
  // Raised step: u = 1 − 0.05 · 0.04 / (2 · 0.06) ≈ 0.98333.
  EXPECT_NEAR(tests[1].fUpperCI - 2.0, 0.5 * MCDistFun::IdfStdNorm(1 - 0.05 * 0.04 / (2 * 0.06)), 1e-12);
  EXPECT_NEAR(tests[1].fLowerCI, 2.0 - (tests[1].fUpperCI - 2.0), 1e-12);

  // Šidák uses 1 − (1 − p)^m_s: 1 − 0.99³ ≈ 0.0297, 1 − 0.97² = 0.0591, and 0.04 (m_s = 1) is
  // raised to 0.0591.
  tests = Family({0.01, 0.04, 0.03});
  SequentialAdjust(QVR::PAdjustType::SequentialSidak, 0.95, 3, all, tests);
  EXPECT_NEAR(tests[0].fAdjustedSig, 1 - std::pow(0.99, 3), 1e-15);
  EXPECT_NEAR(tests[2].fAdjustedSig, 1 - std::pow(0.97, 2), 1e-15);
  EXPECT_NEAR(tests[1].fAdjustedSig, 1 - std::pow(0.97, 2), 1e-15);
  // Šidák's raised step: u = 1 − (α/2) · ln(1 − p) / ln(1 − q_prev), with α/2 = 0.025, p = 0.04
  // and q_prev = 0.0591.
  const double u = 1 - 0.025 * std::log(0.96) / std::log(std::pow(0.97, 2));
  EXPECT_NEAR(tests[1].fUpperCI - 2.0, 0.5 * MCDistFun::IdfStdNorm(u), 1e-12);

  // Clamped to 1; a comparison without p keeps counting in m but is not adjusted.
  tests = Family({0.6, MCMV::gMissingValue, 0.9});
  SequentialAdjust(QVR::PAdjustType::SequentialBonferroni, 0.95, 3, all, tests);
  EXPECT_EQ(tests[0].fAdjustedSig, 1.0);
  EXPECT_EQ(tests[2].fAdjustedSig, 1.0);
  // The missing p stays missing rather than being adjusted.
  EXPECT_TRUE(MCMV::IsMissing(tests[1].fAdjustedSig));
}

} // namespace
