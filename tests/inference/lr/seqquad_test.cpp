// Constrained estimation (QVRSeqQuad) on small Poisson and normal models:
// the edges of the constraint set (every parameter fixed, a row on an
// aliased parameter, a rank-deficient L, a constraint that leaves no record
// valid for the link), its convergence rules, the optimality conditions at
// the result, and the statistic of one test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/passes/QVRLLGradHessian.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "inference/lr/QVRLRTestResult.h"
#include "inference/lr/QVRSeqQuad.h"
#include "tests/inference/inference_test_util.h"

namespace {

using namespace inference_test;
using QVR::ErrorCode;
using QVR::QVRStatus;

// Columns: y, x1, x2, f (a factor of 3 levels).
enum { kY = 0, kX1 = 1, kX2 = 2, kF = 3 };

std::vector<MCCommon::Record> Records(bool normal) {
  std::vector<MCCommon::Record> records;
  for (int i = 0; i < 40; ++i) {
    const double x1 = 0.5 + 0.05 * i;
    const double x2 = std::sin(0.7 * i);
    const double noise = std::cos(1.3 * i + 0.4);
    const double y = normal ? 1.0 + 0.8 * x1 - 0.5 * x2 + 0.3 * noise
                            : std::floor(std::exp(0.4 + 0.6 * x1 + 0.3 * x2 + 0.5 * noise));
    records.push_back(MCCommon::Record{y, x1, x2, static_cast<double>(i % 3)});
  }
  return records;
}

// y on x1 and x2 (and f when asked), Poisson log or normal identity with the
// maximum-likelihood scale (Poisson identity with `identity`).
QVR::QVRSettings Settings(bool normal, bool factor, bool identity = false) {
  QVR::QVRSettings s;
  s.SetDependent(kY);
  s.AddCovariate(kX1);
  s.AddCovariate(kX2);
  if (factor) s.AddFactor(kF, 3);
  s.SetIntercept(true);
  s.SetDistribution(normal ? QVR::DistributionType::Normal : QVR::DistributionType::Poisson);
  s.SetLink(normal || identity ? QVR::LinkType::Identity : QVR::LinkType::Log);
  s.SetScaleType(normal ? QVR::ScaleType::MLE : QVR::ScaleType::Fixed);
  if (factor) {
    QVR::QVRModelEffect f;
    f.AddFactor(kF);
    s.AddModelEffect(f);
  }
  for (const int32_t x : {kX1, kX2}) {
    QVR::QVRModelEffect e;
    e.AddCovariate(x);
    s.AddModelEffect(e);
  }
  SetEstimation(s);
  s.SetDataTransform(false);
  s.SetTestConvTol(1e-12);
  return s;
}

// A fitted model and a constrained estimation on its likelihood passes.
struct Constrained {
  BuiltModel fModel;
  std::unique_ptr<QVRLLGradHessian> fpPasses;
  std::unique_ptr<QVRSeqQuad> fpSQP;
  QVRStatus fStatus;

