// The sparse rows of the passes against the dense rows of the transformed
// design: for every record and random coefficients β̃ of the transformed
// design, the linear predictors from the sparse row with ψ = Aβ̃ equal those
// of the dense row with β̃ (with an intercept, without one, for the ordinal
// multinomial's thresholds, and untransformed), and the response parts agree.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/design/QVRSparseRow.h"
#include "stat_pass_fixture.h"

namespace {

using namespace stat_pass_test;
using QVR::QVRStatus;

struct RowCase {
  std::string name;
  DistributionType dist;
  LinkType link;
  bool intercept;
  bool transform;
};

class SparseRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(SparseRows, LinearPredictorsMatchTheDenseRows) {
  const RowCase& rc = GetParam();
  PassCase c;
  c.dist = rc.dist;
  c.link = rc.link;
  QVR::QVRSettings settings = MakeSettings(c);
  settings.SetIntercept(rc.intercept && rc.dist != DistributionType::OrdinalMultinomial);
  settings.SetDataTransform(rc.transform);
  const std::vector<MCCommon::Record> records = MakeRecords(c, 60);
  PassData data(settings, records);
  ASSERT_FALSE(data.status.IsError());
  const QVRDesignMatrix& dm = *data.dm;
  EXPECT_EQ(dm.GetAccumulationMap().IsIdentity(), !rc.transform);

  const int32_t p = dm.GetParamSize();
  Uniform u(99);
  std::vector<double> beta(static_cast<size_t>(p));
  for (double& b : beta) b = 4.0 * u.Next() - 2.0;
  std::vector<double> psi(static_cast<size_t>(p));
  dm.GetAccumulationMap().ToAccumulation(beta.data(), psi.data());

  const int32_t t = dm.IsMultinomial() ? dm.GetNThresholds() : 0;
  QVRDesignMatrixRow dense;
  QVRSparseRow sparse;
  dm.PrepareSparseRow(sparse);
  int checked = 0;
  for (const MCCommon::Record& record : records) {
    QVRStatus status;
    const bool denseValid = dm.GetRow(status, record, dense, false).IsOK();
    const bool sparseValid = dm.GetSparseRow(record, sparse);
    ASSERT_EQ(denseValid, sparseValid);
    if (!denseValid) continue;
    ASSERT_FALSE(sparse.fbInvalid);
    for (int32_t i = 1; i < sparse.fNNonZero; ++i) EXPECT_LT(sparse.fvPositions[i - 1], sparse.fvPositions[i]);
    EXPECT_EQ(dense.fDependent, sparse.fDependent);
    EXPECT_EQ(dense.fFreqWeight, sparse.fFreqWeight);
    EXPECT_EQ(dense.fOmegaWeight, sparse.fOmegaWeight);
    EXPECT_EQ(dense.fOffset, sparse.fOffset);
    EXPECT_EQ(dense.fCategory, sparse.fCategory);

    // x̃′β̃ over the effect positions of the dense row (the multinomial row
    // has its threshold slot first), with a scale for the tolerance.
    double denseEta = 0.0;
    double size = 1.0;
    for (int32_t k = dm.IsMultinomial() ? 1 : 0; k < dm.GetRowSize(); ++k) {
      const double term = dense.fvEffectValues[k] * beta[dm.GetParamOfRowPosition(k)];
      denseEta += term;
      size += std::fabs(term);
    }
    const double sparseEta = sparse.Dot(psi.data());
    if (t == 0) {
      EXPECT_NEAR(sparseEta, denseEta, 1e-12 * size) << rc.name;
    } else {
      // η_j = θ_j − s: the thresholds move with the centring.
      for (int32_t j = 0; j < t; ++j) EXPECT_NEAR(psi[j] - sparseEta, beta[j] - denseEta, 1e-12 * size) << rc.name;
    }
    ++checked;
  }
  EXPECT_GT(checked, 40);
}

const RowCase kRowCases[] = {
    {"InterceptTransformed", DistributionType::Poisson, LinkType::Log, true, true},
    {"NoInterceptTransformed", DistributionType::Poisson, LinkType::Log, false, true},
    {"MultinomialTransformed", DistributionType::OrdinalMultinomial, LinkType::CumLogit, false, true},
    {"InterceptUntransformed", DistributionType::Gamma, LinkType::Log, true, false},
    {"MultinomialUntransformed", DistributionType::OrdinalMultinomial, LinkType::CumProbit, false, false},
};

INSTANTIATE_TEST_SUITE_P(Designs, SparseRows, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return info.param.name; });

} // namespace
