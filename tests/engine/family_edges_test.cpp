// The guards of the families: the validity conditions of every deviance,
// log-likelihood, variance and Pearson member at y = 0 and at the boundaries,
// the sums that invalid records leave alone, the Tweedie index window and
// cache, and the factories.
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "engine/families/QVRDevianceFunc.h"
#include "engine/families/QVRFamilyGuards.h"
#include "engine/families/QVRLogLikeFunc.h"
#include "engine/families/QVRLogLikeTweedie.h"
#include "engine/families/QVRPearsonFunc.h"
#include "engine/families/QVRVarianceFunc.h"
#include "host/math/MCMV.h"

namespace {

using QVR::DistributionType;
// The missing-value marker; ExpectValue compares it exactly, not within a tolerance.
constexpr double kMissing = MCMV::gMissingValue;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An expected missing value must match exactly. Any other expected value gets a relative tolerance
// of 1e-13, with an absolute floor when |expected| is below 1.
void ExpectValue(double value, double expected, const std::string& what) {
  if (expected == kMissing) {
    EXPECT_EQ(value, kMissing) << what;
  } else {
    EXPECT_NEAR(value, expected, 1e-13 * std::max(1.0, std::fabs(expected))) << what;
  }
}

// ---------------------------------------------------------------------------
// Deviance: each case is one record added to a fresh accumulator. A valid
// record makes the sum its contribution; an invalid one returns the missing
// value and leaves the sum at 0.

struct DevianceEdge {
  std::string what;
  DistributionType dist;
  double param;
  double mu, y, f, w, m;
  double expected;
};

// Fields are mu, y, f, w, m in AddRecord's order. Worked values: normal (4 - 1)²·2·0.5 = 9;
// binomial y = 0 gives -2·2·1.5·3·log(1 - 0.2) = -18 log 0.8; inverse Gaussian (1 + 2)²/(1·4)·2 =
// 4.5; Poisson y = 0 gives 2·2·1.5·2.5 = 15; negative binomial y = 0 gives 2·1.5/0.5·log(1 +
// 0.5·2) = 6 log 2; Tweedie y = 0 gives 2·2·1.5·4^0.5/0.5 = 24.
const std::vector<DevianceEdge> kDevianceEdges = {
    {"normal", DistributionType::Normal, 0, 1, 4, 2, 0.5, 1, 9},
    {"binomial y = mu = 0.5 adds 0", DistributionType::Binomial, 0, 0.5, 0.5, 1, 1, 1, 0},
    {"binomial mu = 1", DistributionType::Binomial, 0, 1.0, 0.5, 1, 1, 1, kMissing},
    {"binomial mu = 0", DistributionType::Binomial, 0, 0.0, 0.0, 1, 1, 1, kMissing},
    {"binomial missing trials", DistributionType::Binomial, 0, 0.4, 0.5, 1, 1, kMissing, kMissing},
    {"binomial y = 0", DistributionType::Binomial, 0, 0.2, 0.0, 2, 1.5, 3, -18 * std::log(0.8)},
    {"binomial y = 1", DistributionType::Binomial, 0, 0.2, 1.0, 2, 1.5, 3, -18 * std::log(0.2)},
    {"binomial y outside [0, 1] adds nothing", DistributionType::Binomial, 0, 0.2, 1.5, 1, 1, 1, 0},
    {"gamma y = mu", DistributionType::Gamma, 0, 2.5, 2.5, 1, 1, 1, 0},
    {"gamma y = 0", DistributionType::Gamma, 0, 2.5, 0, 1, 1, 1, kMissing},
    {"gamma mu = 0", DistributionType::Gamma, 0, 0, 2.5, 1, 1, 1, kMissing},
    {"inverse Gaussian negative mean", DistributionType::InverseGaussian, 0, -2, 1, 2, 1, 1, 4.5},
    {"inverse Gaussian mu = 0", DistributionType::InverseGaussian, 0, 0, 1, 1, 1, 1, kMissing},
    {"inverse Gaussian y = 0", DistributionType::InverseGaussian, 0, 1, 0, 1, 1, 1, kMissing},
    {"Poisson y = 0 adds 2fw mu", DistributionType::Poisson, 0, 2.5, 0, 2, 1.5, 1, 15},
    {"Poisson y = mu = 0", DistributionType::Poisson, 0, 0, 0, 1, 1, 1, 0},
    {"Poisson y = 3, mu = 0", DistributionType::Poisson, 0, 0, 3, 1, 1, 1, kMissing},
    {"Poisson negative y", DistributionType::Poisson, 0, 1, -1, 1, 1, 1, kMissing},
    {"Poisson negative mu", DistributionType::Poisson, 0, -1, 0, 1, 1, 1, kMissing},
    {"Poisson zero weight", DistributionType::Poisson, 0, 1, 2, 0, 1, 1, kMissing},
    {"negbin y = 0", DistributionType::NegativeBinomial, 0.5, 2, 0, 1, 1.5, 1, 6 * std::log(2.0)},
    {"negbin y = mu is a valid zero", DistributionType::NegativeBinomial, 0.5, 3, 3, 1, 1, 1, 0},
    {"negbin y > 0, mu = 0", DistributionType::NegativeBinomial, 0.5, 0, 2, 1, 1, 1, kMissing},
    {"negbin negative y", DistributionType::NegativeBinomial, 0.5, 1, -1, 1, 1, 1, kMissing},
    {"negbin y = 0, k = 0", DistributionType::NegativeBinomial, 0, 1, 0, 1, 1, 1, kMissing},
    {"negbin y > 0, k = 0", DistributionType::NegativeBinomial, 0, 1, 2, 1, 1, 1, kMissing},
    {"negbin y = 0, 1 + k mu <= 0", DistributionType::NegativeBinomial, 0.5, -3, 0, 1, 1, 1, kMissing},
    {"Tweedie y = 0", DistributionType::Tweedie, 1.5, 4, 0, 2, 1.5, 1, 24},
    {"Tweedie y = mu", DistributionType::Tweedie, 1.5, 4, 4, 1, 1, 1, 0},
    {"Tweedie p = 2", DistributionType::Tweedie, 2.0, 4, 1, 1, 1, 1, kMissing},
    {"Tweedie p = 1", DistributionType::Tweedie, 1.0, 4, 1, 1, 1, 1, kMissing},
    {"Tweedie mu = 0", DistributionType::Tweedie, 1.5, 0, 1, 1, 1, 1, kMissing},
    {"Tweedie negative y", DistributionType::Tweedie, 1.5, 2, -1, 1, 1, 1, kMissing},
    {"Tweedie negative mu", DistributionType::Tweedie, 1.5, -2, 1, 1, 1, 1, kMissing},
    {"multinomial single record", DistributionType::OrdinalMultinomial, 0, 0.5, 1, 1, 1, 1, kMissing},
};

TEST(FamilyEdges, DevianceValidityAndSums) {
  for (const DevianceEdge& c : kDevianceEdges) {
    const auto deviance = CreateDevianceFunc(c.dist, c.param);
    ASSERT_NE(deviance, nullptr) << c.what;
    // On a fresh accumulator the returned value and the sum coincide, and a missing return must
    // leave the sum at 0.
    ExpectValue(deviance->AddRecord(c.mu, c.y, c.f, c.w, c.m), c.expected, c.what);
    ExpectValue(deviance->GetSum(), c.expected == kMissing ? 0.0 : c.expected, c.what + ": sum");
  }
}

TEST(FamilyEdges, DevianceSumsAccumulateAndReset) {
  QVRDeviancePoisson deviance;
  // Adds 2·2.5 = 5 for y = 0.
  deviance.AddRecord(2.5, 0, 1, 1, 1);
  EXPECT_EQ(deviance.AddRecord(0, 3, 1, 1, 1), kMissing);
  // AddRecord returns the running sum. The invalid record at mu = 0 left it at 5, and mu = 1 with
  // y = 0 adds 2, giving 7.
  EXPECT_DOUBLE_EQ(deviance.AddRecord(1.0, 0, 1, 1, 1), 7.0);
  deviance.Reset();
  EXPECT_EQ(deviance.GetSum(), 0.0);

  // Multinomial records.
  QVRDevianceMultinomial multinomial;
  const std::vector<double> o = {3, 0, 5, 2};
  const std::vector<double> pi = {0.2, 0.1, 0.4, 0.3};
  const std::vector<double> shortPi = {0.5, 0.5};
  // Probabilities of the wrong length are refused. With n = 0 nothing is added, and the sum, still
  // 0, is returned.
  EXPECT_EQ(multinomial.AddMultinomialRecord(o, shortPi, 10), kMissing);
  EXPECT_EQ(multinomial.AddMultinomialRecord(o, pi, 0), 0.0);
  const std::vector<double> zeroPi = {0.0, 0.1, 0.6, 0.3}; // the observed 3 has no probability
  // The category with probability 0 is skipped, and the zero count adds nothing. The rest give the
  // terms 2·o·log(o/(n pi)): 2·5·log(5/6) + 2·2·log(2/3).
  EXPECT_NEAR(multinomial.AddMultinomialRecord(o, zeroPi, 10),
              10 * std::log(5 / 6.0) + 4 * std::log(2 / 3.0), 1e-13);
  // Single-response accumulators refuse multinomial records.
  EXPECT_EQ(deviance.AddMultinomialRecord(o, pi, 10), kMissing);
}

// The usable values are the finite doubles other than the missing value (the
// lowest double, the one just above it is usable); a running sum takes only
// usable terms, stays missing once missing, and is left as it was by a term
// that would overflow it.
TEST(FamilyEdges, UsableValuesAndGuardedSums) {
  using QVRFamilyGuards::Accumulate;
  using QVRFamilyGuards::Usable;
  const double lowest = std::numeric_limits<double>::lowest();
  const double largest = std::numeric_limits<double>::max();
  // Signed zeros, denormals, the largest double and the value just above the lowest are all
  // usable.
  for (const double x : {0.0, -0.0, 1.0, -1.0, largest, std::nextafter(lowest, 0.0),
                         std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min()}) {
    EXPECT_TRUE(Usable(x)) << x;
  }
  // NaN of either sign, both infinities, the missing value and the lowest double are all unusable.
  for (const double x : {kMissing, lowest, kNaN, -kNaN, HUGE_VAL, -HUGE_VAL}) EXPECT_FALSE(Usable(x)) << x;

  double sum = 1.0;
  // Accumulate returns the new sum as well as storing it.
  EXPECT_EQ(Accumulate(sum, 2.0), 3.0);
  for (const double bad : {kMissing, kNaN, HUGE_VAL, -HUGE_VAL}) {
    // An unusable term gives missing but leaves the sum at 3, so one bad record does not erase the
    // earlier ones.
    EXPECT_EQ(Accumulate(sum, bad), kMissing) << bad;
    EXPECT_EQ(sum, 3.0) << bad;
  }
  double large = largest;
  // largest + largest would overflow to infinity, so the term is refused and the sum stays at
  // largest.
  EXPECT_EQ(Accumulate(large, largest), kMissing);  // would overflow
  EXPECT_EQ(large, largest);
  double missing = kMissing;
  // A missing sum stays missing; a later usable term does not revive it.
  EXPECT_EQ(Accumulate(missing, 1.0), kMissing);
  EXPECT_EQ(missing, kMissing);
}

// ---------------------------------------------------------------------------
// Log-likelihood: one operation on a fresh accumulator reset to phi.

enum class LLOp { Kernel, NonKernel, D1, D2 };

struct LogLikeEdge {
  std::string what;
  DistributionType dist;
  double param;
  LLOp op;
  double y, mu, f, w, n, r, phi;
  double expected;
};

// log 3!, for y = 3 in the Poisson and negative binomial normalising constants.
const double kLog6 = std::log(6.0);
// log C(10, 3) = log 120, used for the binomial normalising constant below.
const double kLogC10_3 = std::log(120.0);

// Fields follow AddKernel(y, mu, f, w) and AddNonKernel(y, f, w, n, r), with phi passed to Reset.
// Worked values: normal kernel at y = mu with f 2, w 4, phi 2 is -log(2/4) = log 2; binomial
// kernel (2·3/1.5)·log 0.5 = 4 log 0.5; binomial non-kernel 2 log C(10, 3); Poisson y = 0 kernel
// -(f·w/phi)·mu, 1 at mu = -1 with no sign check; Poisson and negbin non-kernel at y = 3 give
// -(2·1.5/3)·log 3! = -log 6.
const std::vector<LogLikeEdge> kLogLikeEdges = {
    {"normal non-kernel whatever y", DistributionType::Normal, 0, LLOp::NonKernel, -1e10, 0, 2, 1, 0, 0, 1, -2 * 0.9189385332046728},
    {"normal non-kernel NaN y", DistributionType::Normal, 0, LLOp::NonKernel, kNaN, 0, 1, 1, 0, 0, 1, -0.9189385332046728},
    {"normal kernel w = 0", DistributionType::Normal, 0, LLOp::Kernel, 1, 1, 1, 0, 0, 0, 1, kMissing},
    {"normal kernel phi = 0", DistributionType::Normal, 0, LLOp::Kernel, 1, 1, 1, 1, 0, 0, 0, kMissing},
    {"normal kernel y = mu", DistributionType::Normal, 0, LLOp::Kernel, 1, 1, 2, 4, 0, 0, 2, std::log(2.0)},
    {"inverse Gaussian kernel y = 0", DistributionType::InverseGaussian, 0, LLOp::Kernel, 0, 1, 1, 1, 0, 0, 1, kMissing},
    {"inverse Gaussian kernel mu = 0", DistributionType::InverseGaussian, 0, LLOp::Kernel, 1, 0, 1, 1, 0, 0, 1, kMissing},
    {"inverse Gaussian kernel y = mu = 1", DistributionType::InverseGaussian, 0, LLOp::Kernel, 1, 1, 2, 1, 0, 0, 1, 0},
    {"inverse Gaussian d/dlog phi mu = 0", DistributionType::InverseGaussian, 0, LLOp::D1, 1, 0, 1, 1, 0, 0, 1, kMissing},
    {"gamma kernel y = 0", DistributionType::Gamma, 0, LLOp::Kernel, 0, 1, 1, 1, 0, 0, 1, kMissing},
    {"gamma kernel mu = 0", DistributionType::Gamma, 0, LLOp::Kernel, 1, 0, 1, 1, 0, 0, 1, kMissing},
    {"gamma kernel w = 0", DistributionType::Gamma, 0, LLOp::Kernel, 1, 1, 1, 0, 0, 0, 1, kMissing},
    {"gamma kernel exponential", DistributionType::Gamma, 0, LLOp::Kernel, 2, 4, 1, 1, 0, 0, 1, std::log(0.5) - 0.5},
    {"gamma non-kernel y = 0", DistributionType::Gamma, 0, LLOp::NonKernel, 0, 1, 1, 1, 0, 0, 1, kMissing},
    {"gamma non-kernel", DistributionType::Gamma, 0, LLOp::NonKernel, std::exp(1.0), 1, 3, 1, 0, 0, 1, -3},
    {"gamma d/dlog phi y = 0", DistributionType::Gamma, 0, LLOp::D1, 0, 1, 1, 1, 0, 0, 1, kMissing},
    {"gamma second w = 0", DistributionType::Gamma, 0, LLOp::D2, 1, 1, 1, 0, 0, 0, 1, kMissing},
    {"binomial kernel y = 0, mu = 0", DistributionType::Binomial, 0, LLOp::Kernel, 0, 0, 1, 1, 0, 0, 1, 0},
    {"binomial kernel y = 0, mu = 1", DistributionType::Binomial, 0, LLOp::Kernel, 0, 1, 1, 1, 0, 0, 1, kMissing},
    {"binomial kernel y = 1, mu = 1", DistributionType::Binomial, 0, LLOp::Kernel, 1, 1, 1, 1, 0, 0, 1, 0},
    {"binomial kernel y = 1, mu = 0", DistributionType::Binomial, 0, LLOp::Kernel, 1, 0, 1, 1, 0, 0, 1, kMissing},
    {"binomial kernel y = 0.5, mu = 1", DistributionType::Binomial, 0, LLOp::Kernel, 0.5, 1, 1, 1, 0, 0, 1, kMissing},
    {"binomial kernel weighted", DistributionType::Binomial, 0, LLOp::Kernel, 0.5, 0.5, 2, 3, 0, 0, 1.5, 4 * std::log(0.5)},
    {"binomial non-kernel r = 0", DistributionType::Binomial, 0, LLOp::NonKernel, 0, 0, 1, 10, 10, 0, 1, 0},
    {"binomial non-kernel r = n", DistributionType::Binomial, 0, LLOp::NonKernel, 1, 0, 1, 10, 10, 10, 1, 0},
    {"binomial non-kernel r < 0", DistributionType::Binomial, 0, LLOp::NonKernel, 0, 0, 1, 10, 10, -1, 1, kMissing},
    {"binomial non-kernel r > n", DistributionType::Binomial, 0, LLOp::NonKernel, 0, 0, 1, 10, 10, 11, 1, kMissing},
    {"binomial non-kernel", DistributionType::Binomial, 0, LLOp::NonKernel, 0.3, 0, 2, 10, 10, 3, 1, 2 * kLogC10_3},
    {"binomial has no scale derivative", DistributionType::Binomial, 0, LLOp::D1, 0.3, 0.5, 1, 1, 0, 0, 1, kMissing},
    {"Poisson kernel y = 0, mu < 0", DistributionType::Poisson, 0, LLOp::Kernel, 0, -1, 2, 1.5, 0, 0, 3, 1.0},
    {"Poisson kernel y = 0", DistributionType::Poisson, 0, LLOp::Kernel, 0, 0.5, 2, 1.5, 0, 0, 3, -0.5},
    {"Poisson kernel y > 0, mu = 0", DistributionType::Poisson, 0, LLOp::Kernel, 2, 0, 1, 1, 0, 0, 1, kMissing},
    {"Poisson kernel zero multiplier", DistributionType::Poisson, 0, LLOp::Kernel, 2, 0, 0, 1, 0, 0, 1, 0},
    {"Poisson non-kernel y = 0", DistributionType::Poisson, 0, LLOp::NonKernel, 0, 0, 1, 1, 0, 0, 1, 0},
    {"Poisson non-kernel y < 0", DistributionType::Poisson, 0, LLOp::NonKernel, -1, 0, 1, 1, 0, 0, 1, kMissing},
    {"Poisson non-kernel", DistributionType::Poisson, 0, LLOp::NonKernel, 3, 0, 2, 1.5, 0, 0, 3, -kLog6},
    {"Poisson has no scale derivative", DistributionType::Poisson, 0, LLOp::D2, 3, 1, 1, 1, 0, 0, 1, kMissing},
    {"negbin kernel k = 0", DistributionType::NegativeBinomial, 0, LLOp::Kernel, 2, 1, 1, 1, 0, 0, 1, kMissing},
    {"negbin kernel mu = 0", DistributionType::NegativeBinomial, 0.5, LLOp::Kernel, 0, 0, 1, 1, 0, 0, 1, kMissing},
    {"negbin kernel y = 0", DistributionType::NegativeBinomial, 0.5, LLOp::Kernel, 0, 2, 1, 1, 0, 0, 1, -2 * std::log(2.0)},
    {"negbin non-kernel pole is the record's only", DistributionType::NegativeBinomial, 0.5, LLOp::NonKernel, -1, 0, 1, 1, 0, 0, 1, kMissing},
    {"negbin non-kernel", DistributionType::NegativeBinomial, 0.5, LLOp::NonKernel, 3, 0, 2, 1.5, 0, 0, 3, -kLog6},
    {"negbin d/dlog k with k = 0", DistributionType::NegativeBinomial, 0, LLOp::D1, 1, 1, 1, 1, 0, 0, 1, kMissing},
    {"negbin d/dlog k with phi = 0", DistributionType::NegativeBinomial, 0.5, LLOp::D1, 1, 1, 1, 1, 0, 0, 0, kMissing},
    {"multinomial kernel pi = 0", DistributionType::OrdinalMultinomial, 0, LLOp::Kernel, 0, 0, 1, 1, 0, 0, 1, kMissing},
    {"multinomial kernel pi = 1", DistributionType::OrdinalMultinomial, 0, LLOp::Kernel, 0, 1, 1, 1, 0, 0, 1, 0},
    {"multinomial kernel pi > 1", DistributionType::OrdinalMultinomial, 0, LLOp::Kernel, 0, 1.2, 1, 1, 0, 0, 1, kMissing},
    {"multinomial kernel", DistributionType::OrdinalMultinomial, 0, LLOp::Kernel, 0, 0.25, 2, 1.5, 0, 0, 3, -std::log(4.0)},
    {"multinomial non-kernel adds 0", DistributionType::OrdinalMultinomial, 0, LLOp::NonKernel, 0, 0, 1, 1, 0, 0, 1, 0},
    {"multinomial has no scale derivative", DistributionType::OrdinalMultinomial, 0, LLOp::D1, 0, 0.5, 1, 1, 0, 0, 1, kMissing},
};

TEST(FamilyEdges, LogLikelihoodValidityAndSums) {
  for (const LogLikeEdge& c : kLogLikeEdges) {
    const auto ll = CreateLogLikeFunc(c.dist, 1, c.param, QVR::LinkType::Log);
    ASSERT_NE(ll, nullptr) << c.what;
    ll->Reset(c.phi);
    double value = 0.0;
    // Exactly one operation runs per case, on an accumulator just reset to that case's phi.
    switch (c.op) {
      case LLOp::Kernel: value = ll->AddKernel(c.y, c.mu, c.f, c.w); break;
      case LLOp::NonKernel: value = ll->AddNonKernel(c.y, c.f, c.w, c.n, c.r); break;
      case LLOp::D1: value = ll->ParamDerivative(c.mu, c.y, c.f, c.w); break;
      case LLOp::D2: value = ll->ParamSecondDerivative(c.mu, c.y, c.f, c.w); break;
    }
    ExpectValue(value, c.expected, c.what);
    // An invalid record leaves both sums as they were.
    const bool addsKernel = c.op == LLOp::Kernel && c.expected != kMissing;
    // Only a valid kernel or non-kernel operation may move its own sum; derivative calls must
    // leave both sums at 0.
    const bool addsNonKernel = c.op == LLOp::NonKernel && c.expected != kMissing;
    ExpectValue(ll->GetKernel(), addsKernel ? c.expected : 0.0, c.what + ": kernel sum");
    ExpectValue(ll->GetNonKernel(), addsNonKernel ? c.expected : 0.0, c.what + ": non-kernel sum");
  }
}

// A failed log-gamma in the binomial, Poisson and multinomial normalising
// constants spoils the whole non-kernel sum, which stays missing until Reset.
TEST(FamilyEdges, FailedLogGammaMakesTheNonKernelSumMissing) {
  QVRLogLikeBinomial binomial;
  binomial.Reset(1.0);
  binomial.AddNonKernel(0.3, 1, 10, 10, 3);
  // The earlier log 120 is lost: the overflow makes the whole non-kernel sum missing.
  EXPECT_EQ(binomial.AddNonKernel(0.5, 1, 1e308, 1e308, 1), kMissing); // lnGamma(1e308) overflows
  EXPECT_EQ(binomial.GetNonKernel(), kMissing);
  // Once the sum is missing, even valid records return missing, including r = 0, which would add
  // 0.
  EXPECT_EQ(binomial.AddNonKernel(0.3, 1, 10, 10, 3), kMissing);
  EXPECT_EQ(binomial.AddNonKernel(0.0, 1, 10, 10, 0), kMissing);
  binomial.Reset(1.0);
  // Reset clears the missing state, and with f = 1 the sum is log C(10, 3).
  EXPECT_NEAR(binomial.AddNonKernel(0.3, 1, 10, 10, 3), kLogC10_3, 1e-13);

  QVRLogLikePoisson poisson;
  poisson.Reset(1.0);
  // y = 1e308 makes log(y!) overflow, so the Poisson sum becomes missing the same way.
  EXPECT_EQ(poisson.AddNonKernel(1e308, 1, 1, 0, 0), kMissing);
  EXPECT_EQ(poisson.GetNonKernel(), kMissing);
  EXPECT_EQ(poisson.AddNonKernel(3, 1, 1, 0, 0), kMissing);

  QVRLogLikeMultinomial multinomial;
  multinomial.Reset(2.0);
  const std::vector<double> counts = {1, 2};
  // Counts {1, 2} with n = 3 give log(3!/(1!·2!)) = log 3, divided by phi = 2.
  EXPECT_NEAR(multinomial.AddMultinomialCoefficient(counts, 3), std::log(3.0) / 2, 1e-14);
  const std::vector<double> bad = {-1, 2};
  // A negative count fails and makes the non-kernel sum missing.
  EXPECT_EQ(multinomial.AddMultinomialCoefficient(bad, 1), kMissing);
  EXPECT_EQ(multinomial.GetNonKernel(), kMissing);

  // Single-response families have no multinomial coefficient.
  QVRLogLikeNormal normal(5);
  EXPECT_EQ(normal.AddMultinomialCoefficient(counts, 3), kMissing);
  EXPECT_EQ(normal.GetNonKernel(), 0.0);
}

// ---------------------------------------------------------------------------
// Tweedie: the index window and the per-record cache.

TEST(FamilyEdges, TweedieOutsideOneToTwoHasNoAlphaAndRefusesRecords) {
  // For powers at or outside the ends of (1, 2), alpha is missing, bounds cannot be set, and even
  // a y = 0 record is refused.
  for (const double p : {1.0, 2.0, 2.5, 0.5}) {
    QVRLogLikeTweedie ll(p);
    EXPECT_EQ(ll.GetAlpha(), kMissing) << p;
    ll.Reset(1.0);
    const double ys[] = {1.0, 2.0};
    const double ws[] = {1.0, 1.0};
    EXPECT_EQ(ll.ComputeIndexBounds(ys, ws), QVRTweedieBounds::kNoValidRecord) << p;
    EXPECT_EQ(ll.AddKernel(0.0, 1.0, 1, 1), kMissing) << p;
    EXPECT_EQ(ll.AddKernel(1.0, 1.0, 1, 1), kMissing) << p;
  }
  // At p = 1.5, alpha equals (2 - p)/(1 - p) = 0.5/(-0.5) = -1.
  EXPECT_DOUBLE_EQ(QVRLogLikeTweedie(1.5).GetAlpha(), -1.0);
}

TEST(FamilyEdges, TweedieIndexBounds) {
  QVRLogLikeTweedie ll(1.5);
  ll.Reset(1.0);
  EXPECT_FALSE(ll.HasIndexBounds());
  // Before any bounds are computed, the lower index holds the kIndexNotSet sentinel.
  EXPECT_EQ(ll.GetLowerIndex(), QVRLogLikeTweedie::kIndexNotSet);

  // All responses 0: nothing to sum, no error, bounds stay unset.
  const double zeros[] = {0.0, 0.0, 0.0};
  const double ones[] = {1.0, 1.0, 1.0};
  // A zero response needs no series index, so an all-zero or empty batch reports kAllResponsesZero
  // and leaves the bounds unset.
  EXPECT_EQ(ll.ComputeIndexBounds(zeros, ones), QVRTweedieBounds::kAllResponsesZero);
  EXPECT_FALSE(ll.HasIndexBounds());
  EXPECT_EQ(ll.ComputeIndexBounds({}, {}), QVRTweedieBounds::kAllResponsesZero);

  // Responses other than 0 but none usable (negative y, zero weight): error.
  const double unusable[] = {0.0, -1.0, 2.0};
  const double weights[] = {1.0, 1.0, 0.0};
  // y = -1 is invalid and y = 2 has weight 0, so no non-zero response is usable: kNoValidRecord.
  EXPECT_EQ(ll.ComputeIndexBounds(unusable, weights), QVRTweedieBounds::kNoValidRecord);
  EXPECT_FALSE(ll.HasIndexBounds());

  // A window around the index of the largest term, jmax = y^(2-p) w/((2-p) phi).
  const double ys[] = {0.0, 0.5, 4.0, 400.0};
  const double ws[] = {1.0, 1.0, 1.0, 1.0};
  // With p = 1.5, phi = 1 and w = 1, jmax = 2·sqrt(y): about 1.41 for y = 0.5, 4 for y = 4 and 40
  // for y = 400. The window reaches from the smallest to past the largest, and y = 0 plays no
  // part.
  ASSERT_EQ(ll.ComputeIndexBounds(ys, ws), QVRTweedieBounds::kSet);
  EXPECT_TRUE(ll.HasIndexBounds());
  EXPECT_GE(ll.GetLowerIndex(), 1u);
  EXPECT_LE(ll.GetLowerIndex(), 2u);              // jmax of y = 0.5 is 1.41
  EXPECT_GT(ll.GetUpperIndex(), 40u);              // jmax of y = 400 is 40
  EXPECT_LT(ll.GetUpperIndex(), 200u);
  const uint32_t upper = ll.GetUpperIndex();

  // A smaller scale moves the window out; recomputing replaces it.
  ll.Reset(0.01);
  ASSERT_EQ(ll.ComputeIndexBounds(ys, ws), QVRTweedieBounds::kSet);
  EXPECT_GT(ll.GetUpperIndex(), 4000u);
  EXPECT_GT(ll.GetUpperIndex(), upper);
  // ClearIndexBounds drops the window without a Reset.
  ll.ClearIndexBounds();
  EXPECT_FALSE(ll.HasIndexBounds());

  // A window beyond 32-bit indices is refused rather than summed.
  ll.Reset(1e-9);
  const double huge[] = {1e6};
  EXPECT_EQ(ll.ComputeIndexBounds(huge, ws), QVRTweedieBounds::kNoValidRecord);
  EXPECT_FALSE(ll.HasIndexBounds());
}

TEST(FamilyEdges, TweedieKernelCacheAndZeroResponse) {
  QVRLogLikeTweedie ll(1.5);
  ll.Reset(2.0);
  // Nothing cached yet.
  EXPECT_EQ(ll.ParamDerivative(1, 1, 1, 1), kMissing);
  EXPECT_EQ(ll.ParamDerivative(1, 0, 1, 1), kMissing);
  // y = 0 needs no window: -(w/phi) f mu^(2-p)/(2-p), and its magnitude Z is
  // the derivative in log(phi).
  const double zeroTerm = (1.5 / 2.0) * 2.0 * 2.0 / 0.5; // mu = 4
  EXPECT_NEAR(ll.AddKernel(0.0, 4.0, 2.0, 1.5), -zeroTerm, 1e-14);
  // The term goes as 1/phi, so its first derivative in log(phi) is +6 and its second is -6.
  EXPECT_NEAR(ll.ParamDerivative(4.0, 0.0, 2.0, 1.5), zeroTerm, 1e-14);
  EXPECT_NEAR(ll.ParamSecondDerivative(4.0, 0.0, 2.0, 1.5), -zeroTerm, 1e-14);
  // A zero response adds 0 to the non-kernel part.
  EXPECT_EQ(ll.AddNonKernel(0.0, 1, 1, 0, 0), 0.0);
  // y > 0 without a window: the record fails and the cache is cleared.
  EXPECT_EQ(ll.AddKernel(1.0, 4.0, 1, 1), kMissing);
  // Even the y = 0 values cached from the earlier record are now missing, and the failed record
  // left the kernel sum at -6.
  EXPECT_EQ(ll.ParamDerivative(4.0, 0.0, 1, 1), kMissing);
  EXPECT_EQ(ll.ParamDerivative(4.0, 1.0, 1, 1), kMissing);
  EXPECT_NEAR(ll.GetKernel(), -zeroTerm, 1e-14);

  const double ys[] = {1.0};
  const double ws[] = {1.0};
  // Bounds from y = 1 alone make the same record valid and give it derivatives.
  ASSERT_EQ(ll.ComputeIndexBounds(ys, ws), QVRTweedieBounds::kSet);
  ASSERT_NE(ll.AddKernel(1.0, 4.0, 1, 1), kMissing);
  EXPECT_NE(ll.ParamDerivative(4.0, 1.0, 1, 1), kMissing);
  // A failing record does not leave the previous record's values behind.
  EXPECT_EQ(ll.AddKernel(1.0, -4.0, 1, 1), kMissing);
  EXPECT_EQ(ll.ParamDerivative(-4.0, 1.0, 1, 1), kMissing);
  EXPECT_EQ(ll.ParamSecondDerivative(-4.0, 1.0, 1, 1), kMissing);
  // Negative responses.
  EXPECT_EQ(ll.AddKernel(-1.0, 4.0, 1, 1), kMissing);
  // A negative response fails in the kernel, the non-kernel and the derivative alike.
  EXPECT_EQ(ll.AddNonKernel(-1.0, 1, 1, 0, 0), kMissing);
  EXPECT_EQ(ll.ParamDerivative(4.0, -1.0, 1, 1), kMissing);
}

// ---------------------------------------------------------------------------

struct VarianceEdge {
  std::string what;
  DistributionType dist;
  double param;
  double mu;
  double variance;
  double derivative;
};

// Worked values: binomial 0.25·0.75 = 0.1875 with V' = 1 - 2·0.25 = 0.5; negative binomial 2 +
// 0.5·4 = 4 with V' = 1 + 2·0.5·2 = 3; Tweedie 4^1.5 = 8 with V' = 1.5·4^0.5 = 3. The variance can
// be missing while the derivative is given: the binomial at 0 and 1, and the gamma at 1e200, where
// mu² overflows but 2·mu does not.
const std::vector<VarianceEdge> kVarianceEdges = {
    {"normal", DistributionType::Normal, 0, -7, 1, 0},
    {"binomial at 0", DistributionType::Binomial, 0, 0, kMissing, 1},
    {"binomial at 1", DistributionType::Binomial, 0, 1, kMissing, -1},
    {"binomial", DistributionType::Binomial, 0, 0.25, 0.1875, 0.5},
    {"gamma at 0", DistributionType::Gamma, 0, 0, kMissing, 0},
    {"gamma of a negative mean", DistributionType::Gamma, 0, -2, 4, -4},
    {"gamma overflow", DistributionType::Gamma, 0, 1e200, kMissing, 2e200},
    {"inverse Gaussian negative", DistributionType::InverseGaussian, 0, -1, kMissing, 3},
    {"negbin at 0", DistributionType::NegativeBinomial, 0.5, 0, kMissing, 1},
    {"negbin", DistributionType::NegativeBinomial, 0.5, 2, 4, 3},
    {"Poisson at 0", DistributionType::Poisson, 0, 0, kMissing, 1},
    {"Tweedie at 0 has no sign test", DistributionType::Tweedie, 1.5, 0, 0, 0},
    {"Tweedie negative mean", DistributionType::Tweedie, 1.5, -1, kMissing, kMissing},
    {"Tweedie", DistributionType::Tweedie, 1.5, 4, 8, 3},
};

TEST(FamilyEdges, VarianceFunctions) {
  for (const VarianceEdge& c : kVarianceEdges) {
    const auto v = CreateVarianceFunc(c.dist, c.param);
    ASSERT_NE(v, nullptr) << c.what;
    // Variance and derivative are checked separately, since one may be missing while the other has
    // a value.
    ExpectValue(v->Variance(c.mu), c.variance, c.what);
    ExpectValue(v->VarianceDerivative(c.mu), c.derivative, c.what + ": derivative");
  }
}

TEST(FamilyEdges, PearsonContributions) {
  QVRPearson pearson;
  // A zero or negative variance, the third argument, is refused.
  EXPECT_EQ(pearson.AddRecord(1, 3, 0, 1, 1, 1), kMissing);
  EXPECT_EQ(pearson.AddRecord(1, 3, -2, 1, 1, 1), kMissing);
  // (3 - 1)²/2·1.5·2 = 6; the last argument does not enter the plain Pearson term.
  EXPECT_DOUBLE_EQ(pearson.AddRecord(1, 3, 2, 1.5, 2, 99), 6.0); // m ignored
  EXPECT_DOUBLE_EQ(pearson.GetSum(), 6.0);
  pearson.Reset();
  EXPECT_EQ(pearson.GetSum(), 0.0);

  QVRPearsonBinomial binomial;
  // (0.7 - 0.5)²/0.25·2·1.5·10 = 4.8. The binomial term also multiplies by the trials, so missing
  // trials make it missing.
  EXPECT_DOUBLE_EQ(binomial.AddRecord(0.5, 0.7, 0.25, 2, 1.5, 10), 0.04 / 0.25 * 30);
  EXPECT_EQ(binomial.AddRecord(0.5, 0.7, 0.25, 2, 1.5, kMissing), kMissing);

  QVRPearsonMultinomial multinomial;
  const std::vector<double> o = {3, 0, 5, 2};
  const std::vector<double> pi = {0.2, 0.1, 0.4, 0.3};
  const std::vector<double> shortPi = {0.5, 0.5};
  EXPECT_EQ(multinomial.AddMultinomialRecord(o, shortPi, 10), kMissing);
  EXPECT_EQ(multinomial.AddMultinomialRecord(o, pi, 0), 0.0);
  // With n = 10 the expected counts are 2, 1, 4 and 3, and the sum of (o - e)²/e is 1/2 + 1 + 1/4
  // + 1/3.
  EXPECT_NEAR(multinomial.AddMultinomialRecord(o, pi, 10), 0.5 + 1.0 + 0.25 + 1.0 / 3, 1e-14);
  // A category without probability is skipped: 1 + 1/6 + 1/3 from the others.
  const std::vector<double> zeroPi = {0.0, 0.1, 0.6, 0.3};
  // The return is the running sum: the earlier record's value plus 1.5.
  const double before = multinomial.GetSum();
  EXPECT_NEAR(multinomial.AddMultinomialRecord(o, zeroPi, 10), before + 1.5, 1e-14);
  // The multinomial member refuses single-response records, and the plain member refuses
  // multinomial ones.
  EXPECT_EQ(multinomial.AddRecord(0.5, 1, 0.25, 1, 1, 1), kMissing);
  EXPECT_EQ(pearson.AddMultinomialRecord(o, pi, 10), kMissing);
}

// ---------------------------------------------------------------------------

TEST(FamilyEdges, FactoriesBuildTheMemberOfEachDistribution) {
  // Each row gives the dynamic type each factory must return for one distribution code, or nullptr
  // where it must return none. Code 6 has no variance function, and code 8 has only a Pearson
  // member.
  struct Row {
    int code;
    const std::type_info* variance;
    const std::type_info* deviance;
    const std::type_info* logLike;
    const std::type_info* pearson;
  };
  const std::vector<Row> rows = {
      {0, &typeid(QVRVarianceNormal), &typeid(QVRDevianceNormal), &typeid(QVRLogLikeNormal), &typeid(QVRPearson)},
      {1, &typeid(QVRVarianceBinomial), &typeid(QVRDevianceBinomial), &typeid(QVRLogLikeBinomial), &typeid(QVRPearsonBinomial)},
      {2, &typeid(QVRVarianceGamma), &typeid(QVRDevianceGamma), &typeid(QVRLogLikeGamma), &typeid(QVRPearson)},
      {3, &typeid(QVRVarianceInvGaussian), &typeid(QVRDevianceInvGaussian), &typeid(QVRLogLikeInvGaussian), &typeid(QVRPearson)},
      {4, &typeid(QVRVarianceNegBinomial), &typeid(QVRDevianceNegBinomial), &typeid(QVRLogLikeNegBinomial), &typeid(QVRPearson)},
      {5, &typeid(QVRVariancePoisson), &typeid(QVRDeviancePoisson), &typeid(QVRLogLikePoisson), &typeid(QVRPearson)},
      {6, nullptr, &typeid(QVRDevianceMultinomial), &typeid(QVRLogLikeMultinomial), &typeid(QVRPearsonMultinomial)},
      {7, &typeid(QVRVarianceTweedie), &typeid(QVRDevianceTweedie), &typeid(QVRLogLikeTweedie), &typeid(QVRPearson)},
      {8, nullptr, nullptr, nullptr, &typeid(QVRPearson)},
  };
  for (const Row& row : rows) {
    const auto dist = static_cast<DistributionType>(row.code);
    // Every factory gets the same parameter 1.5 and 12 cases, whether or not the family uses them.
    const auto variance = CreateVarianceFunc(dist, 1.5);
    const auto deviance = CreateDevianceFunc(dist, 1.5);
    const auto logLike = CreateLogLikeFunc(dist, 12, 1.5, QVR::LinkType::Log);
    const auto pearson = CreatePearsonFunc(dist);
    const auto check = [&](const auto& object, const std::type_info* expected, const char* what) {
      if (expected == nullptr) {
        EXPECT_EQ(object, nullptr) << what << " " << row.code;
      } else {
        ASSERT_NE(object, nullptr) << what << " " << row.code;
        EXPECT_EQ(typeid(*object), *expected) << what << " " << row.code;
      }
    };
    check(variance, row.variance, "variance");
    check(deviance, row.deviance, "deviance");
    check(logLike, row.logLike, "log-likelihood");
    check(pearson, row.pearson, "Pearson");
    if (logLike) {
      // Only codes 0, 3 and 4 keep the number of cases; the rest report 0, and every family starts
      // with phi = 1.
      const bool keepsCases = row.code == 0 || row.code == 3 || row.code == 4;
      EXPECT_EQ(logLike->GetNumberOfCases(), keepsCases ? 12.0 : 0.0) << row.code;
      EXPECT_EQ(logLike->GetPhi(), 1.0) << row.code;
    }
  }
  // Parameters and the negative binomial link indicator.
  const auto nb = CreateLogLikeFunc(DistributionType::NegativeBinomial, 3, 0.25,
                                    QVR::LinkType::NegativeBinomial);
  // The negative binomial keeps k as given and records whether its link is the negative binomial
  // link; Tweedie members keep the power.
  EXPECT_EQ(dynamic_cast<QVRLogLikeNegBinomial&>(*nb).GetK(), 0.25);
  EXPECT_TRUE(dynamic_cast<QVRLogLikeNegBinomial&>(*nb).IsNegBinomialLink());
  const auto nbLog = CreateLogLikeFunc(DistributionType::NegativeBinomial, 3, 0.25, QVR::LinkType::Log);
  EXPECT_FALSE(dynamic_cast<QVRLogLikeNegBinomial&>(*nbLog).IsNegBinomialLink());
  const auto tweedie = CreateLogLikeFunc(DistributionType::Tweedie, 3, 1.3, QVR::LinkType::Log);
  EXPECT_EQ(dynamic_cast<QVRLogLikeTweedie&>(*tweedie).GetPower(), 1.3);
  EXPECT_EQ(dynamic_cast<QVRVarianceTweedie&>(*CreateVarianceFunc(DistributionType::Tweedie, 1.3)).GetPower(), 1.3);
  EXPECT_EQ(dynamic_cast<QVRDevianceTweedie&>(*CreateDevianceFunc(DistributionType::Tweedie, 1.3)).GetPower(), 1.3);
}

TEST(FamilyEdges, SetParameterReachesOnlyTheNegativeBinomial) {
  const auto variance = CreateVarianceFunc(DistributionType::NegativeBinomial, 0.5);
  variance->SetParameter(2.0);
  // SetParameter sets k to 2: V(3) = 3 + 2·3² = 21.
  EXPECT_DOUBLE_EQ(variance->Variance(3.0), 3.0 + 2.0 * 9.0);
  const auto deviance = CreateDevianceFunc(DistributionType::NegativeBinomial, 0.5);
  deviance->SetParameter(2.0);
  // With k = 2, y = 0 and mu = 1: 2·(1/k)·log(1 + k·mu) = log 3.
  EXPECT_DOUBLE_EQ(deviance->AddRecord(1.0, 0.0, 1, 1, 1), 2.0 * std::log(3.0) / 2.0);
  const auto ll = CreateLogLikeFunc(DistributionType::NegativeBinomial, 1, 0.5, QVR::LinkType::Log);
  ll->SetParameter(2.0);
  EXPECT_EQ(dynamic_cast<QVRLogLikeNegBinomial&>(*ll).GetK(), 2.0);

  const auto gamma = CreateVarianceFunc(DistributionType::Gamma, 0);
  gamma->SetParameter(2.0);
  // Other families ignore SetParameter: the gamma V(3) stays 3² = 9, and the Poisson y = 0
  // deviance stays 2·mu = 2.
  EXPECT_DOUBLE_EQ(gamma->Variance(3.0), 9.0);
  const auto poisson = CreateDevianceFunc(DistributionType::Poisson, 0);
  poisson->SetParameter(2.0);
  EXPECT_DOUBLE_EQ(poisson->AddRecord(1.0, 0.0, 1, 1, 1), 2.0);
}

TEST(FamilyEdges, DisplaysShowTheirLabelledMembers) {
  // Display labels each member: 7 cases, k = 0.5, and the link flag set by the third argument.
  QVRLogLikeNegBinomial nb(7, 0.5, true);
  std::ostringstream out;
  nb.Display(out);
  EXPECT_NE(out.str().find("The number of cases: 7"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Parameter k of the negative binomial distribution: 0.5"),
            std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Negative binomial link indicator: true"), std::string::npos);
  QVRLogLikeTweedie tweedie(1.5);
  std::ostringstream tw;
  tweedie.Display(tw);
  // Before any bounds are computed, Tweedie displays its unset lower index.
  EXPECT_NE(tw.str().find("The lower index boundary: 4294967295"), std::string::npos) << tw.str();
  QVRDevianceGamma deviance;
  deviance.AddRecord(1, 2, 1, 1, 1);
  std::ostringstream dv;
  deviance.Display(dv);
  EXPECT_NE(dv.str().find("Deviance value: "), std::string::npos);
}

} // namespace