  Constrained(QVR::QVRSettings settings, bool normal, const MCRectMatrix& l, std::vector<double> c, bool gee = false)
      : fModel(std::move(settings), Records(normal)) {
    QVROptimizerForQVRM& fit = *fModel.Algorithm().GetFittedOptimizer();
    const int32_t p = fit.GetNParams();
    const MCBitSet nonRedundant = fit.GetFinalRedundancy().GetSubset(0, p);
    fpPasses = std::make_unique<QVRLLGradHessian>(fit.GetDesignMatrix());
    fpPasses->SetRedundancy(nonRedundant);
    fpSQP = std::make_unique<QVRSeqQuad>(fModel.fSettings, *fpPasses, gee);
    fpSQP->SetConstraints(l, std::move(c));
    fpSQP->SetNonRedundant(nonRedundant);
    if (fit.IsScaleEstimated()) fpSQP->SetAncillary(QVRSeqQuad::Ancillary::LogScale);
    if (!fpSQP->IsValidLMatrix()) {
      fStatus = QVRStatus(ErrorCode::LMatrixNotExist, true);
      return;
    }
    MCSymMatrix sscp;
    fit.ComputeExtendedSSCP(fStatus, sscp);
    if (fpSQP->ComputeInitial(fStatus, sscp, fit.GetScale(), MCMV::gMissingValue).IsError()) return;
    fpSQP->Estimate(fStatus);
  }
  QVROptimizerForQVRM& Fit() { return *fModel.Algorithm().GetFittedOptimizer(); }
};

MCRectMatrix Matrix(int rows, int cols, std::initializer_list<double> values) {
  MCRectMatrix m(rows, cols);
  int k = 0;
  for (const double v : values) {
    m.SetElem(k / cols, k % cols, v);
    ++k;
  }
  return m;
}

TEST(SeqQuad, UnconstrainedReachesTheFit) {
  Constrained run(Settings(false, true), false, MCRectMatrix(0, 6), {});
  ASSERT_TRUE(run.fStatus.IsOK()) << run.fStatus.GetCode();
  EXPECT_EQ(run.fpSQP->GetStopping(), QVR::QVRStoppingCriterion::Converged);
  EXPECT_NEAR(run.fpSQP->GetLogLikelihood(), run.Fit().GetLogLikelihood(), 1e-9);
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(run.fpSQP->GetEstimates()[j], run.Fit().GetEstimates()[j], 1e-6);
}

// L of full rank p: the constraints alone fix β; the log-likelihood is the
// one of β = c, and a maximum-likelihood scale is the mean squared residual.
TEST(SeqQuad, FullRankLFixesEveryParameter) {
  const std::vector<double> c{0.2, 0.5, -0.3};
  const MCRectMatrix identity = Matrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  for (const bool normal : {false, true}) {
    SCOPED_TRACE(normal ? "normal" : "Poisson");
    Constrained run(Settings(normal, false), normal, identity, c);
    ASSERT_TRUE(run.fStatus.IsOK()) << run.fStatus.GetCode();
    EXPECT_EQ(run.fpSQP->GetNConstraints(), 3);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(run.fpSQP->GetEstimates()[j], c[j], 1e-12);
    double ll = 0.0;
    double rss = 0.0;
    const std::vector<MCCommon::Record> records = Records(normal);
    for (const MCCommon::Record& r : records) {
      const double eta = c[0] + c[1] * r[kX1] + c[2] * r[kX2];
      ll += r[kY] * eta - std::exp(eta);  // Poisson kernel y log μ − μ
      rss += (r[kY] - eta) * (r[kY] - eta);
    }
    if (normal) {
      const double n = static_cast<double>(records.size());
      EXPECT_NEAR(run.fpSQP->GetScale(), rss / n, 1e-8 * rss / n);
      ll = -0.5 * n * (std::log(rss / n) + 1.0);  // kernel −½Σ[log φ + (y − μ)²/φ] at φ = rss/n
    }
    EXPECT_NEAR(run.fpSQP->GetLogLikelihood(), ll, 1e-8 * std::fabs(ll));
  }
}

// A row of L that only touches an aliased parameter constrains nothing: the
// result is that of the other rows alone, with one constraint counted. At
// the result L β = 0 and the gradient on the estimated parameters is L′λ.
TEST(SeqQuad, RowOnRedundantParameterConstrainsNothing) {
  // Parameters: intercept, f=0, f=1, f=2 (aliased), x1, x2.
  const MCRectMatrix one = Matrix(1, 6, {0, 1, -1, 0, 0, 0});
  const MCRectMatrix two = Matrix(2, 6, {0, 1, -1, 0, 0, 0, 0, 0, 0, 1, 0, 0});
  Constrained a(Settings(false, true), false, one, {});
  Constrained b(Settings(false, true), false, two, {});
  ASSERT_TRUE(a.fStatus.IsOK()) << a.fStatus.GetCode();
  ASSERT_TRUE(b.fStatus.IsOK()) << b.fStatus.GetCode();
  EXPECT_EQ(a.fpSQP->GetNConstraints(), 1);
  EXPECT_EQ(b.fpSQP->GetNConstraints(), 1);
  EXPECT_NEAR(a.fpSQP->GetLogLikelihood(), b.fpSQP->GetLogLikelihood(), 1e-10);
  EXPECT_LT(a.fpSQP->GetLogLikelihood(), a.Fit().GetLogLikelihood());
  const std::vector<double>& beta = b.fpSQP->GetEstimates();
  EXPECT_NEAR(beta[1] - beta[2], 0.0, 1e-12);
  EXPECT_EQ(beta[3], 0.0);
  const std::vector<double>& g = b.fpSQP->GetGradient();
  ASSERT_EQ(b.fpSQP->GetLagrangeMultipliers().size(), 1u);
  const double lambda = b.fpSQP->GetLagrangeMultipliers()[0];
  const std::vector<double> expected{0.0, lambda, -lambda, 0.0, 0.0, 0.0};
  for (const int j : {0, 1, 2, 4, 5}) EXPECT_NEAR(g[j], expected[j], 1e-6) << j;
}

TEST(SeqQuad, RejectsLWithoutFullRowRank) {
  QVR::QVRSettings settings = Settings(false, false);
  BuiltModel model(settings, Records(false));
  QVRLLGradHessian passes(model.Algorithm().GetFittedOptimizer()->GetDesignMatrix());
  const struct {
    const char* fName;
    MCRectMatrix fL;
  } cases[] = {
      {"proportional rows", Matrix(2, 3, {0, 1, 1, 0, 2, 2})},
      {"zero row", Matrix(2, 3, {0, 1, 0, 0, 0, 0})},
      {"more rows than parameters", Matrix(4, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1})},
  };
  for (const auto& c : cases) {
    QVRSeqQuad sqp(model.fSettings, passes);
    sqp.SetConstraints(c.fL);
    EXPECT_FALSE(sqp.IsValidLMatrix()) << c.fName;
  }
}

