// The ordinal multinomial: thresholds only for categories with data, and the
// expected information as the expectation of the observed one over the
// response categories.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/links/QVRLinkFunc.h"
#include "engine/families/QVRMultinomialProb.h"
#include "engine/passes/QVRStatFactory.h"
#include "stat_pass_fixture.h"

namespace {

using namespace stat_pass_test;
using QVR::QVRStatus;

PassCase Multinomial(LinkType link) {
  PassCase c;
  c.name = "multinomial";
  c.dist = DistributionType::OrdinalMultinomial;
  c.link = link;
  c.intercept = -0.7;
  return c;
}

TEST(StatPassMultinomial, EmptyCategoryHasNoThreshold) {
  const PassCase c = Multinomial(LinkType::CumLogit);
  std::vector<MCCommon::Record> records = MakeRecords(c);
  for (auto& r : records)
    if (r[kY] == 2.0) r[kY] = 3.0;  // category 2 never occurs
  PassData data(MakeSettings(c), records);
  ASSERT_FALSE(data.status.IsError());
  EXPECT_EQ(data.dm->GetNThresholds(), 2);
  EXPECT_EQ(data.dm->GetResponseCategories(), (std::vector<int32_t>{0, 1, 3}));
  // Row: the threshold slot then the 9 effect positions; parameters: 2 + 9.
  EXPECT_EQ(data.dm->GetRowSize(), 10);
  EXPECT_EQ(data.dm->GetParamSize(), 11);
  EXPECT_EQ(data.dm->GetEffectParamStart(0), 2);
  const std::vector<QVRRegrParameter> params = data.dm->GetRegrParameters();
  EXPECT_EQ(params[1].fTargetCategory, 1);
  EXPECT_EQ(params[2].fEffectIndex, 0);
  // A record of category 3 carries index 2 of the observed categories.
  QVRDesignMatrixRow row;
  QVRStatus status;
  MCCommon::Record r = records[0];
  r[kY] = 3.0;
  data.dm->GetRow(status, r, row, false);
  EXPECT_EQ(row.fCategory, 2);
  r[kY] = 4.0;  // outside the categories
  EXPECT_TRUE(data.dm->GetRow(status, r, row, false).IsWarning());
}

// Replacing every record by one copy per category k, weighted by f·π_k, turns
// the observed information into the expected one of the original data.
TEST(StatPassMultinomial, ExpectedInformationIsTheMeanObservedInformation) {
  for (const LinkType link : {LinkType::CumLogit, LinkType::CumProbit, LinkType::CumCauchit}) {
    const PassCase c = Multinomial(link);
    const std::vector<MCCommon::Record> records = MakeRecords(c);
    PassData data(MakeSettings(c), records);
    const std::vector<double> beta = MakeBeta(c, *data.dm);
    QVRStatFactory factory(*data.dm);
    QVRStatus status;
    factory.Compute(status, beta, 1.0, true, false);
    ASSERT_TRUE(status.IsOK());
    const MCSymMatrix expected = factory.GetHessian().GetHessian();

    const auto linkFunc = CreateLinkFunc(link, 0.0);
    QVRMultinomialProb prob(linkFunc.get(), 4);
    std::vector<MCCommon::Record> expanded;
    for (const auto& r : records) {
      QVRDesignMatrixRow row;
      data.dm->GetRow(status, r, row, false);
      double s = row.fOffset;
      for (int k = 1; k < data.dm->GetRowSize(); ++k) s += row.fvEffectValues[k] * beta[2 + k];
      prob.Compute(beta.data(), s);
      for (int k = 0; k < 4; ++k) {
        MCCommon::Record copy = r;
        copy[kY] = k;
        copy[kFreq] = r[kFreq] * prob.GetProbabilities()[k];
        expanded.push_back(copy);
      }
    }
    // The expanded data set must keep the design's centers and scales: its
    // weights sum per record to the original weight, so they do.
    PassData wide(MakeSettings(c), expanded);
    QVRStatFactory observed(*wide.dm);
    observed.Compute(status, beta, 1.0, false, false);
    ASSERT_TRUE(status.IsOK());
    const MCSymMatrix& h = observed.GetHessian().GetHessian();
    for (int i = 0; i < h.GetNRows(); ++i)
      for (int k = 0; k <= i; ++k)
        EXPECT_NEAR(h.GetElem(i, k), expected.GetElem(i, k), 1e-9 * (1 + std::fabs(expected.GetElem(i, k))));
  }
}

} // namespace
