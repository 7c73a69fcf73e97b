// Variance functions V(mu) of the response distributions, Var(Y) = phi V(mu).
//
// Contract: Variance(mu) -> V(mu), VarianceDerivative(mu) -> V'(mu); a value
// that fails the member's test, or is not finite, is replaced by
// MCMV::gMissingValue. SetParameter(k) replaces the negative binomial k and
// does nothing elsewhere. Pure functions: no state besides the parameter.
// The ordinal multinomial has none (the factory returns null).
#pragma once

#include <memory>

#include "engine/families/QVRFamilyGuards.h"
#include "engine/settings/QVREnums.h"

class IQVRVarianceFunc {
 public:
  virtual ~IQVRVarianceFunc() = default;
  virtual double Variance(double mu) const = 0;
  virtual double VarianceDerivative(double mu) const = 0;
  virtual void SetParameter(double k) {}
};

// V = 1, V' = 0.
class QVRVarianceNormal final : public IQVRVarianceFunc {
 public:
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
};

// V = mu(1 - mu), missing unless > 0 (so 0 and 1 are refused); V' = 1 - 2mu.
class QVRVarianceBinomial final : public IQVRVarianceFunc {
 public:
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
};

// V = mu^2 by the guarded power, missing when the power fails or V <= 0;
// V' = 2mu.
class QVRVarianceGamma : public IQVRVarianceFunc {
 public:
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
};

// V = mu^3, missing unless > 0; V' = 3mu^2.
class QVRVarianceInvGaussian : public IQVRVarianceFunc {
 public:
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
};

// V = mu + k mu^2, missing unless > 0; V' = 1 + 2k mu.
class QVRVarianceNegBinomial : public IQVRVarianceFunc {
 public:
  explicit QVRVarianceNegBinomial(double k) : fK(k) {}
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
  void SetParameter(double k) override { fK = k; }
  double GetK() const { return fK; }

 private:
  double fK;
};

// V = mu, missing unless mu > 0; V' = 1.
class QVRVariancePoisson final : public IQVRVarianceFunc {
 public:
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
};

// V = mu^p by the guarded power (no sign test: mu = 0 gives 0); V' = p mu^(p-1);
// each missing when its power fails.
class QVRVarianceTweedie : public IQVRVarianceFunc {
 public:
  explicit QVRVarianceTweedie(double p) : fPower(p) {}
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
  double GetPower() const { return fPower; }

 private:
  const double fPower;
};

// Builds the variance function of a distribution code; `parameter` is k for
// the negative binomial and the power p for the Tweedie. Null for the ordinal
// multinomial and for codes outside 0..7.
std::unique_ptr<IQVRVarianceFunc> CreateVarianceFunc(QVR::DistributionType distribution,
                                                     double parameter);

// The members of the most used classes are defined here, so that a pass
// specialised for them (QVRStatFactory) can inline them.

inline double QVRVarianceNormal::Variance(double) const { return 1.0; }
inline double QVRVarianceNormal::VarianceDerivative(double) const { return 0.0; }
inline double QVRVarianceBinomial::Variance(double mu) const {
  const double v = mu * (1.0 - mu);
  return v > 0.0 ? QVRFamilyGuards::Checked(v) : QVRFamilyGuards::kMissing;
}
inline double QVRVarianceBinomial::VarianceDerivative(double mu) const { return QVRFamilyGuards::Checked(1.0 - 2.0 * mu); }
inline double QVRVariancePoisson::Variance(double mu) const { return mu > 0.0 ? QVRFamilyGuards::Checked(mu) : QVRFamilyGuards::kMissing; }
inline double QVRVariancePoisson::VarianceDerivative(double) const { return 1.0; }