// Every record invalid for the identity link of a Poisson model at the
// constrained start: the estimation ends with that error.
TEST(SeqQuad, ConstraintWithoutValidRecordsIsAnError) {
  Constrained run(Settings(false, false, true), false, Matrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), {-1.0, -0.5, 0.0});
  EXPECT_TRUE(run.fStatus.IsError());
  EXPECT_TRUE(run.fStatus.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction)) << run.fStatus.GetCode();
}

// A test tolerance of 0 ends after the start's evaluation: the weighted
// least-squares solution under the constraints, below the maximum.
TEST(SeqQuad, ZeroToleranceStopsAtTheStart) {
  const MCRectMatrix l = Matrix(1, 3, {0, 1, 1});
  QVR::QVRSettings zero = Settings(false, false);
  zero.SetTestConvTol(0.0);
  Constrained start(zero, false, l, {});
  Constrained full(Settings(false, false), false, l, {});
  ASSERT_TRUE(start.fStatus.IsOK());
  ASSERT_TRUE(full.fStatus.IsOK());
  EXPECT_EQ(start.fpSQP->GetNIterations(), 0);
  EXPECT_EQ(start.fpSQP->GetStopping(), QVR::QVRStoppingCriterion::Converged);
  EXPECT_NEAR(start.fpSQP->GetEstimates()[1] + start.fpSQP->GetEstimates()[2], 0.0, 1e-12);
  EXPECT_GT(full.fpSQP->GetNIterations(), 0);
  EXPECT_LT(start.fpSQP->GetLogLikelihood(), full.fpSQP->GetLogLikelihood());
}

// Estimating equations take every step whole and stop on the parameter
// change; on a likelihood they reach the same constrained maximum.
TEST(SeqQuad, EstimatingEquationModeReachesTheSameSolution) {
  const MCRectMatrix l = Matrix(1, 3, {0, 1, -2});
  QVR::QVRSettings settings = Settings(false, false);
  settings.SetGEEParamConvTol(1e-12);
  Constrained likelihood(settings, false, l, {});
  Constrained equations(settings, false, l, {}, true);
  ASSERT_TRUE(likelihood.fStatus.IsOK());
  ASSERT_TRUE(equations.fStatus.IsOK()) << equations.fStatus.GetCode();
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(equations.fpSQP->GetEstimates()[j], likelihood.fpSQP->GetEstimates()[j], 1e-8) << j;
}

TEST(LRTestResult, StatisticRules) {
  QVRLRTestResult negative;
  negative.Compute(-10.0, -9.99999, 2.0, false, 0.0);  // the restricted fit numerically better
  EXPECT_EQ(negative.fChiSquare, 0.0);
  EXPECT_EQ(negative.fSig, 1.0);
  EXPECT_TRUE(MCMV::IsMissing(negative.fF));

  QVRLRTestResult zeroDF;
  zeroDF.Compute(-10.0, -12.0, 0.0, true, 20.0);
  EXPECT_EQ(zeroDF.fChiSquare, 0.0);
  EXPECT_EQ(zeroDF.fDF, 0.0);
  EXPECT_TRUE(MCMV::IsMissing(zeroDF.fSig));

  QVRLRTestResult f;
  f.Compute(-10.0, -13.0, 2.0, true, 20.0);
  EXPECT_DOUBLE_EQ(f.fChiSquare, 6.0);
  EXPECT_NEAR(f.fSig, std::exp(-3.0), 1e-14);  // χ²₂ tail e^(−x/2)
  EXPECT_DOUBLE_EQ(f.fF, 3.0);
  EXPECT_EQ(f.fDF2, 20.0);
  EXPECT_NEAR(f.fSigF, 0.0725381502864, 1e-10);  // R: pf(3, 2, 20, lower.tail = FALSE)

  QVRLRTestResult missing;
  missing.Compute(MCMV::gMissingValue, -13.0, 2.0, false, 0.0);
  EXPECT_TRUE(MCMV::IsMissing(missing.fChiSquare));
}

} // namespace
