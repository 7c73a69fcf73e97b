/*
 * Defines one deviance accumulator per distribution. Each AddRecord turns a fitted mean mu, a
 * response y, weights f and w and, for the binomial, trials m into the record's deviance
 * contribution, and adds it to fDeviance through Add, whose result it returns. When the inputs
 * leave the contribution undefined, AddRecord returns kMissing without adding anything. The
 * multinomial accumulator takes a whole subpopulation through AddMultinomialRecord instead.
 * CreateDevianceFunc picks the accumulator for a distribution, passing its parameter where one is
 * needed.
 */
#include "engine/families/QVRDevianceFunc.h"

#include <cmath>

#include "engine/families/QVRFamilyGuards.h"

using namespace QVRFamilyGuards;

double IQVRDevianceFunc::AddMultinomialRecord(std::span<const double>, std::span<const double>,
                                              double) {
  // Non-multinomial accumulators report kMissing for a subpopulation record and leave fDeviance
  // unchanged.
  return kMissing;
}

void IQVRDevianceFunc::Display(std::ostream& out) const {
  out << "Deviance function display start\n";
  DisplayLine(out, "Deviance value", fDeviance);
  out << "Deviance function display end\n";
}

double IQVRDevianceFunc::Add(double contribution) { return Accumulate(fDeviance, contribution); }

double QVRDevianceNormal::AddRecord(double mu, double y, double f, double w, double) {
  return Add(f * w * (y - mu) * (y - mu));
}

double QVRDevianceBinomial::AddRecord(double mu, double y, double f, double w, double m) {
  if (MCMV::IsMissing(m) || !(mu > 0.0 && mu < 1.0)) return kMissing;
  const double scale = 2.0 * f * w * m;
  // At y = 0 and y = 1 one of the y·log y terms vanishes, leaving a single logarithm; log1p keeps
  // −log(1 − mu) accurate when mu is small.
  if (y == 0.0) return Add(-scale * std::log1p(-mu));
  if (y == 1.0) return Add(-scale * std::log(mu));
  if (y > 0.0 && y < 1.0) {
    return Add(scale * (y * std::log(y / mu) + (1.0 - y) * std::log((1.0 - y) / (1.0 - mu))));
  }
  // A y outside [0, 1] adds nothing and returns the current fDeviance.
  return fDeviance;
}

double QVRDevianceGamma::AddRecord(double mu, double y, double f, double w, double) {
  if (!(mu > 0.0 && y > 0.0)) return kMissing;
  // Works through the ratio y/mu; for example, y = 2 and mu = 1 give 2·(2 − log 2 − 1) ≈ 0.614 per
  // unit of f·w.
  const double ratio = y / mu;
  return Add(2.0 * f * w * (ratio - std::log(ratio) - 1.0));
}

double QVRDevianceInvGaussian::AddRecord(double mu, double y, double f, double w, double) {
  if (mu == 0.0 || !(y > 0.0)) return kMissing;
  const double r = y / mu - 1.0;
  // (y/mu − 1)²/y equals (y − mu)²/(mu²·y), so only mu = 0 and y ≤ 0 need to be refused.
  return Add(f * w * r * r / y);
}

double QVRDeviancePoisson::AddRecord(double mu, double y, double f, double w, double) {
  const double scale = 2.0 * f * w;
  if (!(y >= 0.0 && mu >= 0.0) || scale == 0.0) return kMissing;
  // With y = 0 the y·log(y/mu) term is 0, leaving 2·f·w·mu; this is the only case where mu = 0 is
  // allowed.
  if (y == 0.0) return Add(scale * mu);
  if (!(mu > 0.0)) return kMissing;
  // For example, y = 2, mu = 1 and f·w = 1 give 2·(2·log 2 − 1) ≈ 0.773.
  return Add(scale * (y * std::log(y / mu) - (y - mu)));
}

