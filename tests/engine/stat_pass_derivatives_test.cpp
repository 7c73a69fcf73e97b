// The main likelihood pass against numerical derivatives: for every
// distribution with its canonical link and others, the gradient equals the
// central difference of the pass's log-likelihood (in β and in log φ or
// log k where estimated), the observed information equals minus the central
// difference of the gradient, and for a canonical link the observed and
// expected informations coincide in β.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/passes/QVRStatFactory.h"
#include "stat_pass_fixture.h"

namespace {

using namespace stat_pass_test;
using QVR::QVRStatus;

// One pass's result: the log-likelihood and, unless only it was asked for, the gradient and
// information, both indexed as theta.
struct Evaluation {
  double ll = 0.0;
  std::vector<double> gradient;  // β then the extra parameter
  MCSymMatrix hessian;           // the same order
};

// Wraps one factory for a case, so every difference step reruns the same pass at a changed theta;
// the PassCase is held by reference and must outlive the evaluator.
class PassEvaluator {
 public:
  PassEvaluator(const PassCase& c, QVRDesignMatrix& dm) : fCase(c), fFactory(dm) {}
  QVRStatFactory& Factory() { return fFactory; }

  // theta = β, followed by log φ or log k when one of them is estimated.
  Evaluation Eval(const std::vector<double>& theta, bool expected, bool llOnly) {
    const size_t p = fFactory.GetDesignMatrix().GetParamSize();
    std::vector<double> beta(theta.begin(), theta.begin() + static_cast<long>(p));
    // φ is 1 when not estimated; when estimated it comes from theta[p], so the 1.3 here is
    // replaced on the next line.
    double phi = fCase.estimateScale ? 1.3 : 1.0;
    if (fCase.estimateScale) phi = std::exp(theta[p]);
    // k is set on every call, so each difference step in log k reaches the pass; a fixed k is set
    // once by the test instead.
    if (fCase.estimateK) {
      EXPECT_TRUE(fFactory.SetK(std::exp(theta[p])));
    }
    QVRStatus status;
    fFactory.Compute(status, beta, phi, expected, llOnly);
    EXPECT_TRUE(status.IsOK()) << fCase.name << " code " << status.GetCode();
    EXPECT_EQ(fFactory.GetNBadRecords(), 0) << fCase.name;
    Evaluation e;
    e.ll = fFactory.GetLogLikelihood();
    // With llOnly the gradient and information stay empty; the gradient differences therefore call
    // Eval with llOnly false.
    if (!llOnly) {
      e.gradient = fFactory.GetGradient().GetFullGradient();
      e.hessian = fFactory.GetHessian().GetFullHessian();
    }
    return e;
  }

