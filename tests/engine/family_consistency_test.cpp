// The families against themselves: deviance = 2 phi (l(y; y) - l(y; mu)), the
// ancillary-parameter derivatives against central differences of the full
// log-likelihood in log(phi) or log(k), and V'(mu) against differences of V.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/families/QVRDevianceFunc.h"
#include "engine/links/QVRLinkFunc.h"
#include "engine/families/QVRLogLikeFunc.h"
#include "engine/families/QVRLogLikeTweedie.h"
#include "engine/families/QVRVarianceFunc.h"
#include "family_test_util.h"

namespace {

using family_test::FullLogLikelihood;
using family_test::NumericDerivative;
using QVR::DistributionType;

// One record's inputs, in the order the cases below list them.
struct Record {
  double y;
  double mu;
  double phi;
  double w;
  double f;
};

// The tolerance mixes a relative 1e-6, suited to central differences with step 1e-3, with an
// absolute 1e-9 for values near 0.
void ExpectClose(double analytic, double numeric, const std::string& what) {
  EXPECT_NEAR(analytic, numeric, 1e-6 * std::fabs(numeric) + 1e-9) << what;
}

std::string Describe(const std::string& family, const Record& r) {
  return family + " y=" + std::to_string(r.y) + " mu=" + std::to_string(r.mu) +
         " phi=" + std::to_string(r.phi) + " w=" + std::to_string(r.w);
}

// ---------------------------------------------------------------------------
// Deviance = 2 phi (saturated - fitted) log-likelihood, record by record.

struct DevianceCase {
  std::string name;
  DistributionType dist;
  double param;
  std::vector<Record> records;
};

// param is k for the negative binomial and the power for Tweedie, 0 where unused. The y = 0
// records exercise the zero-response branches.
const std::vector<DevianceCase> kDevianceCases = {
    {"normal", DistributionType::Normal, 0, {{1.3, 0.4, 0.8, 1.7, 1.3}, {-2, 1.5, 3, 1, 2}}},
    {"gamma", DistributionType::Gamma, 0, {{2, 1.5, 0.5, 1.3, 1.0}, {0.1, 3, 2, 1, 3}}},
    {"inverse Gaussian", DistributionType::InverseGaussian, 0,
     {{2, 1.5, 0.5, 1.3, 1}, {0.1, 3, 2, 1, 2}}},
    {"Poisson", DistributionType::Poisson, 0, {{0, 2.5, 1, 1.3, 2}, {4, 2.5, 1.7, 1, 1}}},
    {"negative binomial", DistributionType::NegativeBinomial, 0.5,
     {{0, 2.5, 1, 1.3, 2}, {3, 2.5, 1, 1, 1}, {17, 4, 1, 0.6, 1.5}}},
    {"Tweedie", DistributionType::Tweedie, 1.5,
     {{0, 2, 1.2, 1, 1}, {1, 2, 1.2, 1.4, 2}, {6, 2, 0.6, 1, 1}}},
    {"Tweedie p=1.9", DistributionType::Tweedie, 1.9, {{0.3, 0.5, 0.8, 1, 1.5}}},
};

// Kernel of one record (the non-kernel part does not depend on mu).
double Kernel(DistributionType dist, double param, const Record& r, double mu) {
  // A fresh accumulator is built per call and reset to the record's scale, so the value AddKernel
  // returns holds this record only.
  const std::unique_ptr<IQVRLogLikeFunc> ll = CreateLogLikeFunc(dist, 1, param, QVR::LinkType::Log);
  ll->Reset(r.phi);
  // Tweedie needs index bounds computed from the responses before a positive response can add its
  // kernel; here they come from this one record.
  if (auto* tweedie = dynamic_cast<QVRLogLikeTweedie*>(ll.get())) {
    const double ys[] = {r.y};
    const double ws[] = {r.w};
    tweedie->ComputeIndexBounds(ys, ws);
  }
  return ll->AddKernel(r.y, mu, r.f, r.w);
}

TEST(FamilyConsistency, DevianceIsTwicePhiTimesLogLikelihoodFromSaturated) {
  for (const DevianceCase& c : kDevianceCases) {
    for (const Record& r : c.records) {
      const std::string what = Describe(c.name, r);
      const auto deviance = CreateDevianceFunc(c.dist, c.param);
      const double d = deviance->AddRecord(r.mu, r.y, r.f, r.w, 1.0);
      // The negative binomial kernel at y = mu = 0 is its limit 0.
      const bool zeroLimit = c.dist == DistributionType::NegativeBinomial && r.y == 0;
      // The same kernel taken at mu = y gives the saturated fit.
      const double saturated = zeroLimit ? 0.0 : Kernel(c.dist, c.param, r, r.y);
      const double fitted = Kernel(c.dist, c.param, r, r.mu);
      ASSERT_FALSE(MCMV::IsMissing(d) || MCMV::IsMissing(saturated) || MCMV::IsMissing(fitted))
          << what;
      // For each record the deviance is 2 phi times the drop in kernel from saturated to fitted.
      // The non-kernel part cancels because its call in Kernel does not take mu.
      EXPECT_NEAR(d, 2 * r.phi * (saturated - fitted), 1e-12 * std::max(1.0, d)) << what;
    }
  }
}

TEST(FamilyConsistency, BinomialAndMultinomialDevianceFromSaturated) {
  // Binomial: proportion y of m trials; the kernel's weight is w m.
  for (const auto& [y, mu, m] : std::vector<std::tuple<double, double, double>>{
           {0.3, 0.45, 10}, {0.0, 0.2, 12}, {1.0, 0.9, 12}, {0.5, 0.5, 4}}) {
    // A record with scale 1, kernel weight 0.8·m and f = 1.5. The deviance takes the weight 0.8
    // and the trials m as separate arguments.
    const Record r{y, mu, 1.0, 0.8 * m, 1.5};
    const auto deviance = CreateDevianceFunc(DistributionType::Binomial, 0);
    const double d = deviance->AddRecord(mu, y, r.f, 0.8, m);
    const double gap = Kernel(DistributionType::Binomial, 0, r, y) -
                       Kernel(DistributionType::Binomial, 0, r, mu);
    // With phi = 1, the factor 2 phi reduces to 2.
    EXPECT_NEAR(d, 2 * gap, 1e-12) << Describe("binomial", r);
  }
  // Multinomial: the saturated model fits pi_j = o_j / n.
  const std::vector<double> observed = {3, 0, 5, 2};
  const std::vector<double> probabilities = {0.2, 0.1, 0.4, 0.3};
  double gap = 0.0;
  for (size_t j = 0; j < observed.size(); ++j) {
    if (observed[j] > 0) gap += observed[j] * (std::log(observed[j] / 10) - std::log(probabilities[j]));
  }
  QVRDevianceMultinomial deviance;
  // The multinomial deviance is twice the sum of o_j·log(o_j / (n pi_j)) over the non-zero counts.
  EXPECT_NEAR(deviance.AddMultinomialRecord(observed, probabilities, 10), 2 * gap, 1e-12);
}

// ---------------------------------------------------------------------------
// d l / d log(phi) and its second derivative against central differences.

struct ScaleCase {
  std::string name;
  DistributionType dist;
  double param;
  std::vector<Record> records;
};

// Tweedie powers run from 1.2 to 1.95, with y = 0 and small positive y among the records.
const std::vector<ScaleCase> kScaleCases = {
    {"normal", DistributionType::Normal, 0, {{1.3, 0.4, 0.8, 1.7, 1.3}, {-2, 1.5, 3, 1, 1}}},
    {"inverse Gaussian", DistributionType::InverseGaussian, 0,
     {{2, 1.5, 0.5, 1.3, 1}, {0.1, 3, 2, 1, 2}}},
    {"gamma", DistributionType::Gamma, 0,
     {{2, 1.5, 0.5, 1.3, 1}, {0.1, 3, 2, 1, 2}, {7, 6, 0.2, 3, 1}}},
    {"Tweedie 1.5", DistributionType::Tweedie, 1.5,
     {{1, 2, 1, 1, 1}, {0, 2, 1, 1, 2}, {6, 2, 1, 1, 1}, {0.05, 2, 1, 1, 1}}},
    {"Tweedie 1.2", DistributionType::Tweedie, 1.2, {{2.2, 0.7, 0.3, 2.5, 1}, {0, 0.7, 0.3, 2.5, 1}}},
    {"Tweedie 1.8", DistributionType::Tweedie, 1.8, {{25, 3, 5, 1, 1.5}, {0.4, 3, 5, 1, 1}}},
    {"Tweedie 1.95", DistributionType::Tweedie, 1.95, {{12, 10, 2, 1, 1}}},
};

// ParamDerivative (second = false) or ParamSecondDerivative of one record at
// scale phi, right after its AddKernel.
double ScaleDerivative(const ScaleCase& c, const Record& r, double phi, bool second) {
  // A fresh accumulator at scale phi. AddKernel runs before the derivatives because the Tweedie
  // derivatives read what the last AddKernel cached and are missing otherwise.
  const std::unique_ptr<IQVRLogLikeFunc> ll =
      CreateLogLikeFunc(c.dist, 1, c.param, QVR::LinkType::Log);
  ll->Reset(phi);
  if (auto* tweedie = dynamic_cast<QVRLogLikeTweedie*>(ll.get())) {
    const double ys[] = {r.y};
    const double ws[] = {r.w};
    tweedie->ComputeIndexBounds(ys, ws);
  }
  ll->AddKernel(r.y, r.mu, r.f, r.w);
  return second ? ll->ParamSecondDerivative(r.mu, r.y, r.f, r.w)
                : ll->ParamDerivative(r.mu, r.y, r.f, r.w);
}

TEST(FamilyConsistency, ScaleDerivativesAgreeWithCentralDifferences) {
  for (const ScaleCase& c : kScaleCases) {
    for (const Record& r : c.records) {
      const std::string what = Describe(c.name, r);
      // The full log-likelihood as a function of log(phi); its central difference checks
      // ParamDerivative.
      const auto logLik = [&](double logPhi) {
        return FullLogLikelihood(c.dist, r.y, r.mu, std::exp(logPhi), r.w, c.param, r.f);
      };
      // The analytic first derivative as a function of log(phi); its central difference checks
      // ParamSecondDerivative. Each call rebuilds the accumulator at the new scale.
      const auto firstAt = [&](double logPhi) {
        return ScaleDerivative(c, r, std::exp(logPhi), false);
      };
      const double logPhi = std::log(r.phi);
      const double d1 = ScaleDerivative(c, r, r.phi, false);
      const double d2 = ScaleDerivative(c, r, r.phi, true);
      ASSERT_FALSE(MCMV::IsMissing(d1) || MCMV::IsMissing(d2)) << what;
      ExpectClose(d1, NumericDerivative(logLik, logPhi, 1e-3), what + ": first");
      ExpectClose(d2, NumericDerivative(firstAt, logPhi, 1e-3), what + ": second");
    }
  }
}

// d l / d log(k) of the negative binomial at a fixed linear predictor: with the
// log link the mean stays; with the negative binomial link k mu stays.
TEST(FamilyConsistency, NegativeBinomialKDerivativesAgreeWithCentralDifferences) {
  // Tuples of (y, mu at k0, k0), from y = 0 up to a large y with a small k.
  const std::vector<std::tuple<double, double, double>> cases = {
      {0, 2.5, 0.5}, {3, 2.5, 0.5}, {17, 4, 2}, {1, 0.2, 0.05}, {40, 35, 0.01}};
  for (const bool negBinLink : {false, true}) {
    for (const auto& [y, mu0, k0] : cases) {
      const double w = 1.3;
      const double f = 2.0;
      const std::string what = "negbin y=" + std::to_string(y) + " mu=" + std::to_string(mu0) +
                               " k=" + std::to_string(k0) + (negBinLink ? " nb link" : " log link");
      const QVR::LinkType linkType =
          negBinLink ? QVR::LinkType::NegativeBinomial : QVR::LinkType::Log;
      const auto k0Link = CreateLinkFunc(linkType, k0);
      // The linear predictor is fixed at its value for mu0 under k0, so changing k changes mu only
      // through the link.
      const double eta = k0Link->Link(mu0, nullptr);
      const auto meanAt = [&](double k) {
        const auto link = CreateLinkFunc(linkType, k);
        return link->InverseLink(eta, nullptr);
      };
      // Derivative at a given log(k): a new accumulator with that k, phi = 1 and the mean implied
      // by the fixed eta.
      const auto derivativeAt = [&](double logK, bool second) {
        const double k = std::exp(logK);
        const auto ll = CreateLogLikeFunc(DistributionType::NegativeBinomial, 1, k, linkType);
        ll->Reset(1.0);
        const double mu = meanAt(k);
        return second ? ll->ParamSecondDerivative(mu, y, f, w) : ll->ParamDerivative(mu, y, f, w);
      };
      const auto logLik = [&](double logK) {
        const double k = std::exp(logK);
        // The full log-likelihood at k with its matching mean, so the difference includes how mu
        // moves through the link.
        return FullLogLikelihood(DistributionType::NegativeBinomial, y, meanAt(k), 1.0, w, k, f);
      };
      const double logK = std::log(k0);
      const double d1 = derivativeAt(logK, false);
      const double d2 = derivativeAt(logK, true);
      ExpectClose(d1, NumericDerivative(logLik, logK, 1e-3), what + ": first");
      // The second derivative is checked against central differences of the analytic first.
      ExpectClose(d2, NumericDerivative([&](double x) { return derivativeAt(x, false); }, logK, 1e-3),
                  what + ": second");
    }
  }
}

// ---------------------------------------------------------------------------

TEST(FamilyConsistency, VarianceDerivativeAgreesWithCentralDifferences) {
  // The means 0.15, 0.5 and 0.85 lie inside (0, 1), so they are valid for the binomial and
  // positive for the others.
  const std::vector<std::pair<DistributionType, double>> families = {
      {DistributionType::Normal, 0},      {DistributionType::Binomial, 0},
      {DistributionType::Gamma, 0},       {DistributionType::InverseGaussian, 0},
      {DistributionType::NegativeBinomial, 0.7}, {DistributionType::Poisson, 0},
      {DistributionType::Tweedie, 1.4}};
  for (const auto& [dist, param] : families) {
    const auto v = CreateVarianceFunc(dist, param);
    ASSERT_NE(v, nullptr);
    for (const double mu : {0.15, 0.5, 0.85}) {
      const auto V = [&](double m) { return v->Variance(m); };
      // V'(mu) is checked against a central difference of V with step 1e-3; failure messages name
      // the distribution by its enum number.
      ExpectClose(v->VarianceDerivative(mu), NumericDerivative(V, mu, 1e-3),
                  "distribution " + std::to_string(static_cast<int>(dist)) + " mu " +
                      std::to_string(mu));
    }
  }
}

} // namespace