double QVRDevianceNegBinomial::AddRecord(double mu, double y, double f, double w, double) {
  const double scale = 2.0 * f * w;
  if (y == 0.0) {
    // For y = 0 only the logarithmic term remains, 2·f·w·log(1 + k·mu)/k, which needs k > 0 and a
    // positive argument to the logarithm.
    if (!(fK > 0.0 && 1.0 + fK * mu > 0.0)) return kMissing;
    return Add(scale * std::log1p(fK * mu) / fK);
  }
  const double a = 1.0 / fK;
  // With a = 1/k, a must be nonzero and pass Usable, and both y and mu must be positive, because
  // log(y/mu) needs them.
  if (!(y > 0.0 && mu > 0.0) || !Usable(a) || a == 0.0) return kMissing;
  return Add(scale * (y * std::log(y / mu) - (y + a) * std::log((y + a) / (mu + a))));
}

void QVRDevianceNegBinomial::Display(std::ostream& out) const {
  out << "Deviance function display start\n";
  DisplayLine(out, "Deviance value", fDeviance);
  DisplayLine(out, "Parameter k of the negative binomial distribution", fK);
  out << "Deviance function display end\n";
}

double QVRDevianceTweedie::AddRecord(double mu, double y, double f, double w, double) {
  const double p = fPower;
  // The formula divides by (2 − p)(1 − p), so the power must lie strictly between 1 and 2.
  if (!(p > 1.0 && p < 2.0) || mu == 0.0) return kMissing;
  double y2p = 0.0;
  double mu1p = 0.0;
  double mu2p = 0.0;
  // Each power goes through Pow, and if any of the three calls returns false the record reports
  // kMissing.
  if (!Pow(y, 2.0 - p, y2p) || !Pow(mu, 1.0 - p, mu1p) || !Pow(mu, 2.0 - p, mu2p)) return kMissing;
  const double bracket = y2p - (2.0 - p) * y * mu1p + (1.0 - p) * mu2p;
  return Add(2.0 * f * w * bracket / ((2.0 - p) * (1.0 - p)));
}

void QVRDevianceTweedie::Display(std::ostream& out) const {
  out << "Deviance function display start\n";
  DisplayLine(out, "Deviance value", fDeviance);
  DisplayLine(out, "Tweedie power parameter", fPower);
  out << "Deviance function display end\n";
}

double QVRDevianceMultinomial::AddRecord(double, double, double, double, double) {
  return kMissing;
}

double QVRDevianceMultinomial::AddMultinomialRecord(std::span<const double> observed,
                                                    std::span<const double> probabilities,
                                                    double n) {
  // observed and probabilities pair up by response category, so a size mismatch reports kMissing.
  if (observed.size() != probabilities.size()) return kMissing;
  double contribution = 0.0;
  for (size_t j = 0; j < observed.size(); ++j) {
    const double o = observed[j];
    const double pi = probabilities[j];
    // Terms with o = 0 add nothing, since o·log o tends to 0; for example, o = 2, pi = 0.25 and n
    // = 4 give 2·2·log 2 ≈ 2.77.
    if (o > 0.0 && n > 0.0 && pi > 0.0) contribution += 2.0 * o * std::log(o / (pi * n));
  }
  return Add(contribution);
}

std::unique_ptr<IQVRDevianceFunc> CreateDevianceFunc(QVR::DistributionType distribution,
                                                     double parameter) {
  using QVR::DistributionType;
  switch (distribution) {
    case DistributionType::Normal: return std::make_unique<QVRDevianceNormal>();
    case DistributionType::Binomial: return std::make_unique<QVRDevianceBinomial>();
    case DistributionType::Gamma: return std::make_unique<QVRDevianceGamma>();
    case DistributionType::InverseGaussian: return std::make_unique<QVRDevianceInvGaussian>();
    case DistributionType::NegativeBinomial:
      return std::make_unique<QVRDevianceNegBinomial>(parameter);
    case DistributionType::Poisson: return std::make_unique<QVRDeviancePoisson>();
    case DistributionType::OrdinalMultinomial: return std::make_unique<QVRDevianceMultinomial>();
    case DistributionType::Tweedie: return std::make_unique<QVRDevianceTweedie>(parameter);
  }
  // Reached only for a distribution value the switch does not list, which yields no accumulator.
  return nullptr;
}
