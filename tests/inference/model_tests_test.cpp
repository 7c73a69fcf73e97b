// The Wald tester: single contrasts with their multiple-comparison
// adjustments and limits (against values from R), critical values, and the
// overall test of an L matrix (against a direct computation with Eigen).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <Eigen/Dense>

#include "host/math/MCDistFun.h"
#include "inference/QVRModelTests.h"

namespace {

using QVR::PAdjustType;
using QVR::StatTestType;

// A symmetric 3×3 covariance, positive definite (leading minors 2, 2.91 and 2.482), so L Σ L′ is
// invertible for any L of full row rank.
MCSymMatrix Covariance() {
  Eigen::MatrixXd c(3, 3);
  c << 2.0, 0.3, -0.2, 0.3, 1.5, 0.4, -0.2, 0.4, 1.0;
  MCSymMatrix m;
  m.FromDense(c);
  return m;
}

// The shared tester uses estimates β = (1, −2, 0.5) and a 0.95 level; nu is the denominator
// degrees of freedom that only the WaldF cases set.
QVRModelTests Tester(StatTestType type = StatTestType::ChiSquare, PAdjustType adjust = PAdjustType::LSD,
                     double nu = 0.0) {
  return QVRModelTests({1.0, -2.0, 0.5}, Covariance(), type, adjust, 0.95, nu);
}

// Row widths are not checked here, which lets RefusesMisshapenL pass a row shorter than β.
MCRectMatrix Rows(const std::vector<std::vector<double>>& rows) {
  MCRectMatrix l;
  for (const auto& r : rows) l.AddRow(r);
  return l;
}

// c = 2, v = 1, m = 3: statistic 4, p = P(χ²₁ > 4); R: pchisq(4, 1, lower = FALSE),
// 3p, 1 − (1 − p)³, qnorm(0.975), qnorm(1 − 0.05/6), qnorm(0.5·0.95^(1/3) + 0.5).
struct ContrastCase {
  PAdjustType method;
  double adjusted;  // missing: left to the caller
  double critical;  // missing: no limits
};

TEST(QVRModelTests, TestContrastAdjustsAndLimits) {
  constexpr double p = 0.045500263896358473;
  const ContrastCase cases[] = {
      {PAdjustType::LSD, p, 1.9599639845400536},
      {PAdjustType::Bonferroni, 0.13650079168907542, 2.3939797998185104},
      {PAdjustType::Sidak, 0.13038416765916427, 2.3877378870708172},
      {PAdjustType::SequentialBonferroni, MCMV::gMissingValue, MCMV::gMissingValue},
      {PAdjustType::SequentialSidak, MCMV::gMissingValue, MCMV::gMissingValue},
  };
  // A new tester for each method, since the adjustment is fixed at construction.
  for (const ContrastCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    const QVRModelTests tester = Tester(StatTestType::ChiSquare, c.method);
    QVRTestStats stats = tester.NewTestStats();
    // Estimate 2, variance 1 and m = 3 contrasts, with limits asked for; since the standard error
    // is 1, the limits are 2 ± the critical value.
    ASSERT_TRUE(tester.TestContrast(2.0, 1.0, 3, stats, true));
    EXPECT_EQ(stats.fContrastEstimate, 2.0);
    EXPECT_EQ(stats.fStdError, 1.0);
    EXPECT_EQ(stats.fDF, 1.0);
    EXPECT_DOUBLE_EQ(stats.fWald, 4.0);
    EXPECT_NEAR(stats.fSig, p, 1e-15);
    if (MCMV::IsMissing(c.adjusted)) {
      EXPECT_TRUE(MCMV::IsMissing(stats.fAdjustedSig));
    } else {
      EXPECT_NEAR(stats.fAdjustedSig, c.adjusted, 1e-14);
    }
    if (MCMV::IsMissing(c.critical)) {
      EXPECT_TRUE(MCMV::IsMissing(stats.fLowerCI));
      EXPECT_TRUE(MCMV::IsMissing(stats.fUpperCI));
      EXPECT_TRUE(MCMV::IsMissing(QVRModelTests::CriticalValue(c.method, 0.05, 3)));
    } else {
      EXPECT_NEAR(QVRModelTests::CriticalValue(c.method, 0.05, 3), c.critical, 1e-12);
      EXPECT_NEAR(stats.fLowerCI, 2.0 - c.critical, 1e-12);
      EXPECT_NEAR(stats.fUpperCI, 2.0 + c.critical, 1e-12);
    }
  }
}

// Estimate 0.1 with variance 1 gives a statistic of 0.01 and p ≈ 0.92, so 20p ≈ 18.4 must be
// capped at 1; the last argument false leaves the limits missing.
TEST(QVRModelTests, TestContrastAdjustmentsStayWithinOne) {
  const QVRModelTests bonferroni = Tester(StatTestType::ChiSquare, PAdjustType::Bonferroni);
  QVRTestStats stats;
  ASSERT_TRUE(bonferroni.TestContrast(0.1, 1.0, 20, stats, false));
  EXPECT_EQ(stats.fAdjustedSig, 1.0);
  EXPECT_TRUE(MCMV::IsMissing(stats.fLowerCI));  // limits not asked for
}

// A zero or negative variance makes TestContrast return false; the standard error and df are 0,
// both limits collapse onto the estimate, and the statistic and p-value are missing.
TEST(QVRModelTests, TestContrastWithoutVariance) {
  const QVRModelTests tester = Tester();
  for (const double v : {0.0, -1e-3}) {
    QVRTestStats stats = tester.NewTestStats();
    EXPECT_FALSE(tester.TestContrast(1.5, v, 1, stats, true));
    EXPECT_EQ(stats.fContrastEstimate, 1.5);
    EXPECT_EQ(stats.fStdError, 0.0);
    EXPECT_EQ(stats.fDF, 0.0);
    EXPECT_EQ(stats.fLowerCI, 1.5);
    EXPECT_EQ(stats.fUpperCI, 1.5);
    EXPECT_TRUE(MCMV::IsMissing(stats.fWald));
    EXPECT_TRUE(MCMV::IsMissing(stats.fSig));
  }
}

// The overall statistic must equal d′(L Σ L′)⁻¹ d with d = Lβ, solved here by Eigen's LDLT.
TEST(QVRModelTests, OverallTestMatchesDirectWald) {
  const QVRModelTests tester = Tester();
  const MCRectMatrix l = Rows({{1.0, 0.0, -1.0}, {0.0, 1.0, 2.0}});
  QVRTestStats stats;
  QVR::QVRStatus status;
  ASSERT_TRUE(tester.TestLMatrix(status, l, stats).IsOK());
  const Eigen::MatrixXd lm = l.ToDense();
  const Eigen::VectorXd beta = Eigen::Vector3d(1.0, -2.0, 0.5);
  const Eigen::VectorXd d = lm * beta;
  const Eigen::MatrixXd s = lm * Covariance().ToDense() * lm.transpose();
  const double w = d.dot(s.ldlt().solve(d));
  EXPECT_NEAR(stats.fWald, w, 1e-12 * w);
  EXPECT_EQ(stats.fDF, 2.0);
  EXPECT_NEAR(stats.fSig, MCDistFun::UpperCdfChi(w, 2.0), 1e-15);
  EXPECT_TRUE(stats.fbUsedInOverall);
  // LSD: the overall adjusted value is the smaller of the two rows' p-values.
  double pMin = 1.0;
  // Each row is tested on its own as a one-degree-of-freedom chi-square to find the smallest
  // p-value.
  for (int i = 0; i < 2; ++i) {
    const double c = lm.row(i).dot(beta);
    const double v = lm.row(i) * Covariance().ToDense() * lm.row(i).transpose();
    pMin = std::min(pMin, MCDistFun::UpperCdfChi(c * c / v, 1.0));
  }
  EXPECT_NEAR(stats.fAdjustedSig, pMin, 1e-15);

  // Against a hypothesis vector h: d = Lβ − h.
  const std::vector<double> h = {0.5, -1.0};
  // With this β, d = Lβ = (0.5, −1), so h equals d and the statistic is 0; the absolute tolerance
  // 1e-12 replaces the relative one used above.
  ASSERT_TRUE(tester.TestLMatrix(status, l, stats, h).IsOK());
  const Eigen::VectorXd dh = d - Eigen::Vector2d(0.5, -1.0);
  EXPECT_NEAR(stats.fWald, dh.dot(s.ldlt().solve(dh)), 1e-12);
}

// The second row is twice the first, so L has rank 1, and the test is not marked as used in the
// overall test.
TEST(QVRModelTests, ProportionalRowsHaveRankOne) {
  const QVRModelTests tester = Tester(StatTestType::ChiSquare, PAdjustType::SequentialBonferroni);
  QVRTestStats stats;
  QVR::QVRStatus status;
  ASSERT_TRUE(tester.TestLMatrix(status, Rows({{1.0, 1.0, 0.0}, {2.0, 2.0, 0.0}}), stats).IsOK());
  EXPECT_EQ(stats.fDF, 1.0);
  EXPECT_FALSE(stats.fbUsedInOverall);
  // The same hypothesis as the first row alone: (β₀ + β₁)²/Var.
  const double v = 2.0 + 1.5 + 2 * 0.3;
  // Here c = β₀ + β₁ = 1 − 2 = −1, so c² = 1 and the expected statistic is 1/4.1.
  EXPECT_NEAR(stats.fWald, 1.0 / v, 1e-12);
  // One distinct row: m = 1, so the sequential Bonferroni value is p itself.
  EXPECT_NEAR(stats.fAdjustedSig, stats.fSig, 1e-15);
}

TEST(QVRModelTests, WaldFNeedsEnoughDegreesOfFreedom) {
  const MCRectMatrix l = Rows({{1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}});
  QVRTestStats stats;
  QVR::QVRStatus status;
  // ν = 20 ≥ r = 2: F = (ν − r + 1)/(ν r)·W on (2, 19) degrees of freedom.
  const QVRModelTests f20 = Tester(StatTestType::WaldF, PAdjustType::LSD, 20.0);
  ASSERT_TRUE(f20.TestLMatrix(status, l, stats).IsOK());
  QVRTestStats chi;
  Tester().TestLMatrix(status, l, chi);
  // 19/40 is (20 − 2 + 1)/(20 · 2); the chi-square tester keeps the default nu of 0.
  EXPECT_NEAR(stats.fWald, 19.0 / 40.0 * chi.fWald, 1e-12);
  EXPECT_NEAR(stats.fSig, MCDistFun::UpperCdfF(stats.fWald, 2.0, 19.0), 1e-15);
  // ν = 1 < r = 2: nothing is computed.
  const QVRModelTests f1 = Tester(StatTestType::WaldF, PAdjustType::LSD, 1.0);
  // With too few degrees of freedom the call still returns OK and reports df 2, but leaves the
  // statistic and the p-value missing.
  ASSERT_TRUE(f1.TestLMatrix(status, l, stats).IsOK());
  EXPECT_EQ(stats.fDF, 2.0);
  EXPECT_TRUE(MCMV::IsMissing(stats.fWald));
  EXPECT_TRUE(MCMV::IsMissing(stats.fSig));
}

TEST(QVRModelTests, RefusesMisshapenL) {
  const QVRModelTests tester = Tester();
  QVRTestStats stats;
  QVR::QVRStatus status;
  // Two columns against three estimates give an error whose integer parameters are the given
  // column count (2) and the expected one (3).
  tester.TestLMatrix(status, Rows({{1.0, 0.0}}), stats);
  EXPECT_TRUE(status.IsError());
  EXPECT_TRUE(status.HasCode(QVR::ErrorCode::LMatrixNCols));
  EXPECT_EQ(status.GetIntParam(0), 2);
  EXPECT_EQ(status.GetIntParam(1), 3);
  EXPECT_TRUE(MCMV::IsMissing(stats.fWald));

  // An L with no rows but the right width gives only a warning and df 0.
  tester.TestLMatrix(status, MCRectMatrix(0, 3), stats);
  EXPECT_TRUE(status.IsWarning());
  EXPECT_TRUE(status.HasCode(QVR::ErrorCode::LMatrixEmpty));
  EXPECT_EQ(stats.fDF, 0.0);
}

// Only element (0, 0) is set, and the row tests parameter 1, so its rank is 0: df is 0 and no
// statistic or adjusted p-value is produced, yet the test still counts as used.
TEST(QVRModelTests, RedundantParameterHasNoTest) {
  // A row on a redundant parameter (no variance): rank 0, no statistic,
  // still "used".
  const QVRModelTests tester({1.0, 0.0}, [] {
    MCSymMatrix c(2);
    c.SetElem(0, 0, 1.0);
    return c;
  }(), StatTestType::ChiSquare, PAdjustType::LSD, 0.95, 0.0);
  QVRTestStats stats;
  QVR::QVRStatus status;
  ASSERT_TRUE(tester.TestLMatrix(status, Rows({{0.0, 1.0}}), stats).IsOK());
  EXPECT_EQ(stats.fDF, 0.0);
  EXPECT_TRUE(stats.fbUsedInOverall);
  EXPECT_TRUE(MCMV::IsMissing(stats.fWald));
  EXPECT_TRUE(MCMV::IsMissing(stats.fAdjustedSig));
}

} // namespace
