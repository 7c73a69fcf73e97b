// Weights in the likelihood pass: a frequency weight of 3 gives the same sums
// as three copies of the record, and an omega weight ω scales the record's
// scale to φ/ω.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/passes/QVRStatFactory.h"
#include "stat_pass_fixture.h"

namespace {

using namespace stat_pass_test;
using QVR::QVRStatus;

// Holds the three outputs of one likelihood pass, which ExpectSame compares.
struct Sums {
  double ll;
  std::vector<double> gradient;
  MCSymMatrix hessian;
};

// Runs one likelihood pass at MakeBeta's β and the given φ, with expected or observed information.
// The negative binomial needs its k set before Compute.
Sums Pass(const PassCase& c, std::vector<MCCommon::Record> records, double phi, bool expected) {
  PassData data(MakeSettings(c), std::move(records));
  // EXPECT rather than ASSERT because ASSERT cannot return from a function that returns a value;
  // failures are still reported.
  EXPECT_FALSE(data.status.IsError());
  QVRStatFactory factory(*data.dm);
  if (c.dist == DistributionType::NegativeBinomial) factory.SetK(c.distParam);
  QVRStatus status;
  factory.Compute(status, MakeBeta(c, *data.dm), phi, expected, false);
  EXPECT_TRUE(status.IsOK()) << c.name;
  return {factory.GetLogLikelihood(), factory.GetGradient().GetFullGradient(), factory.GetHessian().GetFullHessian()};
}

// The tolerance is relative, with a floor of 1 so that values near 0 are compared absolutely. Only
// the lower triangle of the symmetric information is compared.
void ExpectSame(const Sums& a, const Sums& b, const std::string& name) {
  const double tol = 1e-10;
  EXPECT_NEAR(a.ll, b.ll, tol * std::max(1.0, std::fabs(a.ll))) << name;
  ASSERT_EQ(a.gradient.size(), b.gradient.size()) << name;
  for (size_t i = 0; i < a.gradient.size(); ++i) {
    EXPECT_NEAR(a.gradient[i], b.gradient[i], tol * std::max(1.0, std::fabs(a.gradient[i]))) << name << " " << i;
    for (size_t k = 0; k <= i; ++k)
      EXPECT_NEAR(a.hessian.GetElem(i, k), b.hessian.GetElem(i, k), tol * std::max(1.0, std::fabs(a.hessian.GetElem(i, k))))
          << name << " " << i << "," << k;
  }
}

PassCase Make(std::string name, DistributionType d, LinkType l, double intercept, double distParam, bool scale) {
  PassCase c;
  c.name = std::move(name);
  c.dist = d;
  c.link = l;
  c.intercept = intercept;
  c.distParam = distParam;
  c.estimateScale = scale;
  return c;
}

// Only the first three cases estimate the scale; the omega test skips the rest. distParam is the
// missing value wherever the family has none.
const PassCase kWeightCases[] = {
    Make("Normal", DistributionType::Normal, LinkType::Identity, 1.0, MCMV::gMissingValue, true),
    Make("Gamma", DistributionType::Gamma, LinkType::Log, 0.1, MCMV::gMissingValue, true),
    Make("Tweedie", DistributionType::Tweedie, LinkType::Log, 0.2, 1.5, true),
    Make("BinomialProbit", DistributionType::Binomial, LinkType::Probit, -0.1, MCMV::gMissingValue, false),
    Make("NegBinomial", DistributionType::NegativeBinomial, LinkType::Log, 0.3, 0.7, false),
    Make("Multinomial", DistributionType::OrdinalMultinomial, LinkType::CumProbit, -0.5, MCMV::gMissingValue, false),
};

TEST(StatPassWeights, FrequencyWeightEqualsCopies) {
  for (const PassCase& c : kWeightCases) {
    const std::vector<MCCommon::Record> weighted = MakeRecords(c);  // weights 1, 2, 3
    std::vector<MCCommon::Record> copies;
    // r is taken by copy, so `weighted` keeps its weights; a record of weight n becomes n records
    // of weight 1.
    for (MCCommon::Record r : weighted) {
      const int n = static_cast<int>(r[kFreq]);
      r[kFreq] = 1.0;
      for (int i = 0; i < n; ++i) copies.push_back(r);
    }
    // Both the expected and the observed information must match.
    for (const bool expected : {true, false})
      ExpectSame(Pass(c, weighted, 1.3, expected), Pass(c, copies, 1.3, expected), c.name);
  }
}

TEST(StatPassWeights, OmegaWeightScalesTheRecordsPhi) {
  // Every record with ω = 2 at scale φ is the same model as ω = 1 at φ/2.
  for (const PassCase& c : kWeightCases) {
    // Only the scale-estimating families (Normal, Gamma, Tweedie) take part, where ω divides the
    // record's φ.
    if (!c.estimateScale) continue;
    std::vector<MCCommon::Record> two = MakeRecords(c), one = MakeRecords(c);
    for (auto& r : two) r[kOmega] = 2.0;
    for (auto& r : one) r[kOmega] = 1.0;
    // φ = 1.3 with ω = 2 against φ = 1.3 / 2 = 0.65 with ω = 1.
    ExpectSame(Pass(c, two, 1.3, false), Pass(c, one, 0.65, false), c.name);
  }
}

} // namespace