 private:
  const PassCase& fCase;
  QVRStatFactory fFactory;
};

// Five-point central difference in coordinate k.
template <class F>
auto Difference(F f, std::vector<double> theta, size_t k) {
  // The step scales with the coordinate: θk = 0.3 gives h = 1e-3, θk = −2.5 gives h = 2.5e-3.
  // theta is a copy, so the caller's point is left unchanged.
  const double h = 1e-3 * std::max(1.0, std::fabs(theta[k]));
  const double t0 = theta[k];
  auto at = [&](double d) {
    theta[k] = t0 + d;
    return f(theta);
  };
  const auto fp2 = at(2 * h), fp1 = at(h), fm1 = at(-h), fm2 = at(-2 * h);
  // h is returned so that the caller divides by the same step the values were taken at.
  return std::make_tuple(fp2, fp1, fm1, fm2, h);
}

class StatPassDerivatives : public ::testing::TestWithParam<PassCase> {};

TEST_P(StatPassDerivatives, GradientAndHessianMatchCentralDifferences) {
  const PassCase& c = GetParam();
  PassData data(MakeSettings(c), MakeRecords(c));
  ASSERT_FALSE(data.status.IsError()) << c.name;
  PassEvaluator eval(c, *data.dm);
  std::vector<double> theta = MakeBeta(c, *data.dm);
  const size_t p = theta.size();
  // log φ is appended after β at log 1.3, matching the order of the pass's gradient.
  if (c.estimateScale) theta.push_back(std::log(1.3));
  if (c.estimateK) theta.push_back(std::log(c.distParam));
  // A fixed k is set once; Eval leaves it untouched because estimateK is false.
  if (!c.estimateK && c.dist == DistributionType::NegativeBinomial) eval.Factory().SetK(c.distParam);
  // The factory must report an extra parameter exactly when theta carries log φ or log k.
  ASSERT_EQ(eval.Factory().HasExtraParameter(), theta.size() > p) << c.name;
  const size_t q = theta.size();

  const Evaluation at = eval.Eval(theta, false, false);
  ASSERT_EQ(at.gradient.size(), q);
  // Tolerances are relative to the largest gradient and information entries, floored at 1, so
  // small entries are not held to a near-zero bound.
  double gScale = 1.0, hScale = 1.0;
  for (size_t i = 0; i < q; ++i) {
    gScale = std::max(gScale, std::fabs(at.gradient[i]));
    for (size_t k = 0; k < q; ++k) hScale = std::max(hScale, std::fabs(at.hessian.GetElem(i, k)));
  }

  for (size_t k = 0; k < q; ++k) {
    const auto [lp2, lp1, lm1, lm2, h] =
        Difference([&](const std::vector<double>& t) { return eval.Eval(t, false, true).ll; }, theta, k);
    // Five-point central difference with error of order h⁴: with h = 1e-3, about 1e-12 times the
    // fifth derivative.
    const double numeric = (-lp2 + 8 * lp1 - 8 * lm1 + lm2) / (12 * h);
    EXPECT_NEAR(at.gradient[k], numeric, 1e-6 * gScale) << c.name << " gradient " << k;

    const auto [gp2, gp1, gm1, gm2, hh] =
        Difference([&](const std::vector<double>& t) { return eval.Eval(t, false, false).gradient; }, theta, k);
    for (size_t i = 0; i < q; ++i) {
      const double dg = (-gp2[i] + 8 * gp1[i] - 8 * gm1[i] + gm2[i]) / (12 * hh);
      // The pass stores the observed information, minus the second derivative of the
      // log-likelihood, so it is compared with minus the difference of the gradient, column k.
      EXPECT_NEAR(at.hessian.GetElem(i, k), -dg, 1e-6 * hScale) << c.name << " hessian " << i << "," << k;
    }
  }

  if (c.canonical) {
    // The β block; the row of log φ or log k is the expected one under
    // Fisher scoring (stat_pass_expected_information_test).
    const Evaluation expected = eval.Eval(theta, true, false);
    // Only the lower triangle is compared, the matrix being symmetric; a canonical link makes the
    // two informations equal up to rounding, hence 1e-12.
    for (size_t i = 0; i < p; ++i)
      for (size_t k = 0; k <= i; ++k)
        EXPECT_NEAR(expected.hessian.GetElem(i, k), at.hessian.GetElem(i, k), 1e-12 * hScale) << c.name;
  } else {
    // A non-canonical link: the two informations differ by the (y − μ) term.
    const Evaluation expected = eval.Eval(theta, true, false);
    // Checks that the expected flag really changes the β block, so the canonical comparison above
    // cannot pass by ignoring it.
    double largest = 0.0;
    for (size_t i = 0; i < p; ++i)
      for (size_t k = 0; k <= i; ++k)
        largest = std::max(largest, std::fabs(expected.hessian.GetElem(i, k) - at.hessian.GetElem(i, k)));
    EXPECT_GT(largest, 1e-6 * hScale) << c.name;
  }
}

using D = DistributionType;
using L = LinkType;

// The fifth argument marks a canonical link; ScaleMLE and KMLE add log φ or log k to theta, and
// every name must be a unique test name.
const PassCase kCases[] = {
    ScaleMLE(Case("NormalIdentity", D::Normal, L::Identity, 1.0, true)),
    ScaleMLE(Case("NormalLog", D::Normal, L::Log, 0.3, false)),
    Case("BinomialLogit", D::Binomial, L::Logit, -0.2, true),
    Case("BinomialProbit", D::Binomial, L::Probit, -0.1, false),
    Case("BinomialCLogLog", D::Binomial, L::CLogLog, -0.4, false),
    EventsTrials(Case("EventsTrialsLogit", D::Binomial, L::Logit, 0.1, true)),
    EventsTrials(Case("EventsTrialsProbit", D::Binomial, L::Probit, 0.05, false)),
    EventsTrials(WithLinkParam(Case("EventsTrialsOddsPower", D::Binomial, L::OddsPower, 0.2, false), 0.5)),
    ScaleMLE(WithLinkParam(Case("GammaInverse", D::Gamma, L::Power, 1.0, true), -1.0)),
    ScaleMLE(Case("GammaLog", D::Gamma, L::Log, 0.1, false)),
    ScaleMLE(WithLinkParam(Case("InvGaussianInverseSquare", D::InverseGaussian, L::Power, 1.0, true), -2.0)),
    ScaleMLE(Case("InvGaussianLog", D::InverseGaussian, L::Log, 0.1, false)),
    WithDistParam(Case("NegBinomialKFixedNegBinLink", D::NegativeBinomial, L::NegativeBinomial, -1.0, true), 0.7),
    WithDistParam(Case("NegBinomialKFixedLog", D::NegativeBinomial, L::Log, 0.3, false), 0.7),
    KMLE(WithDistParam(Case("NegBinomialKMLENegBinLink", D::NegativeBinomial, L::NegativeBinomial, -1.0, true), 0.7)),
    KMLE(WithDistParam(Case("NegBinomialKMLELog", D::NegativeBinomial, L::Log, 0.3, false), 0.7)),
    Case("PoissonLog", D::Poisson, L::Log, 0.3, true),
    WithLinkParam(Case("PoissonSqrt", D::Poisson, L::Power, 1.2, false), 0.5),
    ScaleMLE(WithLinkParam(WithDistParam(Case("TweedieCanonical", D::Tweedie, L::Power, 1.0, true), 1.5), -0.5)),
    ScaleMLE(WithDistParam(Case("TweedieLog", D::Tweedie, L::Log, 0.2, false), 1.5)),
    Case("MultinomialCumLogit", D::OrdinalMultinomial, L::CumLogit, -0.8, false),
    Case("MultinomialCumProbit", D::OrdinalMultinomial, L::CumProbit, -0.5, false),
    Case("MultinomialCumCLogLog", D::OrdinalMultinomial, L::CumCLogLog, -0.8, false),
    Case("MultinomialCumNegLogLog", D::OrdinalMultinomial, L::CumNegLogLog, -0.6, false),
    Case("MultinomialCumCauchit", D::OrdinalMultinomial, L::CumCauchit, -0.8, false),
};

INSTANTIATE_TEST_SUITE_P(AllFamilies, StatPassDerivatives, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return info.param.name; });

} // namespace
