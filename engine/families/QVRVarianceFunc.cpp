/*
 * Defines the variance functions that are not inlined, together with their factory. Each raw value
 * goes through QVRFamilyGuards (Checked, or the guarded Pow), and a failed test gives kMissing.
 */
#include "engine/families/QVRVarianceFunc.h"

#include "engine/families/QVRFamilyGuards.h"

using namespace QVRFamilyGuards;

double QVRVarianceGamma::Variance(double mu) const {
  double v = 0.0;
  // Refused when Pow reports failure or its result is not positive.
  if (!Pow(mu, 2.0, v) || !(v > 0.0)) return kMissing;
  return v;
}
double QVRVarianceGamma::VarianceDerivative(double mu) const { return Checked(2.0 * mu); }

double QVRVarianceInvGaussian::Variance(double mu) const {
  const double v = mu * mu * mu;
  // The cube is positive only for mu > 0. A NaN mu fails the comparison and is refused as well.
  return v > 0.0 ? Checked(v) : kMissing;
}
double QVRVarianceInvGaussian::VarianceDerivative(double mu) const { return Checked(3.0 * mu * mu); }

double QVRVarianceNegBinomial::Variance(double mu) const {
  // A negative k can make V non-positive. With mu = 2: k = 0.5 gives 4, but k = -1 gives -2, which
  // is refused.
  const double v = mu + fK * mu * mu;
  return v > 0.0 ? Checked(v) : kMissing;
}
double QVRVarianceNegBinomial::VarianceDerivative(double mu) const {
  return Checked(1.0 + 2.0 * fK * mu);
}

double QVRVarianceTweedie::Variance(double mu) const {
  double v = 0.0;
  // Pow's result is returned as it stands, with no positivity test.
  return Pow(mu, fPower, v) ? v : kMissing;
}
double QVRVarianceTweedie::VarianceDerivative(double mu) const {
  double v = 0.0;
  // Uses p mu^(p-1). For example, p = 1.5 and mu = 4 give 1.5 * 2 = 3.
  return Pow(mu, fPower - 1.0, v) ? Checked(fPower * v) : kMissing;
}

std::unique_ptr<IQVRVarianceFunc> CreateVarianceFunc(QVR::DistributionType distribution,
                                                     double parameter) {
  using QVR::DistributionType;
  switch (distribution) {
    case DistributionType::Normal: return std::make_unique<QVRVarianceNormal>();
    case DistributionType::Binomial: return std::make_unique<QVRVarianceBinomial>();
    case DistributionType::Gamma: return std::make_unique<QVRVarianceGamma>();
    case DistributionType::InverseGaussian: return std::make_unique<QVRVarianceInvGaussian>();
    case DistributionType::NegativeBinomial:
      return std::make_unique<QVRVarianceNegBinomial>(parameter);
    case DistributionType::Poisson: return std::make_unique<QVRVariancePoisson>();
    // Callers must check for null here, since the ordinal multinomial has no variance function.
    case DistributionType::OrdinalMultinomial: return nullptr;
    case DistributionType::Tweedie: return std::make_unique<QVRVarianceTweedie>(parameter);
  }
  // Reached for any code outside the listed cases.
  return nullptr;
}
