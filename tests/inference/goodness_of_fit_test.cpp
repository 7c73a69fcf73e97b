// Goodness of fit and information criteria from given inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/settings/QVRSettings.h"
#include "inference/QVRGoodnessOfFit.h"

namespace {

using QVR::DistributionType;
using QVR::ScaleType;

QVR::QVRSettings Settings(DistributionType dist, ScaleType scale) {
  QVR::QVRSettings s;
  s.SetDistribution(dist);
  s.SetScaleType(scale);
  return s;
}

TEST(QVRGoodnessOfFit, StatisticsAndCriteria) {
  // Normal with a maximum-likelihood scale: k = 3 counts φ, df = N − k + 1.
  const QVRGoodnessOfFit gof(Settings(DistributionType::Normal, ScaleType::MLE), 10.0, 12.0, 2.0, -50.0, 20.0,
                             20.0, 3);
  EXPECT_EQ(gof.GetDegreesOfFreedom(), 18.0);
  EXPECT_DOUBLE_EQ(gof.GetScaledDeviance(), 5.0);
  EXPECT_DOUBLE_EQ(gof.GetScaledPearson(), 6.0);
  EXPECT_DOUBLE_EQ(gof.GetDeviancePerDF(), 10.0 / 18.0);
  EXPECT_DOUBLE_EQ(gof.GetPearsonPerDF(), 12.0 / 18.0);
  EXPECT_DOUBLE_EQ(gof.GetAIC(), 106.0);
  EXPECT_DOUBLE_EQ(gof.GetAICC(), 100.0 + 6.0 * 20.0 / 16.0);
  EXPECT_DOUBLE_EQ(gof.GetBIC(), 100.0 + 3.0 * std::log(20.0));
  EXPECT_DOUBLE_EQ(gof.GetCAIC(), 100.0 + 3.0 * (std::log(20.0) + 1.0));
}

TEST(QVRGoodnessOfFit, DegreesOfFreedomFollowTheEstimatedScale) {
  struct Case {
    DistributionType dist;
    ScaleType scale;
    double df;
  };
  // N = 20, k = 3. A Poisson model has no scale to estimate whatever the
  // scale type says; the deviance and Pearson scales are not counted in k.
  const Case cases[] = {{DistributionType::Gamma, ScaleType::MLE, 18.0},
                        {DistributionType::Gamma, ScaleType::Deviance, 17.0},
                        {DistributionType::Poisson, ScaleType::Fixed, 17.0},
                        {DistributionType::Poisson, ScaleType::MLE, 17.0}};
  for (const Case& c : cases) {
    const QVRGoodnessOfFit gof(Settings(c.dist, c.scale), 1.0, 1.0, 1.0, -1.0, 20.0, 20.0, 3);
    EXPECT_EQ(gof.GetDegreesOfFreedom(), c.df) << static_cast<int>(c.dist) << " " << static_cast<int>(c.scale);
  }
}

TEST(QVRGoodnessOfFit, EdgesAreMissing) {
  // df = 0: per-df values missing, scaled values finite.
  const QVRGoodnessOfFit saturated(Settings(DistributionType::Poisson, ScaleType::Fixed), 3.0, 4.0, 1.0, -10.0,
                                   5.0, 5.0, 5);
  EXPECT_EQ(saturated.GetDegreesOfFreedom(), 0.0);
  EXPECT_TRUE(MCMV::IsMissing(saturated.GetDeviancePerDF()));
  EXPECT_TRUE(MCMV::IsMissing(saturated.GetPearsonPerDF()));
  EXPECT_EQ(saturated.GetScaledDeviance(), 3.0);
  EXPECT_EQ(saturated.GetScaledPearson(), 4.0);
  // N′ ≤ k + 1: AICC missing, the others not.
  EXPECT_TRUE(MCMV::IsMissing(saturated.GetAICC()));
  const QVRGoodnessOfFit boundary(Settings(DistributionType::Poisson, ScaleType::Fixed), 3.0, 4.0, 1.0, -10.0,
                                  8.0, 6.0, 5);
  EXPECT_TRUE(MCMV::IsMissing(boundary.GetAICC()));
  EXPECT_FALSE(MCMV::IsMissing(boundary.GetAIC()));
  // A missing log-likelihood: every criterion missing. A zero scale: the
  // scaled statistics missing. A missing sum: its derived values missing.
  const QVRGoodnessOfFit missing(Settings(DistributionType::Normal, ScaleType::MLE), MCMV::gMissingValue, 4.0, 0.0,
                                 MCMV::gMissingValue, 20.0, 20.0, 3);
  EXPECT_TRUE(MCMV::IsMissing(missing.GetAIC()));
  EXPECT_TRUE(MCMV::IsMissing(missing.GetAICC()));
  EXPECT_TRUE(MCMV::IsMissing(missing.GetBIC()));
  EXPECT_TRUE(MCMV::IsMissing(missing.GetCAIC()));
  EXPECT_TRUE(MCMV::IsMissing(missing.GetScaledPearson()));
  EXPECT_TRUE(MCMV::IsMissing(missing.GetDeviancePerDF()));
  EXPECT_DOUBLE_EQ(missing.GetPearsonPerDF(), 4.0 / 18.0);
}

} // namespace
