// Least-squares passes (initial step, closed form), the likelihood evaluator
// (scale estimate, generalized inverse) and the all-invalid error.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>

#include "engine/passes/QVRLLGradHessian.h"
#include "engine/passes/QVRPreStatFactory.h"
#include "engine/passes/QVRStatFactory.h"
#include "stat_pass_fixture.h"

namespace {

using namespace stat_pass_test;
using QVR::QVRStatus;

PassCase Simple(DistributionType d, LinkType l) {
  PassCase c;
  c.name = "case";
  c.dist = d;
  c.link = l;
  c.estimateScale = d == DistributionType::Normal || d == DistributionType::Gamma || d == DistributionType::Tweedie;
  return c;
}

// Weighted least squares of z on the design rows, weights w, through Eigen.
Eigen::VectorXd DirectWLS(QVRDesignMatrix& dm, const std::vector<MCCommon::Record>& records,
                          const std::function<bool(const QVRDesignMatrixRow&, double&, double&)>& zw) {
  const int p = dm.GetParamSize();
  Eigen::MatrixXd xtx = Eigen::MatrixXd::Zero(p, p);
  Eigen::VectorXd xtz = Eigen::VectorXd::Zero(p);
  for (const auto& r : records) {
    QVRDesignMatrixRow row;
    QVRStatus st;
    if (!dm.GetRow(st, r, row, false).IsOK()) continue;
    double z = 0, w = 0;
    if (!zw(row, z, w)) continue;
    const Eigen::Map<const Eigen::VectorXd> x(row.fvEffectValues.data(), p);
    xtx += w * x * x.transpose();
    xtz += w * z * x;
  }
  return xtx.ldlt().solve(xtz);
}

TEST(StatPassLeastSquares, ClosedFormMatchesWeightedLeastSquaresOnBothScales) {
  const PassCase c = Simple(DistributionType::Normal, LinkType::Identity);
  const std::vector<MCCommon::Record> records = MakeRecords(c);
  QVR::QVRSettings raw = MakeSettings(c);
  raw.SetDataTransform(false);
  PassData plain(raw, records);
  QVRClosedFormFactory closed(*plain.dm);
  QVRStatus status;
  closed.Solve(status, 1.7);
  ASSERT_TRUE(status.IsOK());
  const Eigen::VectorXd direct = DirectWLS(*plain.dm, records, [](const QVRDesignMatrixRow& r, double& z, double& w) {
    z = r.fDependent - r.fOffset;
    w = r.fFreqWeight * r.fOmegaWeight;
    return true;
  });
  // The last A column aliases with the intercept, the last B column too, and
  // the last A*x column with x: the sweep sets those three to 0, so compare
  // fitted linear predictors rather than coefficients.
  const std::vector<double>& beta = closed.GetBeta();
  EXPECT_EQ(closed.GetRank(), plain.dm->GetParamSize() - 3);
  for (const auto& r : records) {
    QVRDesignMatrixRow row;
    plain.dm->GetRow(status, r, row, false);
    double a = 0, b = 0;
    for (int j = 0; j < plain.dm->GetParamSize(); ++j) {
      a += row.fvEffectValues[j] * beta[j];
      b += row.fvEffectValues[j] * direct[j];
    }
    EXPECT_NEAR(a, b, 1e-9);
  }
  // The transformed fit carried back by R gives the same coefficients.
  PassData transformed(MakeSettings(c), records);
  QVRClosedFormFactory closedT(*transformed.dm);
  closedT.Solve(status, 1.7);
  ASSERT_TRUE(status.IsOK());
  const int p = transformed.dm->GetParamSize();
  for (int i = 0; i < p; ++i) {
    double back = 0;
    for (int j = 0; j < p; ++j) back += transformed.dm->GetTransformR().GetElem(i, j) * closedT.GetBeta()[j];
    EXPECT_NEAR(back, beta[i], 1e-9) << i;
  }
}

TEST(StatPassLeastSquares, InitialStepLeavesOutZeroCountsOfThePoissonLog) {
  const PassCase c = Simple(DistributionType::Poisson, LinkType::Log);
  const std::vector<MCCommon::Record> records = MakeRecords(c);
  QVR::QVRSettings s = MakeSettings(c);
  s.SetDataTransform(false);
  PassData data(s, records);
  QVRPreStatFactory pre(*data.dm);
  QVRStatus status;
  pre.InitialBeta(status, 1.0);
  ASSERT_TRUE(status.IsOK());
  int zeros = 0;
  for (const auto& r : records) zeros += r[kY] == 0.0;
  ASSERT_GT(zeros, 0);
  EXPECT_EQ(pre.GetNBadRecords(), zeros);
  // z = log y − o with weight f ω μ0 (V = μ, g′ = 1/μ) on the other records.
  const Eigen::VectorXd direct = DirectWLS(*data.dm, records, [](const QVRDesignMatrixRow& r, double& z, double& w) {
    if (r.fDependent <= 0) return false;
    z = std::log(r.fDependent) - r.fOffset;
    w = r.fFreqWeight * r.fOmegaWeight * r.fDependent;
    return true;
  });
  for (const auto& r : records) {
    QVRDesignMatrixRow row;
    data.dm->GetRow(status, r, row, false);
    double a = 0, b = 0;
    for (int j = 0; j < data.dm->GetParamSize(); ++j) {
      a += row.fvEffectValues[j] * pre.GetBeta()[j];
      b += row.fvEffectValues[j] * direct[j];
    }
    EXPECT_NEAR(a, b, 1e-9);
  }
}

TEST(StatPassLeastSquares, ScaleEstimateSolvesTheScoreEquation) {
  // The Tweedie search starts 100 times above the scale of the data: far
  // out, where the log-likelihood in log φ is nearly flat.
  for (const auto d : {DistributionType::Normal, DistributionType::Gamma, DistributionType::Tweedie}) {
    PassCase c = Simple(d, LinkType::Log);
    c.intercept = 0.2;
    if (d == DistributionType::Tweedie) c.distParam = 1.5;
    PassData data(MakeSettings(c), MakeRecords(c));
    QVRLLGradHessian evaluator(*data.dm);
    if (d == DistributionType::Tweedie) evaluator.SetScale(100.0);
    const std::vector<double> beta = MakeBeta(c, *data.dm);
    QVRStatus status;
    evaluator.EstimateScale(status, beta);
    ASSERT_TRUE(status.IsOK());
    double ll, d1, d2;
    evaluator.GetStatFactory().ComputeScaleTerms(status, beta, evaluator.GetScale(), ll, d1, d2);
    EXPECT_NEAR(d1, 0.0, 1e-9);
    EXPECT_LT(d2, 0.0);
    if (d == DistributionType::Normal) {
      // φ = Σ f ω (y − μ)² / Σ f.
      double sum = 0, weights = 0;
      for (const auto& r : MakeRecords(c)) {
        QVRDesignMatrixRow row;
        data.dm->GetRow(status, r, row, false);
        double eta = row.fOffset;
        for (size_t j = 0; j < beta.size(); ++j) eta += row.fvEffectValues[j] * beta[j];
        sum += row.fFreqWeight * row.fOmegaWeight * std::pow(row.fDependent - std::exp(eta), 2);
        weights += row.fFreqWeight;
      }
      EXPECT_NEAR(evaluator.GetScale(), sum / weights, 1e-10 * sum / weights);
    }
  }
}

TEST(StatPassLeastSquares, InverseOfTheInformationWithItsRank) {
  PassCase c = Simple(DistributionType::Gamma, LinkType::Log);
  c.intercept = 0.2;
  PassData data(MakeSettings(c), MakeRecords(c));
  QVRLLGradHessian evaluator(*data.dm);
  QVRStatus status;
  evaluator.Compute(status, MakeBeta(c, *data.dm), 1.3, false);
  ASSERT_TRUE(status.IsOK());
  evaluator.Invert(status);
  ASSERT_TRUE(status.IsOK());
  // β (10, three of them aliased) and log φ.
  const int n = evaluator.GetHessian().GetNRows();
  EXPECT_EQ(n, data.dm->GetParamSize() + 1);
  EXPECT_EQ(evaluator.GetRank(), n - 3);
  // H G H = H.
  const Eigen::MatrixXd h = evaluator.GetHessian().ToDense();
  const Eigen::MatrixXd g = evaluator.GetInverse().ToDense();
  EXPECT_LT((h * g * h - h).cwiseAbs().maxCoeff(), 1e-9 * h.cwiseAbs().maxCoeff());
  const Eigen::VectorXd step = g * Eigen::Map<const Eigen::VectorXd>(evaluator.GetGradient().data(), n);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(evaluator.GetStep()[i], step[i], 1e-12 * (1 + std::fabs(step[i])));
}

TEST(StatPassLeastSquares, AllRecordsInvalidForTheLinkIsAnError) {
  PassCase c = Simple(DistributionType::Poisson, LinkType::Identity);
  std::vector<MCCommon::Record> records = MakeRecords(c);
  for (auto& r : records) r[kY] = 1.0;
  QVR::QVRSettings s = MakeSettings(c);
  s.SetDataTransform(false);
  PassData data(s, records);
  QVRStatFactory factory(*data.dm);
  std::vector<double> beta(data.dm->GetParamSize(), 0.0);
  beta[0] = -5.0;  // every mean negative
  QVRStatus status;
  factory.Compute(status, beta, 1.0, true, false);
  EXPECT_TRUE(status.HasCode(QVR::ErrorCode::AllInvalidRecordsForLinkFunction));
  // One record with a positive mean is enough.
  records[0][kOffset] = 10.0;
  PassData one(s, records);
  QVRStatFactory factoryOne(*one.dm);
  factoryOne.Compute(status, beta, 1.0, true, false);
  EXPECT_TRUE(status.IsOK());
  EXPECT_EQ(factoryOne.GetNBadRecords(), static_cast<int>(records.size()) - 1);
}

} // namespace
