// Post-estimation passes: deviance, Pearson chi-square and the log-likelihood
// constant against direct computation, record by record and, for responses
// given as individual trials, by subpopulation.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <map>

#include "engine/passes/QVRPostStatFactory.h"
#include "engine/passes/QVRSecondPostStatFactory.h"
#include "stat_pass_fixture.h"

namespace {

using namespace stat_pass_test;
using QVR::QVRStatus;

// Sums the offset and the effect values weighted by β over β's length, so the row must hold at
// least beta.size() effect values in β's order.
double Eta(const QVRDesignMatrixRow& row, const std::vector<double>& beta) {
  double eta = row.fOffset;
  for (size_t j = 0; j < beta.size(); ++j) eta += row.fvEffectValues[j] * beta[j];
  return eta;
}

// Checks the post pass (deviance, Pearson, constant) and the second pass (full log-likelihood)
// against sums formed record by record at the same β and φ = 1.
TEST(StatPassPost, PoissonRecordTermsAndFullLogLikelihood) {
  PassCase c;
  c.name = "Poisson";
  c.dist = DistributionType::Poisson;
  c.link = LinkType::Log;
  c.intercept = 0.3;
  const std::vector<MCCommon::Record> records = MakeRecords(c);
  PassData data(MakeSettings(c), records);
  const std::vector<double> beta = MakeBeta(c, *data.dm);
  QVRPostStatFactory post(*data.dm);
  QVRStatus status;
  post.Compute(status, beta, 1.0);
  ASSERT_TRUE(status.IsOK());
  QVRSecondPostStatFactory second(*data.dm);
  second.Compute(status, beta, 1.0);
  ASSERT_TRUE(status.IsOK());

  double deviance = 0, pearson = 0, constant = 0, full = 0;
  for (const auto& r : records) {
    QVRDesignMatrixRow row;
    data.dm->GetRow(status, r, row, false);
    const double mu = std::exp(Eta(row, beta));
    const double y = row.fDependent, fw = row.fFreqWeight * row.fOmegaWeight;
    // The y log(y/μ) term is taken as 0 at y = 0, its limit. For example, y = 2 and μ = 1 give
    // 2fω(2 log 2 − 1) ≈ 0.77fω.
    deviance += 2 * fw * ((y > 0 ? y * std::log(y / mu) : 0.0) - (y - mu));
    pearson += fw * (y - mu) * (y - mu) / mu;
    // The constant is −Σ fω log y!, the part of the Poisson log-likelihood free of μ, so `full` is
    // the kernel plus this constant.
    constant -= fw * std::lgamma(y + 1);
    full += fw * (y * std::log(mu) - mu - std::lgamma(y + 1));
  }
  EXPECT_NEAR(post.GetDeviance(), deviance, 1e-10 * deviance);
  EXPECT_NEAR(post.GetPearson(), pearson, 1e-10 * pearson);
  EXPECT_NEAR(post.GetLogLikelihoodConstant(), constant, 1e-10 * std::fabs(constant));
  EXPECT_NEAR(second.GetLogLikelihood(), full, 1e-10 * std::fabs(full));
  EXPECT_EQ(post.GetNInvalid(), 0);
}

// Binomial single dependent with two factors: six subpopulations, each
// judged on its events out of its weighted trials.
TEST(StatPassPost, BinomialSingleDependentBySubpopulation) {
  // Settings are built here rather than by MakeSettings so that the model holds exactly the two
  // factors; 3 × 2 levels give the six subpopulations.
  QVR::QVRSettings s;
  s.SetDependent(kY);
  s.AddFactor(kA, 3);
  s.AddFactor(kB, 2);
  s.SetFrequencyWeight(kFreq);
  s.SetOmegaWeight(kOmega);
  s.SetIntercept(true);
  s.SetDistribution(DistributionType::Binomial);
  s.SetLink(LinkType::Logit);
  QVR::QVRModelEffect a, b;
  a.AddFactor(kA);
  b.AddFactor(kB);
  s.AddModelEffect(a);
  s.AddModelEffect(b);
  // This PassCase only makes binomial responses for MakeRecords; the model comes from `s` above.
  PassCase c;
  c.dist = DistributionType::Binomial;
  const std::vector<MCCommon::Record> records = MakeRecords(c);
  PassData data(s, records);
  ASSERT_EQ(data.dm->GetNSubpopulations(), 6);
  std::vector<double> beta(data.dm->GetParamSize());
  // An arbitrary nonzero β: j = 0 gives 0.2 cos 1 ≈ 0.108.
  for (size_t j = 0; j < beta.size(); ++j) beta[j] = 0.2 * std::cos(1.0 + j);
  QVRPostStatFactory post(*data.dm);
  QVRStatus status;
  post.Compute(status, beta, 1.0);
  ASSERT_TRUE(status.IsOK());

  // Keyed by (A level, B level). With no offset, η depends only on the two factors, so every
  // record of a group gives the same μ and overwriting g[2] keeps it.
  std::map<std::pair<int, int>, std::array<double, 3>> groups;  // events, trials, μ
  for (const auto& r : records) {
    QVRDesignMatrixRow row;
    data.dm->GetRow(status, r, row, false);
    auto& g = groups[{static_cast<int>(r[kA]), static_cast<int>(r[kB])}];
    const double w = r[kFreq] * r[kOmega];
    g[0] += w * (r[kY] == 1.0 ? 1.0 : 0.0);
    g[1] += w;
    g[2] = 1.0 / (1.0 + std::exp(-Eta(row, beta)));
  }
  double deviance = 0, pearson = 0;
  for (const auto& [key, g] : groups) {
    const double e = g[0], n = g[1], mu = g[2];
    // The binomial deviance of a subpopulation is 2[e log(e/nμ) + (n−e) log((n−e)/(n(1−μ)))], and
    // a term whose count is 0 is dropped as its limit.
    deviance += 2 * ((e > 0 ? e * std::log(e / (n * mu)) : 0.0) + (n - e > 0 ? (n - e) * std::log((n - e) / (n * (1 - mu))) : 0.0));
    pearson += (e - n * mu) * (e - n * mu) / (n * mu * (1 - mu));
  }
  EXPECT_NEAR(post.GetDeviance(), deviance, 1e-10 * deviance);
  EXPECT_NEAR(post.GetPearson(), pearson, 1e-10 * pearson);
  // The binomial case is expected to give a log-likelihood constant of exactly 0.
  EXPECT_DOUBLE_EQ(post.GetLogLikelihoodConstant(), 0.0);
}

// Ordinal multinomial with one factor: three subpopulations with weights per
// category; Pearson Σ (o − nπ)²/(nπ) and deviance 2 Σ o log(o/(nπ)).
TEST(StatPassPost, MultinomialBySubpopulation) {
  // Only a frequency weight is set here. Four categories give three thresholds, and the one factor
  // has three levels, so there are three subpopulations.
  QVR::QVRSettings s;
  s.SetDependent(kY);
  s.AddFactor(kA, 3);
  s.SetFrequencyWeight(kFreq);
  s.SetDistribution(DistributionType::OrdinalMultinomial);
  s.SetLink(LinkType::CumLogit);
  s.SetNDepCats(4);
  QVR::QVRModelEffect a;
  a.AddFactor(kA);
  s.AddModelEffect(a);
  PassCase c;
  c.dist = DistributionType::OrdinalMultinomial;
  const std::vector<MCCommon::Record> records = MakeRecords(c);
  PassData data(s, records);
  ASSERT_EQ(data.dm->GetNSubpopulations(), 3);
  ASSERT_EQ(data.dm->GetNThresholds(), 3);
  // Three thresholds come first, then the three parameters of factor A.
  const std::vector<double> beta = {-0.9, 0.1, 1.0, 0.3, -0.2, 0.1};
  QVRPostStatFactory post(*data.dm);
  QVRStatus status;
  post.Compute(status, beta, 1.0);
  ASSERT_TRUE(status.IsOK());

  std::map<int, std::array<double, 4>> counts;
  std::map<int, double> location;
  for (const auto& r : records) {
    // Counts per level and category carry the frequency weight alone, since no ω is set.
    counts[static_cast<int>(r[kA])][static_cast<int>(r[kY])] += r[kFreq];
    QVRDesignMatrixRow row;
    data.dm->GetRow(status, r, row, false);
    double s2 = 0;
    // Slot 0 of the row is the threshold slot, and effect position k pairs with β[2 + k], so this
    // sums the location for the level.
    for (int k = 1; k < 4; ++k) s2 += row.fvEffectValues[k] * beta[2 + k];
    location[static_cast<int>(r[kA])] = s2;
  }
  double deviance = 0, pearson = 0;
  for (const auto& [level, o] : counts) {
    const double n = o[0] + o[1] + o[2] + o[3];
    double below = 0;
    for (int j = 0; j < 4; ++j) {
      // The cumulative probability γ_j = logistic(θ_j − s), with 1 for the last category, and π_j
      // = γ_j − γ_{j−1}. For example, at s = 0, γ0 ≈ 0.289 and γ1 ≈ 0.525, so π1 ≈ 0.236.
      const double gamma = j < 3 ? 1.0 / (1.0 + std::exp(-(beta[j] - location[level]))) : 1.0;
      const double pi = gamma - below;
      below = gamma;
      // An empty category adds nothing to the deviance (its limit) but still adds nπ to Pearson.
      if (o[j] > 0) deviance += 2 * o[j] * std::log(o[j] / (n * pi));
      pearson += (o[j] - n * pi) * (o[j] - n * pi) / (n * pi);
    }
  }
  EXPECT_NEAR(post.GetDeviance(), deviance, 1e-10 * deviance);
  EXPECT_NEAR(post.GetPearson(), pearson, 1e-10 * pearson);
}

} // namespace
