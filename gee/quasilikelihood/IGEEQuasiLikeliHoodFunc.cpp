/*
 * Evaluates, one record at a time, the independence quasi-likelihood kernel of each distribution
 * and adds it, times the weight c, to the running sum. Every kernel first forms c through Weight.
 * It then rejects a mean where its logarithm or power is undefined by returning the missing value,
 * leaving the sum unchanged; otherwise Add returns the new sum. CreateQuasiLikeliHoodFunc picks
 * the accumulator by distribution and hands k or the Tweedie power to those that take one.
 */
#include "gee/quasilikelihood/IGEEQuasiLikeliHoodFunc.h"

#include <cmath>

#include "host/math/MCComponentDisplay.h"
#include "host/math/MCPower.h"

namespace {
constexpr double kMissing = MCMV::gMissingValue;
} // namespace

void IGEEQuasiLikeliHoodFunc::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayD("quasi-loglikelihood", fQ);
}

double IGEEQuasiLikeliHoodFunc::Weight(double w1, double w2) const {
  // The negated comparison also rejects a NaN scale. Example: w1 = 2, w2 = 1, phi = 4 give c =
  // 0.5.
  if (MCMV::IsMissing(fPhi) || !(fPhi > 0.0) || MCMV::IsMissing(w1) || MCMV::IsMissing(w2)) return kMissing;
  return w1 * w2 / fPhi;
}

double GEEQuasiLikeliHoodNormal::AddKernel(double y, double mu, double w1, double w2, double) {
  const double c = Weight(w1, w2);
  if (MCMV::IsMissing(c)) return kMissing;
  const double r = y - mu;
  // Example: y = 3, mu = 1 add −0.5·4 = −2 times c.
  return Add(c, -0.5 * r * r);
}

double GEEQuasiLikeliHoodBinomial::AddKernel(double y, double mu, double w1, double w2, double n) {
  double c = Weight(w1, w2);
  if (MCMV::IsMissing(c) || MCMV::IsMissing(n)) return kMissing;
  // The binomial trials multiply the weight.
  c *= n;
  // y = 0 is tested before the mu ≤ 0 check, so mu = 0 with y = 0 adds log1p(0) = 0 instead of
  // being undefined.
  if (y == 0.0 && mu < 1.0) return Add(c, std::log1p(-mu));
  if (mu <= 0.0) return kMissing;
  // y = 1 comes before the mu ≥ 1 check, so mu = 1 adds log 1 = 0.
  if (y == 1.0) return Add(c, std::log(mu));
  if (mu >= 1.0) return kMissing;
  // A fractional y needs 0 < mu < 1; for example, y = mu = 0.5 adds log 0.5 ≈ −0.693 times c.
  return Add(c, y * std::log(mu) + (1.0 - y) * std::log1p(-mu));
}

double GEEQuasiLikeliHoodGamma::AddKernel(double y, double mu, double w1, double w2, double) {
  const double c = Weight(w1, w2);
  if (MCMV::IsMissing(c) || !(mu > 0.0)) return kMissing;
  // Example: y = 2, mu = 1 add −(0 + 2) = −2 times c.
  return Add(c, -(std::log(mu) + y / mu));
}

double GEEQuasiLikeliHoodInvGaussian::AddKernel(double y, double mu, double w1, double w2, double) {
  const double c = Weight(w1, w2);
  if (MCMV::IsMissing(c) || mu == 0.0 || MCMV::IsMissing(mu)) return kMissing;
  // Example: y = 1, mu = 1 add −(0.5 − 1) = 0.5 times c.
  return Add(c, -(y / (2.0 * mu * mu) - 1.0 / mu));
}

double GEEQuasiLikeliHoodNegBinomial::AddKernel(double y, double mu, double w1, double w2, double) {
  const double c = Weight(w1, w2);
  if (MCMV::IsMissing(c) || !(fK > 0.0) || !(mu > 0.0)) return kMissing;
  const double km = fK * mu;
  // log1p(km) is log(1 + k mu); k = 1, mu = 1, y = 1 add 0 − 2 log 2 ≈ −1.386 times c.
  return Add(c, y * std::log(km) - (y + 1.0 / fK) * std::log1p(km));
}

double GEEQuasiLikeliHoodPoisson::AddKernel(double y, double mu, double w1, double w2, double) {
  const double c = Weight(w1, w2);
  if (MCMV::IsMissing(c) || MCMV::IsMissing(mu)) return kMissing;
  // With y = 0 the term is −mu, which avoids log mu, so mu = 0 adds 0.
  if (y == 0.0) return Add(c, -mu);
  if (!(mu > 0.0)) return kMissing;
  return Add(c, y * std::log(mu) - mu);
}

double GEEQuasiLikeliHoodTweedie::AddKernel(double y, double mu, double w1, double w2, double) {
  const double c = Weight(w1, w2);
  const double p = fPower;
  // 1 − p and 2 − p are divisors, so p must lie strictly between 1 and 2.
  if (MCMV::IsMissing(c) || !(p > 1.0 && p < 2.0) || mu == 0.0 || MCMV::IsMissing(mu)) return kMissing;
  double a = 0.0;
  double b = 0.0;
  // A failed guarded power leaves the sum unchanged and returns missing.
  if (!MCPower::Succeeded(MCPower::Power(mu, 1.0 - p, a)) || !MCPower::Succeeded(MCPower::Power(mu, 2.0 - p, b)))
    return kMissing;
  // Example: p = 1.5, mu = 1, y = 1 give (0.5 + 0.5)/(−0.5)/0.5 = −4 times c.
  return Add(c, ((2.0 - p) * y * a - (1.0 - p) * b) / (1.0 - p) / (2.0 - p));
}

std::unique_ptr<IGEEQuasiLikeliHoodFunc> CreateQuasiLikeliHoodFunc(QVR::DistributionType distribution,
                                                                   double parameter) {
  using D = QVR::DistributionType;
  switch (distribution) {
    case D::Normal: return std::make_unique<GEEQuasiLikeliHoodNormal>();
    case D::Binomial: return std::make_unique<GEEQuasiLikeliHoodBinomial>();
    case D::Gamma: return std::make_unique<GEEQuasiLikeliHoodGamma>();
    case D::InverseGaussian: return std::make_unique<GEEQuasiLikeliHoodInvGaussian>();
    case D::NegativeBinomial: return std::make_unique<GEEQuasiLikeliHoodNegBinomial>(parameter);
    case D::Poisson: return std::make_unique<GEEQuasiLikeliHoodPoisson>();
    case D::Tweedie: return std::make_unique<GEEQuasiLikeliHoodTweedie>(parameter);
    case D::OrdinalMultinomial: return nullptr;
  }
  // A value outside the listed cases also yields null.
  return nullptr;
}
